#include "platform/Notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace orvanta {

DesktopNotifier::DesktopNotifier(QDBusConnection connection) : connection_(std::move(connection)) {}

void DesktopNotifier::post(const QString &title, const QString &body)
{
    if (!connection_.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(kSoundName));
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // server's default).
    call << QString::fromLatin1(kApplicationName) << 0u << QString::fromLatin1(kIconName) << title
         << body << QStringList() << hints << -1;
    // Not waiting: the answer (the notification's id, or an error) is not looked at. Without an
    // activatable service on the bus, the bus itself answers with an error that is dropped too.
    call.setAutoStartService(true);
    connection_.asyncCall(call);
}

} // namespace orvanta
