#pragma once
// A desktop of the test's own, as assistive technology meets a program on it: an X server
// (Xvfb), a private session bus whose only service folder is an empty one (nothing of the
// machine is activated on it), and at-spi2-core's accessibility bus on that session (its bus
// launcher, which starts the accessibility bus and its registry). Programs started with
// environment() show their windows there and publish their accessibility trees on that bus; a
// client in the test reads them with libatspi after connect(), which a process does once. All of
// it ends with this object, or with the test's process however that ends
// (support/ChildProcesses.h).

#include "support/ChildProcesses.h"
#include "support/DBusSession.h"
#include "support/XServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <stdexcept>

#include <atspi/atspi.h>
#include <gtest/gtest.h>

namespace atspitest {

using namespace std::chrono_literals;

class DesktopSession {
public:
    DesktopSession()
    {
        if (!folder_.isValid() || !QDir(folder_.path()).mkpath(QStringLiteral("runtime")))
            throw std::runtime_error("no temporary folder");
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (x_.display().isEmpty())
            throw std::runtime_error("Xvfb did not start");
        startAccessibilityBus();
    }
    ~DesktopSession()
    {
        if (connected_)
            atspi_exit();
        // The launcher's group holds the accessibility bus and its registry: all of it goes, then
        // the session bus and the X server, in that order.
        launcher_.end();
    }
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    QString display() const { return x_.display(); }

    // What a program on this desktop runs with: this X server, this session bus, a runtime folder
    // of its own, Qt's accessibility always on, and nothing of the caller's desktop.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "XAUTHORITY",
                                 "DESKTOP_SESSION", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE",
                                 "QT_QPA_PLATFORMTHEME", "QT_ACCESSIBILITY", "NO_AT_BRIDGE"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("DISPLAY"), x_.display());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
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
        qputenv("AT_SPI_BUS_ADDRESS", accessibilityAddress_.toLocal8Bit());
        // (1: this process's libatspi was connected already.)
        if (atspi_init() > 1)
            throw std::runtime_error("libatspi cannot reach the accessibility bus");
        // A program's answers (a name, an action done) may take long on a loaded machine or under
        // the sanitizers: libatspi's own limit of 800 ms would read them as empty or failed. Only
        // a fault reaches this one.
        atspi_set_timeout(120'000, 120'000);
        connected_ = true;
    }

    // Runs xdotool on this X server; true when it succeeded in time.
    bool xdotool(const QStringList &arguments) const { return x_.xdotool(arguments, 60s); }

private:
    QString runtimeDir() const { return QDir(folder_.path()).filePath(QStringLiteral("runtime")); }

    void startAccessibilityBus()
    {
        QProcess &launcher = launcher_.process();
        launcher.setProcessEnvironment(environment());
        launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launcher.setStandardOutputFile(QProcess::nullDevice());
        if (!launcher_.start(QStringLiteral(ATSPI_BUS_LAUNCHER),
                             {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")}))
            throw std::runtime_error("at-spi-bus-launcher did not start");
        // Ready once it owns its name on the session bus.
        QDBusConnection session = bus_.connect(QStringLiteral("desktop-session"));
        if (!QTest::qWaitFor(
                [&] {
                    return session.interface()
                        ->isServiceRegistered(QStringLiteral("org.a11y.Bus"))
                        .value();
                },
                60'000))
            throw std::runtime_error("the accessibility bus did not start");
        // Its address, asked once with a patience that only a fault exhausts, for the test's
        // client to connect to directly (AT_SPI_BUS_ADDRESS): libatspi asking on its own waits
        // D-Bus's default 25 s, which a loaded machine can exceed while the launcher starts the
        // bus. (Programs still ask for themselves: Qt 6.4 given the address never joins the bus.)
        const QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusReply<QString> address = session.call(ask, QDBus::Block, 120'000);
        if (!address.isValid() || address.value().isEmpty())
            throw std::runtime_error("the accessibility bus has no address: " +
                                     address.error().message().toStdString());
        accessibilityAddress_ = address.value();
    }

    QTemporaryDir folder_;
    orvanta::test::XServer x_;
    dbustest::SessionBus bus_;
    orvanta::test::GuardedProcess launcher_;
    QString accessibilityAddress_;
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
