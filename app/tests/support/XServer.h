#pragma once
// An X server of the test's own (Xvfb, 1280 x 1024), where a window is really shown and typed
// into (xdotool): it accepts clients once constructed, and ends with this object, or with the
// test's process however that ends (support/ChildProcesses.h). Nothing of the machine's display is
// used.

#include "support/ChildProcesses.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace orvanta::test {

class XServer {
public:
    XServer()
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return;
        // Only Xvfb holds the pipe's writing end, so that the reading below ends when it does.
        process_.process().setChildProcessModifier([fd = pipe[1]] { ::fcntl(fd, F_SETFD, 0); });
        process_.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QString::number(pipe[1]),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        ::close(pipe[1]);
        // Xvfb writes its display number once it accepts clients.
        QByteArray number;
        char c;
        while (::read(pipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipe[0]);
        if (!number.isEmpty())
            display_ = QStringLiteral(":") + QString::fromLatin1(number);
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // ":N", or empty when the server did not start.
    QString display() const { return display_; }

    // Runs xdotool with these arguments on this server; true when it succeeded in time.
    bool xdotool(const QStringList &arguments, std::chrono::milliseconds timeout) const
    {
        GuardedProcess guarded;
        QProcess &tool = guarded.process();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        tool.setProcessEnvironment(environment);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        const bool done = guarded.start(QStringLiteral("xdotool"), arguments, timeout) &&
                          tool.waitForFinished(int(timeout.count())) &&
                          tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
        lastOutput_ = QString::fromLocal8Bit(tool.readAll());
        return done;
    }
    // What the last xdotool run printed.
    QString lastOutput() const { return lastOutput_; }

private:
    GuardedProcess process_;
    QString display_;
    mutable QString lastOutput_;
};

} // namespace orvanta::test
