#pragma once
// Whether the window is drawn light or dark. The desktop's colour-scheme preference comes from the
// XDG desktop portal (org.freedesktop.portal.Settings, namespace "org.freedesktop.appearance", key
// "color-scheme": 1 prefers dark, 2 prefers light, 0 has no preference) and is watched while the
// object lives, so the window follows a change at once. Without a portal, or without a preference,
// the platform palette decides: a dark window colour means dark.
//
// `forced` pins the answer to "light" or "dark" regardless of the desktop (the screenshots and the
// view tests use it); the empty text follows the desktop again.
//
// `reduceMotion`: the desktop asks for fewer animations. It comes through the same portal from the
// desktop's interface settings (namespace "org.gnome.desktop.interface", key "enable-animations":
// false reduces motion), watched the same way; without it, motion is not reduced. `forcedMotion`
// pins it: "reduce", "full", or "" to follow the desktop.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCallWatcher;
class QDBusMessage;

namespace orvanta {

class Appearance final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(QString forced READ forced WRITE setForced NOTIFY forcedChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(
        QString forcedMotion READ forcedMotion WRITE setForcedMotion NOTIFY forcedMotionChanged)

public:
    // Asks the portal on the given bus (the session bus unless told otherwise) without waiting:
    // until the answer comes, the palette decides.
    explicit Appearance(QObject *parent = nullptr);
    Appearance(const QDBusConnection &bus, QObject *parent = nullptr);

    bool dark() const { return dark_; }

    QString forced() const { return forced_; }
    // "light", "dark", or "" to follow the desktop; any other text counts as "".
    void setForced(const QString &forced);

    bool reduceMotion() const { return reduceMotion_; }
    QString forcedMotion() const { return forcedMotion_; }
    // "reduce", "full", or "" to follow the desktop; any other text counts as "".
    void setForcedMotion(const QString &forced);

    // The portal's value for a colour scheme: dark, light, or none (no preference or unknown).
    static std::optional<bool> darkFromColorScheme(uint value);

signals:
    void darkChanged();
    void forcedChanged();
    void reduceMotionChanged();
    void forcedMotionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onSettingChanged(const QDBusMessage &message);

private:
    void readPortal(const QString &ns, const QString &key);
    void onRead(QDBusPendingCallWatcher *call, bool scheme);
    void setScheme(const QVariant &value);
    void setAnimations(const QVariant &value);
    void update();
    static bool paletteIsDark();

    QDBusConnection bus_;
    std::optional<bool> portal_; // the desktop's stated preference, when it has one
    bool heardChange_ = false;
    QString forced_;
    bool dark_ = false;
    std::optional<bool> animations_; // the desktop's enable-animations, when it says
    bool heardAnimations_ = false;
    QString forcedMotion_;
    bool reduceMotion_ = false;
};

} // namespace orvanta
