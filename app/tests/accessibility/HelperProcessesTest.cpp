// What the tests' helpers start ends with the test's process, however that ends: a test process
// that starts each kind of helper (a session bus, an X server, a desktop session with its
// accessibility bus and registry) is killed with SIGKILL, as CTest kills a test at its time limit,
// and then nothing that it started remains.
#include "AtspiTree.h"
#include "DesktopSession.h"
#include "support/ChildProcesses.h"
#include "support/DBusSession.h"
#include "support/XServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include <csignal>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using orvanta::test::processGone;

// Only a fault reaches it: the child test starts two X servers and three buses.
constexpr std::chrono::milliseconds kPatience = 120s;

struct Process {
    qint64 pid = 0;
    qint64 parent = 0;
    qint64 group = 0;
    QString name;
};

// Every process on the machine that /proc shows, as its stat line gives it.
std::vector<Process> processTable()
{
    std::vector<Process> table;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        // "pid (name) state parent group ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 3)
            continue;
        table.push_back({pid, fields[1].toLongLong(), fields[2].toLongLong(),
                         QString::fromUtf8(line.mid(open + 1, close - open - 1))});
    }
    return table;
}

// What this process has started: its descendants, and every other member of their process
// groups (what a descendant started and left to another parent), but not the members of this
// process's own group, which the test that started this process made.
std::vector<Process> startedHere()
{
    const std::vector<Process> table = processTable();
    QSet<qint64> descendants{::getpid()};
    for (bool grew = true; grew;) {
        grew = false;
        for (const Process &p : table) {
            if (descendants.contains(p.parent) && !descendants.contains(p.pid)) {
                descendants.insert(p.pid);
                grew = true;
            }
        }
    }
    descendants.remove(::getpid());
    QSet<qint64> groups;
    for (const Process &p : table) {
        if (descendants.contains(p.pid))
            groups.insert(p.group);
    }
    groups.remove(::getpgrp());
    std::vector<Process> started;
    for (const Process &p : table) {
        if (descendants.contains(p.pid) || groups.contains(p.group))
            started.push_back(p);
    }
    return started;
}

const char *const kChildTest = "HelperProcesses.DISABLED_StartEachKindAndWaitToBeKilled";

// Run by the next test in a process of its own, never by itself: starts every kind of helper,
// prints "started:" and each process it started as " pid:name", and waits to be killed.
TEST(HelperProcesses, DISABLED_StartEachKindAndWaitToBeKilled)
{
    dbustest::SessionBus bus;
    orvanta::test::XServer x;
    ASSERT_FALSE(x.display().isEmpty());
    atspitest::DesktopSession desktop;
    desktop.connect();
    // The accessibility bus starts its registry when a client first asks for the desktop's
    // applications.
    const atspitest::Node root(atspitest::adopt(atspi_get_desktop(0)));
    ASSERT_TRUE(root);
    GError *error = nullptr;
    ASSERT_GE(atspi_accessible_get_child_count(root.get(), &error), 0);
    ASSERT_FALSE(error) << error->message;

    QByteArray line = "started:";
    for (const Process &p : startedHere())
        line += ' ' + QByteArray::number(p.pid) + ':' + p.name.toUtf8();
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
    for (;;)
        ::pause();
}

TEST(HelperProcesses, EndWhenTheTestProcessIsKilled)
{
    orvanta::test::GuardedProcess child;
    QProcess &test = child.process();
    test.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(child.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--gtest_also_run_disabled_tests"),
                             QStringLiteral("--gtest_filter=") + QLatin1String(kChildTest)}));
    QString started;
    QString output;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (started.isEmpty() && test.canReadLine()) {
                const QString line = QString::fromUtf8(test.readLine());
                output += line;
                if (line.startsWith(QLatin1String("started:")))
                    started = line.trimmed();
            }
            return !started.isEmpty() || test.state() == QProcess::NotRunning;
        },
        int(kPatience.count())));
    ASSERT_FALSE(started.isEmpty()) << output.toStdString() << test.readAll().toStdString();
    SCOPED_TRACE(started.toStdString());

    std::map<QString, int> kinds;
    std::vector<std::pair<qint64, QString>> processes;
    static const QRegularExpression entry(QStringLiteral(" (\\d+):(\\S+)"));
    for (auto it = entry.globalMatch(started); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        processes.emplace_back(match.captured(1).toLongLong(), match.captured(2));
        ++kinds[match.captured(2)];
    }
    // Each kind of helper was running (names as the kernel keeps them, in 15 characters).
    const std::pair<const char *, int> expected[] = {
        {"dbus-daemon", 3},     // the session bus, the desktop's, the accessibility bus
        {"Xvfb", 2},            // the X server, the desktop's
        {"at-spi-bus-laun", 1}, // the accessibility bus's launcher
        {"at-spi2-registr", 1}, // the registry that the accessibility bus started
    };
    for (const auto &[name, count] : expected)
        EXPECT_GE(kinds[QString::fromLatin1(name)], count) << name;

    ASSERT_EQ(::kill(pid_t(test.processId()), SIGKILL), 0);
    ASSERT_TRUE(test.waitForFinished(int(kPatience.count())));
    const auto allGone = [&] {
        for (const auto &[pid, name] : processes) {
            if (!processGone(pid))
                return false;
        }
        return true;
    };
    [[maybe_unused]] const bool gone = QTest::qWaitFor(allGone, int(kPatience.count()));
    for (const auto &[pid, name] : processes)
        EXPECT_TRUE(processGone(pid)) << name.toStdString() << " (process " << pid << ") remains";
}

} // namespace

int main(int argc, char **argv)
{
    // The processes under test are read through this thread's event loop.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
