#pragma once
// A private D-Bus session bus for a test (dbus-daemon --session on a socket in a temporary folder)
// and a notification service on it that records every Notify call, as the desktop's
// org.freedesktop.Notifications would receive it.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <stdexcept>

namespace dbustest {

class SessionBus {
public:
    SessionBus()
    {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                              QStringLiteral("--address=unix:tmpdir=") + folder_.path()});
        daemon_.start();
        if (!daemon_.waitForStarted(10'000))
            throw std::runtime_error("dbus-daemon did not start");
        while (!daemon_.canReadLine()) {
            if (!daemon_.waitForReadyRead(10'000))
                throw std::runtime_error("dbus-daemon gave no address");
        }
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~SessionBus()
    {
        for (const QString &name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(10'000);
    }
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    QString address() const { return address_; }

    // A new connection to this bus under a name of its own.
    QDBusConnection connect(const QString &name)
    {
        names_.append(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// org.freedesktop.Notifications at /org/freedesktop/Notifications: answers Notify with an id, or
// with an error when `refuse` is set.
class NotificationService final : public QDBusVirtualObject {
public:
    struct Received {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    ~NotificationService() override
    {
        if (connection_.isConnected()) {
            connection_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
            connection_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        }
    }

    // Registers the service on `connection`; false when the name or the path is taken.
    bool serve(QDBusConnection connection)
    {
        connection_ = connection;
        return connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                this) &&
               connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("Notify") ||
            message.interface() != QLatin1String("org.freedesktop.Notifications"))
            return false;
        const QList<QVariant> args = message.arguments();
        if (args.size() == 8) {
            Received r;
            r.appName = args[0].toString();
            r.replacesId = args[1].toUInt();
            r.icon = args[2].toString();
            r.summary = args[3].toString();
            r.body = args[4].toString();
            r.actions = args[5].toStringList();
            r.hints = qdbus_cast<QVariantMap>(args[6]);
            r.timeout = args[7].toInt();
            received.append(r);
            signatures.append(message.signature());
        }
        if (refuse)
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("refused")));
        else
            connection.send(message.createReply(QVariant::fromValue(uint(received.size()))));
        return true;
    }

    QList<Received> received;
    QStringList signatures;
    bool refuse = false;

private:
    QDBusConnection connection_{QString()};
};

} // namespace dbustest
