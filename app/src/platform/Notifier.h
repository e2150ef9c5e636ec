// Local notifications: a title and a body shown to the user at once. On the desktop they go to
// the freedesktop notification service (org.freedesktop.Notifications on the session bus) with the
// application's name, its icon's name (from the icon theme), its desktop entry and the default
// message sound. Nothing is reported back: a missing service,
// a refused call or no session bus at all leave the notification unshown, and nothing is retried.
#pragma once

#include "platform/AppIdentity.h"

#include <QDBusConnection>
#include <QString>

namespace orvanta {

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void post(const QString &title, const QString &body) = 0;
};

class DesktopNotifier final : public Notifier {
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kInterface = "org.freedesktop.Notifications";
    static constexpr const char *kApplicationName = identity::kApplicationName;
    static constexpr const char *kDesktopEntry = identity::kApplicationId;
    // The installed icon (hicolor/scalable/apps/org.orvanta.Wallet.svg), for a service that does
    // not look the desktop entry's icon up itself.
    static constexpr const char *kIconName = identity::kApplicationId;
    // The sound theme's name for an arriving message (freedesktop sound naming).
    static constexpr const char *kSoundName = "message-new-instant";

    // The session bus unless another connection is given (tests use a bus of their own).
    explicit DesktopNotifier(QDBusConnection connection = QDBusConnection::sessionBus());

    // Sends Notify without waiting for its answer; whatever the answer is, it is dropped.
    void post(const QString &title, const QString &body) override;

private:
    QDBusConnection connection_;
};

} // namespace orvanta
