/*
 * Decides whether the window is drawn dark and whether motion is reduced by merging three sources
 * in update(): a forced value, the desktop portal's answer, and the platform palette. The
 * constructor takes the palette's answer first, subscribes to SettingChanged, then sends two Read
 * calls without waiting. Replies go through onRead and signals through onSettingChanged, and both
 * end in setScheme or setAnimations, which store the value and call update. The heard flags let a
 * signal outrank a Read reply that arrives after it. update emits a signal only when a derived
 * value actually flips.
 */
#include "platform/Appearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace orvanta {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
const QString kInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimationsKey = QStringLiteral("enable-animations");

// The portal wraps the value in one variant (SettingChanged, ReadOne) or two (Read).
QVariant unwrapped(QVariant value)
{
    // Read wraps the value twice, so it takes two passes. The bound of four stops any deeper
    // nesting from looping on.
    for (int depth = 0; depth < 4 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<uint> schemeOf(const QVariant &wrapped)
{
    const QVariant value = unwrapped(wrapped);
    // An Int is taken as well as a UInt. Any other type gives no scheme, and setScheme then leaves
    // portal_ as it was.
    if (value.userType() == QMetaType::UInt || value.userType() == QMetaType::Int)
        return value.toUInt();
    return std::nullopt;
}

} // namespace

Appearance::Appearance(QObject *parent) : Appearance(QDBusConnection::sessionBus(), parent) {}

Appearance::Appearance(const QDBusConnection &bus, QObject *parent) : QObject(parent), bus_(bus)
{
    // Without an application object no palette events arrive, and paletteIsDark answers false.
    if (qApp != nullptr)
        qApp->installEventFilter(this);
    // dark_ starts from the palette without a signal, so a later update emits darkChanged only on
    // a real change.
    dark_ = paletteIsDark();
    if (bus_.isConnected()) {
        // The whole message: a slot taking the value as a QDBusVariant is not matched reliably.
        bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QDBusMessage)));
        // The subscription is made before the reads, so a change sent while a Read is on its way
        // sets the heard flag, and onRead then drops the older answer.
        readPortal(kNamespace, kKey);
        readPortal(kInterfaceNamespace, kAnimationsKey);
    }
}

std::optional<bool> Appearance::darkFromColorScheme(uint value)
{
    switch (value) {
    case 1: return true;
    case 2: return false;
    // Here 0 or an unknown value such as 3 becomes none. setScheme then clears portal_, and update
    // falls back to the palette instead of keeping an earlier preference.
    default: return std::nullopt;
    }
}

void Appearance::setForced(const QString &forced)
{
    // For example, "Dark" becomes the empty text. If the object already follows the desktop, it
    // returns without a signal.
    const QString value =
        forced == QLatin1String("light") || forced == QLatin1String("dark") ? forced : QString();
    if (value == forced_)
        return;
    forced_ = value;
    emit forcedChanged();
    update();
}

void Appearance::setForcedMotion(const QString &forced)
{
    const QString value =
        forced == QLatin1String("reduce") || forced == QLatin1String("full") ? forced : QString();
    if (value == forcedMotion_)
        return;
    forcedMotion_ = value;
    emit forcedMotionChanged();
    update();
}

void Appearance::readPortal(const QString &ns, const QString &key)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    message << ns << key;
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    // The reply handler knows only whether this was the colour-scheme key; any other key is
    // handled as the animations setting.
    const bool scheme = key == kKey;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, scheme](QDBusPendingCallWatcher *call) { onRead(call, scheme); });
}

void Appearance::onRead(QDBusPendingCallWatcher *call, bool scheme)
{
    // The watcher is the sender of finished, so it is freed later rather than deleted inside its
    // own signal.
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    // No portal, or one without this setting: the fallback keeps deciding. A change heard while
    // the question was on its way is newer than the answer.
    if (reply.isError())
        return;
    const QVariant value = QVariant::fromValue(reply.value());
    if (scheme && !heardChange_)
        setScheme(value);
    else if (!scheme && !heardAnimations_)
        setAnimations(value);
}

void Appearance::setScheme(const QVariant &value)
{
    if (const auto scheme = schemeOf(value)) {
        portal_ = darkFromColorScheme(*scheme);
        update();
    }
}

void Appearance::setAnimations(const QVariant &wrapped)
{
    const QVariant value = unwrapped(wrapped);
    // A non-bool value is ignored, and animations_ keeps its previous value.
    if (value.userType() == QMetaType::Bool) {
        animations_ = value.toBool();
        update();
    }
}

void Appearance::onSettingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // SettingChanged carries the namespace, the key and the value; a message of any other shape is
    // ignored.
    if (arguments.size() != 3)
        return;
    const QString ns = arguments[0].toString();
    const QString key = arguments[1].toString();
    if (ns == kNamespace && key == kKey) {
        heardChange_ = true;
        setScheme(arguments[2]);
    } else if (ns == kInterfaceNamespace && key == kAnimationsKey) {
        heardAnimations_ = true;
        setAnimations(arguments[2]);
    }
}

bool Appearance::eventFilter(QObject *watched, QEvent *event)
{
    // Delivered to the application and to each window: the first one is enough.
    if (event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

bool Appearance::paletteIsDark()
{
    if (qApp == nullptr)
        return false;
    const QPalette palette = QGuiApplication::palette();
    // For example, a window lightness of 30 under text at 220 reads as dark.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

void Appearance::update()
{
    // The order of priority is forced, then portal, then palette.
    bool dark = false;
    if (!forced_.isEmpty())
        dark = forced_ == QLatin1String("dark");
    else if (portal_)
        dark = *portal_;
    else
        dark = paletteIsDark();
    if (dark != dark_) {
        dark_ = dark;
        emit darkChanged();
    }

    const bool reduce =
        forcedMotion_.isEmpty() ? animations_ == false : forcedMotion_ == QLatin1String("reduce");
    if (reduce != reduceMotion_) {
        reduceMotion_ = reduce;
        emit reduceMotionChanged();
    }
}

} // namespace orvanta
