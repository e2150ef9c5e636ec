#pragma once
// A private D-Bus session bus for a test and a notification service on it that records every Notify
// call, as the desktop's org.freedesktop.Notifications would receive it.
//
// The bus is a dbus-daemon with a configuration of its own, not `--session`: the standard session
// configuration also reads the machine's service folders (/usr/share/dbus-1/services, those under
// the XDG data folders) and /etc/dbus-1/session.d, so a call to a name that nobody on the bus owns
// would start activating the machine's notification daemon (or any other service installed there)
// and be held for it. Here the only service folder is an empty temporary one: such a call is
// answered at once with an error, on every machine. The bus ends with its object, or with the
// test's process however that ends (support/ChildProcesses.h).

#include "support/ChildProcesses.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <stdexcept>

namespace dbustest {

// The configuration of a session bus that listens in `folder` and activates nothing: its one
// service folder, `folder`/services, is empty. Anyone of this user may connect, own any name and
// send to anyone, as on a desktop's session bus.
inline QByteArray isolatedBusConfig(const QString &folder)
{
    const QByteArray path = QDir(folder).absolutePath().toHtmlEscaped().toUtf8();
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <keep_umask/>\n"
           "  <listen>unix:dir=" +
           path +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <servicedir>" +
           path +
           "/services</servicedir>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

class SessionBus {
public:
    SessionBus()
    {
        if (!folder_.isValid() || !QDir(folder_.path()).mkpath(QStringLiteral("services")))
            throw std::runtime_error("no temporary folder for the bus");
        const QString config = folder_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(isolatedBusConfig(folder_.path())) < 0 ||
            !file.flush())
            throw std::runtime_error("could not write the bus configuration");
        file.close();
        if (!daemon_.start(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")}))
            throw std::runtime_error("dbus-daemon did not start");
        QProcess &daemon = daemon_.process();
        while (!daemon.canReadLine()) {
            if (!daemon.waitForReadyRead(30'000))
                throw std::runtime_error("dbus-daemon gave no address");
        }
        address_ = QString::fromUtf8(daemon.readLine().trimmed());
    }
    ~SessionBus()
    {
        for (const QString &name : names_)
            QDBusConnection::disconnectFromBus(name);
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

    // Returns once the bus has handled every message that `connection` sent before: a bus handles
    // the messages of one connection in order, so its answer to a call sent now comes after.
    static bool flush(const QDBusConnection &connection)
    {
        return connection.interface()
            ->serviceOwner(QStringLiteral("org.freedesktop.DBus"))
            .isValid();
    }

private:
    QTemporaryDir folder_;
    orvanta::test::GuardedProcess daemon_; // ends after the connections, with this object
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
