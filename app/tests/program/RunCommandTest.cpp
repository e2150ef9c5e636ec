// The README's run command, headless: scripts/run.sh starts the local bridge and the wallet in a
// demo profile of its own, the wallet's first requests reach the bridge, and ending either the
// wallet or the command ends everything it started.
#include "Programs.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

class RunCommandTest : public ::testing::Test {
protected:
    void start()
    {
        QProcessEnvironment environment = profile_.environment();
        // The command makes its own profile under --demo-dir: none of the fixture's folders.
        for (const char *name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        run_.start(QStringLiteral(ORVANTA_SOURCE_DIR "/scripts/run.sh"),
                   {QStringLiteral("--no-build"), QStringLiteral("--build-dir"),
                    QStringLiteral(ORVANTA_BUILD_DIR), QStringLiteral("--demo-dir"), demo()},
                   environment);
        const auto bridge = run_.waitForLine(
            QStringLiteral("^Local bridge: (https://\\S+) \\(process (\\d+)\\)"), kPatience);
        ASSERT_TRUE(bridge) << run_.output().toStdString();
        url_ = bridge->captured(1);
        bridgePid_ = bridge->captured(2).toLongLong();
        const auto wallet =
            run_.waitForLine(QStringLiteral("^Wallet started \\(process (\\d+)\\)"), kPatience);
        ASSERT_TRUE(wallet) << run_.output().toStdString();
        walletPid_ = wallet->captured(1).toLongLong();
        // The wallet's first requests, in the bridge's log that the command shows.
        ASSERT_TRUE(run_.waitForLine(QStringLiteral("^GET /api/info 200$"), kPatience))
            << run_.output().toStdString();
    }

    QString demo() const { return profile_.root() + QStringLiteral("/demo"); }
    QString settingsFile() const
    {
        return demo() + QStringLiteral("/config/Orvanta Wallet/settings.conf");
    }

    void expectAllEnded()
    {
        ASSERT_TRUE(run_.waitForExit(kPatience)) << run_.output().toStdString();
        EXPECT_TRUE(processGone(walletPid_));
        EXPECT_TRUE(processGone(bridgePid_));
    }

    Profile profile_;
    Program run_;
    QString url_;
    qint64 bridgePid_ = 0;
    qint64 walletPid_ = 0;
};

TEST_F(RunCommandTest, StartsTheWalletAgainstTheLocalBridgeInItsOwnProfile)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // A fresh profile's server is the bridge; the bridge's authority lives beside it.
    QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("server")).toString(), url_);
    EXPECT_TRUE(QFile::exists(demo() + QStringLiteral("/bridge/ca-cert.pem")));
    EXPECT_TRUE(run_.waitForLine(QStringLiteral("^GET /api/events 200$"), kPatience));

    // Ending the wallet ends the bridge and the command, with the wallet's status.
    ::kill(pid_t(walletPid_), SIGTERM);
    expectAllEnded();
    EXPECT_TRUE(run_.exitedWith(0)) << run_.output().toStdString();
}

TEST_F(RunCommandTest, EndingTheCommandEndsTheWalletAndTheBridge)
{
    // A profile of an earlier run: its server is replaced by this run's bridge, the rest stays.
    {
        QSettings earlier(settingsFile(), QSettings::IniFormat);
        earlier.setValue(QStringLiteral("server"), QStringLiteral("https://127.0.0.1:1/"));
        earlier.setValue(QStringLiteral("backupConfirmed:DTestAddress"), true);
    }
    ASSERT_NO_FATAL_FAILURE(start());
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("server")).toString(), url_);
        EXPECT_EQ(settings.value(QStringLiteral("backupConfirmed:DTestAddress")).toString(),
                  QStringLiteral("true"));
    }

    run_.signal(SIGTERM);
    expectAllEnded();
    EXPECT_TRUE(run_.exitedWith(128 + SIGTERM)) << run_.output().toStdString();
}

// Fails on purpose while the command, its wallet and its bridge run. The next test runs it in a
// process of its own; it is never run by itself.
TEST_F(RunCommandTest, DISABLED_FailsWhileTheWalletRuns)
{
    ASSERT_NO_FATAL_FAILURE(start());
    std::printf("running: command %lld, wallet %lld, bridge %lld\n",
                static_cast<long long>(run_.process().processId()),
                static_cast<long long>(walletPid_), static_cast<long long>(bridgePid_));
    std::fflush(stdout);
    FAIL() << "failing on purpose, with everything running";
}

// However a test ends, what it started ends with it: after the test above has failed, neither
// the command nor its wallet nor its bridge remains.
TEST(LeftoverProcesses, NoneRemainAfterAFailedTest)
{
    Program failing;
    failing.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
         QStringLiteral("--gtest_filter=RunCommandTest.DISABLED_FailsWhileTheWalletRuns")},
        QProcessEnvironment::systemEnvironment());
    const auto running = failing.waitForLine(
        QStringLiteral("^running: command (\\d+), wallet (\\d+), bridge (\\d+)$"), kPatience);
    ASSERT_TRUE(running) << failing.output().toStdString();
    ASSERT_TRUE(failing.waitForExit(2 * kPatience)) << failing.output().toStdString();
    EXPECT_TRUE(failing.exitedWith(1)) << failing.output().toStdString();
    for (int i = 1; i <= 3; ++i) {
        const qint64 pid = running->captured(i).toLongLong();
        SCOPED_TRACE(running->captured(0).toStdString());
        ASSERT_GT(pid, 0);
        // A process that ended is gone once its parent has collected it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return processGone(pid); }, int(kPatience.count())))
            << "process " << pid << " remains";
    }
}

} // namespace
} // namespace orvanta::testing
