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

// The portal wraps the value in one variant (SettingChanged, ReadOne) or two (Read).
std::optional<uint> schemeOf(QVariant value)
{
    for (int depth = 0; depth < 4 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    if (value.userType() == QMetaType::UInt || value.userType() == QMetaType::Int)
        return value.toUInt();
    return std::nullopt;
}

} // namespace

Appearance::Appearance(QObject *parent) : Appearance(QDBusConnection::sessionBus(), parent) {}

Appearance::Appearance(const QDBusConnection &bus, QObject *parent) : QObject(parent), bus_(bus)
{
    if (qApp != nullptr)
        qApp->installEventFilter(this);
    dark_ = paletteIsDark();
    if (bus_.isConnected()) {
        // The whole message: a slot taking the value as a QDBusVariant is not matched reliably.
        bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QDBusMessage)));
        readPortal();
    }
}

std::optional<bool> Appearance::darkFromColorScheme(uint value)
{
    switch (value) {
    case 1: return true;
    case 2: return false;
    default: return std::nullopt;
    }
}

void Appearance::setForced(const QString &forced)
{
    const QString value =
        forced == QLatin1String("light") || forced == QLatin1String("dark") ? forced : QString();
    if (value == forced_)
        return;
    forced_ = value;
    emit forcedChanged();
    update();
}

void Appearance::readPortal()
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    message << kNamespace << kKey;
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &Appearance::onRead);
}

void Appearance::onRead(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    // No portal, or one without this setting: the palette keeps deciding. A change heard while
    // the question was on its way is newer than the answer.
    if (reply.isError() || heardChange_)
        return;
    if (const auto scheme = schemeOf(QVariant::fromValue(reply.value()))) {
        portal_ = darkFromColorScheme(*scheme);
        update();
    }
}

void Appearance::onSettingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != kNamespace ||
        arguments[1].toString() != kKey)
        return;
    const QVariant value = arguments[2];
    heardChange_ = true;
    if (const auto scheme = schemeOf(value)) {
        portal_ = darkFromColorScheme(*scheme);
        update();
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
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

void Appearance::update()
{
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
}

} // namespace orvanta
