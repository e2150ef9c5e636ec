// One program per profile: the claim, the handover to the running program, and what a program
// that died leaves behind (its lock and its socket file).
#include "platform/SingleInstance.h"
#include "support/ChildProcesses.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

class SingleInstanceTest : public ::testing::Test {
protected:
    // A profile of two folders under the test's own folder.
    QStringList profile(const QString &name) const
    {
        return {dir_.filePath(name + QStringLiteral("/config/Orvanta Wallet/settings.conf")),
                dir_.filePath(name + QStringLiteral("/data/Orvanta Wallet"))};
    }
    QString runtimeDir() const { return dir_.path(); }

    // Runs a later start's handover on a thread of its own (it blocks), while this thread's event
    // loop lets the first program answer.
    bool activateFromAnotherStart(const QStringList &folders, std::chrono::milliseconds timeout)
    {
        std::future<bool> answered = std::async(std::launch::async, [&] {
            SingleInstance later(folders, runtimeDir());
            if (later.claim() != SingleInstance::Claim::running)
                return false;
            return later.activateRunning(timeout);
        });
        const bool done = QTest::qWaitFor(
            [&] { return answered.wait_for(0ms) == std::future_status::ready; }, 10'000);
        return done && answered.get();
    }

    QTemporaryDir dir_;
};

TEST_F(SingleInstanceTest, LaterStartsHandOverToTheFirstUntilItEnds)
{
    auto first = std::make_unique<SingleInstance>(profile("a"), runtimeDir());
    ASSERT_EQ(first->claim(), SingleInstance::Claim::first) << first->errorString().toStdString();
    QSignalSpy activations(first.get(), &SingleInstance::activationRequested);

    EXPECT_TRUE(activateFromAnotherStart(profile("a"), 30s));
    EXPECT_TRUE(activateFromAnotherStart(profile("a"), 30s));
    EXPECT_EQ(activations.size(), 2);

    // Another profile is not held by the first.
    SingleInstance other(profile("b"), runtimeDir());
    EXPECT_EQ(other.claim(), SingleInstance::Claim::first);

    // Once the first has ended, its files are gone and the next start is the first again.
    const QString socketPath = first->socketPath();
    first.reset();
    EXPECT_FALSE(QFile::exists(socketPath));
    SingleInstance next(profile("a"), runtimeDir());
    EXPECT_EQ(next.claim(), SingleInstance::Claim::first);
}

TEST_F(SingleInstanceTest, ProfilesAreNamedByTheirCleanedAbsoluteFolders)
{
    const QString here = QDir::currentPath();
    struct Case {
        QStringList a, b;
        bool same;
    };
    const Case cases[] = {
        {{"/p/config/x", "/p/data/y"}, {"/p/config/x", "/p/data/y"}, true},
        {{"/p/config/x", "/p/data/y"}, {"/p/config/../config/x/", "/p//data/y"}, true},
        {{"config/x", "data/y"}, {here + "/config/x", here + "/data/y"}, true},
        {{"/p/config/x", "/p/data/y"}, {"/q/config/x", "/p/data/y"}, false},
        {{"/p/config/x", "/p/data/y"}, {"/p/config/x", "/p/data/z"}, false},
        // The paths are kept apart: two folders are not the one folder their names make together.
        {{"/p/ab", "/c"}, {"/p/ab/c"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a.join(' ').toStdString() + " | " + c.b.join(' ').toStdString());
        const QString name = SingleInstance::profileName(c.a);
        EXPECT_TRUE(name.startsWith("orvanta-wallet-"));
        EXPECT_EQ(name.size(), 15 + 16);
        EXPECT_EQ(name == SingleInstance::profileName(c.b), c.same);
    }
}

TEST_F(SingleInstanceTest, WhatADeadProgramLeftDoesNotHoldTheProfile)
{
    SingleInstance probe(profile("a"), runtimeDir());

    // A process that took the lock and died without releasing it.
    const pid_t child = test::forkEndingWithThisProcess();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(probe.lockPath());
        lock.setStaleLockTime(0);
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(probe.lockPath()));

    // A socket file whose listener is gone.
    const QByteArray path = QFile::encodeName(probe.socketPath());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(std::size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(probe.socketPath()));

    SingleInstance first(profile("a"), runtimeDir());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first) << first.errorString().toStdString();
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    EXPECT_TRUE(activateFromAnotherStart(profile("a"), 30s));
    EXPECT_EQ(activations.size(), 1);
}

// The lock beside the data keeps out a program of another runtime folder; a program that ends
// removes it, and one that died holding it (nothing of it ran at its end) leaves it free.
TEST_F(SingleInstanceTest, TheDataLockHoldsAcrossRuntimeFoldersAndDiesWithItsHolder)
{
    QTemporaryDir otherRuntime;
    const QString dataLock = dir_.filePath(QStringLiteral("wallet.lock"));
    {
        SingleInstance first(profile("a"), runtimeDir(), dataLock);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::first) << first.errorString().toStdString();
        SingleInstance elsewhere(profile("a"), otherRuntime.path(), dataLock);
        EXPECT_EQ(elsewhere.claim(), SingleInstance::Claim::running);
    }
    EXPECT_FALSE(QFile::exists(dataLock)) << "an ended program leaves its lock file behind";

    const pid_t child = test::forkEndingWithThisProcess();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto *held = new SingleInstance(profile("a"), otherRuntime.path(), dataLock);
        _exit(held->claim() == SingleInstance::Claim::first ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    SingleInstance next(profile("a"), runtimeDir(), dataLock);
    EXPECT_EQ(next.claim(), SingleInstance::Claim::first) << next.errorString().toStdString();
}

TEST_F(SingleInstanceTest, AHolderThatNeverAnswersIsReportedAfterTheTimeout)
{
    // The lock is held, but nothing listens (a program that hangs before it listens).
    SingleInstance probe(profile("a"), runtimeDir());
    QLockFile held(probe.lockPath());
    ASSERT_TRUE(held.tryLock(0));

    SingleInstance later(profile("a"), runtimeDir());
    ASSERT_EQ(later.claim(), SingleInstance::Claim::running);
    EXPECT_FALSE(later.activateRunning(300ms));
    EXPECT_FALSE(later.errorString().isEmpty());
}

TEST_F(SingleInstanceTest, OnlyTheActivationLineActivates)
{
    SingleInstance first(profile("a"), runtimeDir());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    const QByteArray lines[] = {"hello\n", "activate now\n", "activat", QByteArray(200, 'a')};
    for (const QByteArray &line : lines) {
        SCOPED_TRACE(line.left(20).toStdString());
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        ASSERT_TRUE(socket.waitForConnected(30000));
        socket.write(line);
        socket.flush();
        if (line.endsWith('\n') || line.size() > 64) {
            // The first program reads it and closes the connection without answering.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return socket.state() == QLocalSocket::UnconnectedState; }, 30'000));
            EXPECT_TRUE(socket.readAll().isEmpty());
        } else {
            // The first program has read all of it once the connection's end has taken away its
            // side of the connection (a socket it keeps until then).
            socket.disconnectFromServer();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return first.findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly).isEmpty();
                },
                30'000));
        }
    }
    EXPECT_EQ(activations.size(), 0);
}

} // namespace
} // namespace orvanta
