#include "platform/Notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace orvanta {

namespace {

// A notification's body may hold markup (bold, links, images) that most services render, and
// parts of the wallet's bodies are the bridge's texts (amounts): what the markup would read as a
// tag or an entity is written as plain characters.
QString plainBody(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

} // namespace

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
         << plainBody(body) << QStringList() << hints << -1;
    // Not waiting: the answer (the notification's id, or an error) is not looked at. Without an
    // activatable service on the bus, the bus itself answers with an error that is dropped too.
    call.setAutoStartService(true);
    connection_.asyncCall(call);
}

} // namespace orvanta
