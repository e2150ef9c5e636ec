#pragma once
// A desktop of the test's own, as assistive technology meets a program on it: an X server
// (Xvfb), a private session bus whose only service folder is an empty one (nothing of the
// machine is activated on it), and at-spi2-core's accessibility bus on that session (its bus
// launcher, which starts the accessibility bus and its registry). Programs started with
// environment() show their windows there and publish their accessibility trees on that bus; a
// client in the test reads them with libatspi after connect(), which a process does once.

#include "support/DBusSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include <atspi/atspi.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace atspitest {

using namespace std::chrono_literals;

class DesktopSession {
public:
    DesktopSession()
    {
        if (!folder_.isValid())
            throw std::runtime_error("no temporary folder");
        const QDir dir(folder_.path());
        dir.mkpath(QStringLiteral("services"));
        dir.mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        startX();
        startBus(dir);
        startAccessibilityBus();
    }
    ~DesktopSession()
    {
        if (connected_)
            atspi_exit();
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop-session"));
        for (QProcess *process : {&launcher_, &bus_, &x_}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(10'000)) {
                process->kill();
                process->waitForFinished(10'000);
            }
        }
    }
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    QString display() const { return display_; }

    // What a program on this desktop runs with: this X server, this session bus, a runtime folder
    // of its own, Qt's accessibility always on, and nothing of the caller's desktop.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "XAUTHORITY",
                                 "DESKTOP_SESSION", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE",
                                 "QT_QPA_PLATFORMTHEME", "QT_ACCESSIBILITY", "NO_AT_BRIDGE"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("DISPLAY"), display_);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           QDir(folder_.path()).filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        return environment;
    }

    // Connects this process's libatspi client to the desktop's accessibility bus.
    void connect()
    {
        const QProcessEnvironment environment = this->environment();
        for (const char *name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
            qputenv(name, environment.value(QString::fromLatin1(name)).toLocal8Bit());
        qunsetenv("AT_SPI_BUS_ADDRESS");
        if (atspi_init() > 1)
            throw std::runtime_error("libatspi is already connected");
        connected_ = true;
    }

    // Runs xdotool on this X server; true when it succeeded in time.
    bool xdotool(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished(60'000) && tool.exitStatus() == QProcess::NormalExit &&
               tool.exitCode() == 0;
    }

private:
    void startX()
    {
        int pipe[2];
        if (::pipe(pipe) != 0)
            throw std::runtime_error("no pipe");
        x_.setProgram(QStringLiteral("Xvfb"));
        x_.setArguments({QStringLiteral("-displayfd"), QString::number(pipe[1]),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        x_.setChildProcessModifier([fd = pipe[1]] { ::fcntl(fd, F_SETFD, 0); });
        x_.start();
        ::close(pipe[1]);
        // Xvfb writes its display number once it accepts clients.
        QByteArray number;
        char c;
        while (::read(pipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipe[0]);
        if (number.isEmpty())
            throw std::runtime_error("Xvfb did not start");
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
    }

    void startBus(const QDir &dir)
    {
        const QString config = dir.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(dbustest::isolatedBusConfig(dir.path())) < 0 || !file.flush())
            throw std::runtime_error("cannot write the bus configuration");
        file.close();
        bus_.setProgram(QStringLiteral("dbus-daemon"));
        bus_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        bus_.start();
        if (!bus_.waitForStarted(30'000))
            throw std::runtime_error("dbus-daemon did not start");
        while (!bus_.canReadLine()) {
            if (!bus_.waitForReadyRead(30'000))
                throw std::runtime_error("dbus-daemon gave no address");
        }
        address_ = QString::fromUtf8(bus_.readLine().trimmed());
    }

    void startAccessibilityBus()
    {
        launcher_.setProcessEnvironment(environment());
        launcher_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launcher_.setStandardOutputFile(QProcess::nullDevice());
        launcher_.start(QStringLiteral(ATSPI_BUS_LAUNCHER),
                        {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
        if (!launcher_.waitForStarted(30'000))
            throw std::runtime_error("at-spi-bus-launcher did not start");
        // Ready once it owns its name on the session bus.
        QDBusConnection session =
            QDBusConnection::connectToBus(address_, QStringLiteral("desktop-session"));
        if (!QTest::qWaitFor(
                [&] {
                    return session.interface()
                        ->isServiceRegistered(QStringLiteral("org.a11y.Bus"))
                        .value();
                },
                60'000))
            throw std::runtime_error("the accessibility bus did not start");
    }

    QTemporaryDir folder_;
    QProcess x_;
    QProcess bus_;
    QProcess launcher_;
    QString display_;
    QString address_;
    bool connected_ = false;
};

// The desktop of a test program's run: made before its first test runs and ended after its last
// (libatspi connects once per process). CTest runs each test in a process of its own, so that
// each has a desktop of its own there.
class DesktopEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        session_ = std::make_unique<DesktopSession>();
        session_->connect();
    }
    void TearDown() override { session_.reset(); }

    static DesktopSession &session() { return *session_; }

private:
    static inline std::unique_ptr<DesktopSession> session_;
};

} // namespace atspitest
