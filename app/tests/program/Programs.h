#pragma once
// The real programs of a run, started as processes: the local bridge (orvanta-dev-bridge) with its
// request log, the wallet (orvanta-wallet, headless) in a profile of temporary XDG folders, and
// the run command. Each collects what its process writes, line by line, for the tests to wait on.

#include "support/ChildProcesses.h"
#include "support/XServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace orvanta::testing {

using namespace std::chrono_literals;

// The longest a test waits for something that must happen (a program's start, its first request,
// its end). Only a fault reaches it; the sanitizers' builds, whose programs start several times
// slower, set ORVANTA_TEST_SLOWDOWN to scale it.
#ifndef ORVANTA_TEST_SLOWDOWN
#define ORVANTA_TEST_SLOWDOWN 1
#endif
inline constexpr std::chrono::milliseconds kPatience = 60s * ORVANTA_TEST_SLOWDOWN;

// The programs under test: built ones unless ORVANTA_WALLET_PROGRAM names another wallet (the
// installed one).
inline QString walletProgram()
{
    const QString other = qEnvironmentVariable("ORVANTA_WALLET_PROGRAM");
    return other.isEmpty() ? QStringLiteral(ORVANTA_WALLET_BUILT) : other;
}
inline QString bridgeProgram()
{
    return QStringLiteral(ORVANTA_DEV_BRIDGE);
}

using orvanta::test::processGone;

// A process whose standard output and error are read into lines as they come. It runs in a
// process group of its own, with everything it starts, and ends with this object however the test
// ends: first asked to (SIGTERM, so that a script's own clean-up runs and ends what it started),
// then the whole group is killed. Should the test's process itself be killed, the group's guard
// kills the group (support/ChildProcesses.h).
class Program {
public:
    Program()
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyRead, [this] { read(); });
    }
    ~Program() { stop(); }

    // Ends the process and everything left in its group.
    void stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(int(kPatience.count())))
                process_.kill();
            process_.waitForFinished(-1);
        }
        if (group_ > 0)
            ::kill(-group_, SIGKILL);
        group_ = 0;
    }

    void start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment, const QString &folder = {})
    {
        process_.setProcessEnvironment(environment);
        if (!folder.isEmpty())
            process_.setWorkingDirectory(folder);
        orvanta::test::endWithThisProcess(process_);
        process_.start(program, arguments);
        if (process_.waitForStarted(int(kPatience.count())))
            group_ = pid_t(process_.processId());
    }

    // The first line matching `pattern` from line `from` on, waiting up to `timeout` for it, or
    // until the process has ended without printing it.
    std::optional<QRegularExpressionMatch>
    waitForLine(const QString &pattern, std::chrono::milliseconds timeout, qsizetype from = 0)
    {
        const QRegularExpression expression(pattern);
        std::optional<QRegularExpressionMatch> found;
        [[maybe_unused]] const bool seen = QTest::qWaitFor(
            [&] {
                const bool ended = process_.state() == QProcess::NotRunning;
                if (ended)
                    read();
                for (qsizetype i = from; i < lines_.size(); ++i) {
                    const QRegularExpressionMatch match = expression.match(lines_[i]);
                    if (match.hasMatch()) {
                        found = match;
                        return true;
                    }
                }
                return ended;
            },
            int(timeout.count()));
        return found;
    }

    bool waitForExit(std::chrono::milliseconds timeout)
    {
        return QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; },
                               int(timeout.count()));
    }

    void signal(int number) { ::kill(pid_t(process_.processId()), number); }

    QProcess &process() { return process_; }
    const QStringList &lines() const { return lines_; }
    QString output() const { return lines_.join(QLatin1Char('\n')); }
    // Whether the process exited by itself (not by a signal) with `code`.
    bool exitedWith(int code) const
    {
        return process_.state() == QProcess::NotRunning &&
               process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == code;
    }

private:
    void read()
    {
        pending_ += process_.readAll();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            lines_ << QString::fromUtf8(pending_.left(end));
            pending_.remove(0, end + 1);
        }
    }

    QProcess process_;
    pid_t group_ = 0; // the process group, the process's id while it may hold members
    QByteArray pending_;
    QStringList lines_;
};

// The local bridge on a free port with its demo folder in `folder`.
class Bridge : public Program {
public:
    explicit Bridge(const QString &folder)
    {
        start(bridgeProgram(),
              {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), folder},
              QProcessEnvironment::systemEnvironment());
        if (const auto match =
                waitForLine(QStringLiteral("^Orvanta dev bridge on (https://\\S+)$"), kPatience))
            url_ = QUrl(match->captured(1));
        authority_ = QDir(folder).filePath(QStringLiteral("ca-cert.pem"));
    }

    QUrl url() const { return url_; }
    QString authority() const { return authority_; }

    // How many lines logged so far contain `request` ("GET /api/info 200", or a part of one).
    qsizetype count(const QString &request) const { return lines().filter(request).size(); }

private:
    QUrl url_;
    QString authority_;
};

// An X server of the test's own, where a window is really shown and typed into.
using orvanta::test::XServer;

// A user profile in temporary XDG folders, with a runtime folder of its own for the lock.
class Profile {
public:
    QString root() const { return dir_.path(); }
    QString settingsFile() const
    {
        return dir_.filePath(QStringLiteral("config/Orvanta Wallet/settings.conf"));
    }
    QString runtimeDir() const { return dir_.filePath(QStringLiteral("runtime")); }

    QProcessEnvironment environment() const
    {
        QDir(root()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           dir_.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           dir_.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"),
                           dir_.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No desktop services: notifications and the appearance have nobody to ask. The session
        // bus is named, at a path where nothing listens: without the variable, D-Bus would look
        // for one in the runtime folder and then start one for the X display (dbus-launch), with
        // the machine's services on it.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("no-bus")));
        return environment;
    }

    void setServer(const QUrl &url) const
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("server"), url.toString());
    }

    // The profile's lock and socket files in its runtime folder.
    QStringList claimFiles() const
    {
        return QDir(runtimeDir())
            .entryList({QStringLiteral("orvanta-wallet-*")}, QDir::System | QDir::Files);
    }

private:
    QTemporaryDir dir_;
};

} // namespace orvanta::testing
