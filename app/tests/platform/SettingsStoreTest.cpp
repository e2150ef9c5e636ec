// The settings file: what each kind of value reads back as, the file's keys and stored forms, the
// default place under the XDG config home, writes that fail and then succeed again, its private
// modes from its first write on, values written again as they are, what is at its name when that
// is not a regular file, and a lock that cannot be taken (a stopped program's, or no lock file at
// all), which neither holds a write up for good nor loses its values.
#include "platform/SettingsStore.h"
#include "support/ChildProcesses.h"
#include "support/Printing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace orvanta;
using namespace std::chrono_literals;

namespace {

// The longest a test waits for something that must happen; only a fault reaches it.
constexpr std::chrono::milliseconds kPatience = 30s;

class Settings : public ::testing::Test {
protected:
    QString file() const { return dir.path() + "/config/settings.conf"; }
    QTemporaryDir dir;
};

} // namespace

TEST_F(Settings, ValuesReadBackAsTheirKindOnly)
{
    const QByteArray list = R"([{"txid":"ab","time":760000000.5}])";
    {
        SettingsStore store(file());
        store.setText("server", "https://bridge.example/");
        store.setFlag("backupRequired:DAddress1", true);
        store.setFlag("backupConfirmed:DAddress1", false);
        store.setData("outgoing.DAddress1", list);
        store.setData("outgoing.", "[]");
        ASSERT_TRUE(store.sync());
    }
    SettingsStore store(file());
    EXPECT_EQ(store.text("server"), QString("https://bridge.example/"));
    EXPECT_EQ(store.flag("backupRequired:DAddress1"), true);
    EXPECT_EQ(store.flag("backupConfirmed:DAddress1"), false);
    EXPECT_EQ(store.data("outgoing.DAddress1"), list);
    EXPECT_EQ(store.data("outgoing."), QByteArray("[]"));

    // Another kind, or nothing at all, reads as none.
    EXPECT_FALSE(store.text("outgoing.DAddress1"));
    EXPECT_FALSE(store.data("server"));
    EXPECT_FALSE(store.flag("server"));
    EXPECT_FALSE(store.text("address"));
    EXPECT_FALSE(store.contains("address"));

    store.remove("backupRequired:DAddress1");
    EXPECT_FALSE(store.contains("backupRequired:DAddress1"));

    // Any other reader of the file sees the same keys and values.
    QSettings plain(file(), QSettings::IniFormat);
    EXPECT_EQ(plain.value("outgoing.DAddress1").toByteArray(), list);
    EXPECT_EQ(plain.value("outgoing.DAddress1").typeId(), QMetaType::QByteArray);
    EXPECT_TRUE(plain.contains("backupConfirmed:DAddress1"));
}

TEST_F(Settings, TheDefaultFileIsInTheXdgConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(SettingsStore::defaultFilePath(), dir.path() + "/Orvanta Wallet/settings.conf");
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(Settings, AFailedWriteIsReportedAndALaterOneSucceeds)
{
    SettingsStore store(file());
    store.setText("server", "https://a.example/");
    ASSERT_TRUE(store.sync());

    // The folder becomes a file: nothing can be written there.
    const QString folder = dir.path() + "/config";
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    store.setData("outgoing.DAddress1", "[1]");
    EXPECT_FALSE(store.sync());
    store.setData("withdrawals.DAddress1", "[2]");
    EXPECT_FALSE(store.sync());

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(store.sync()) << "the failure does not stick";
    QSettings plain(file(), QSettings::IniFormat);
    EXPECT_EQ(plain.value("outgoing.DAddress1").toByteArray(), QByteArray("[1]"));
    EXPECT_EQ(plain.value("withdrawals.DAddress1").toByteArray(), QByteArray("[2]"));
}

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Sets the process's umask for as long as it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

} // namespace

TEST_F(Settings, TheFolderAndTheFileArePrivateThroughEveryRewrite)
{
    const Umask permissive(022);
    const QString folder = dir.path() + "/config";
    {
        SettingsStore store(file());
        store.setText("address", "DAddress1");
        ASSERT_TRUE(store.sync());
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(file()), 0600u);
        // A rewrite replaces the file with a new one.
        store.setData("outgoing.DAddress1", "[]");
        ASSERT_TRUE(store.sync());
        EXPECT_EQ(modeOf(file()), 0600u);
    }

    // A folder and a file that an earlier version left open to others are narrowed when read.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file()).constData(), 0644), 0);
    SettingsStore store(file());
    EXPECT_EQ(store.text("address"), QString("DAddress1"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file()), 0600u);
}

// A value written again as it is changes nothing to write: the file is not rewritten for it (every
// rewrite is a new file in its place); a different value is written.
TEST_F(Settings, AValueWrittenAgainAsItIsLeavesTheFileAlone)
{
    const auto inode = [this] {
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(file()).constData(), &st), 0);
        return st.st_ino;
    };
    const struct {
        const char *name;
        std::function<void(SettingsStore &)> first;
        std::function<void(SettingsStore &)> other;
    } kinds[] = {
        {"data", [](SettingsStore &s) { s.setData("outgoing.DAddress1", "[]"); },
         [](SettingsStore &s) { s.setData("outgoing.DAddress1", "[1]"); }},
        {"text", [](SettingsStore &s) { s.setText("server", "https://a.example/"); },
         [](SettingsStore &s) { s.setText("server", "https://b.example/"); }},
        {"flag", [](SettingsStore &s) { s.setFlag("backupRequired:DAddress1", true); },
         [](SettingsStore &s) { s.setFlag("backupRequired:DAddress1", false); }},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        SettingsStore store(file());
        kind.first(store);
        ASSERT_TRUE(store.sync());
        const auto written = inode();
        kind.first(store);
        ASSERT_TRUE(store.sync());
        EXPECT_EQ(inode(), written);
        kind.other(store);
        ASSERT_TRUE(store.sync());
        EXPECT_NE(inode(), written);
    }
    // Read back from the file, the values are the ones written last.
    SettingsStore store(file());
    EXPECT_EQ(store.data("outgoing.DAddress1"), QByteArray("[1]"));
    EXPECT_EQ(store.text("server"), QString("https://b.example/"));
    EXPECT_EQ(store.flag("backupRequired:DAddress1"), false);
}

// Whatever is at the settings file's name that is not a regular file of a sane size is neither
// read (a FIFO would block the start for good) nor written: the store starts on defaults, says
// why, and leaves the thing exactly as it found it.
TEST_F(Settings, AnythingButARegularFileIsLeftAloneAndReported)
{
    struct Case {
        const char *name;
        std::function<void(const QString &path, const QString &other)> make;
        const char *says;
    };
    const Case cases[] = {
        {"fifo",
         [](const QString &path, const QString &) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         "is not an ordinary file"},
        {"folder", [](const QString &path, const QString &) { ASSERT_TRUE(QDir().mkpath(path)); },
         "is a folder"},
        {"link to a settings file",
         [](const QString &path, const QString &other) {
             QSettings target(other, QSettings::IniFormat);
             target.setValue("address", "DElsewhere");
             target.sync();
             ASSERT_TRUE(QFile::link(other, path));
         },
         "is a link"},
        {"oversized file",
         [](const QString &path, const QString &) {
             QFile big(path);
             ASSERT_TRUE(big.open(QIODevice::WriteOnly));
             big.write("[General]\naddress=DAddress1\n");
             ASSERT_TRUE(big.resize(SettingsStore::kMaxFileSize + 1));
         },
         "far larger"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const QString path = home.path() + "/Orvanta Wallet/settings.conf";
        const QString other = home.path() + "/elsewhere.conf";
        ASSERT_TRUE(QDir().mkpath(home.path() + "/Orvanta Wallet"));
        c.make(path, other);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);
        const QByteArray otherBefore = [&] {
            QFile f(other);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        SettingsStore store(path);
        ASSERT_TRUE(store.problem());
        EXPECT_TRUE(store.problem()->contains(path)) << store.problem()->toStdString();
        EXPECT_TRUE(store.problem()->contains(QString::fromLatin1(c.says)))
            << store.problem()->toStdString();
        EXPECT_FALSE(store.text("address")) << "defaults, not what is behind the name";

        // Changes live in memory and are never stored there.
        store.setText("server", "https://bridge.example/");
        EXPECT_EQ(store.text("server"), QString("https://bridge.example/"));
        EXPECT_FALSE(store.sync());

        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        QFile f(other);
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), otherBefore);
    }
}

TEST_F(Settings, AMissingFileIsNoProblem)
{
    SettingsStore store(file());
    EXPECT_FALSE(store.problem());
    EXPECT_FALSE(store.text("address"));
}

// What writes that were cut off left beside the file goes when the store is made; nothing else
// does, a file whose name only looks alike included.
TEST_F(Settings, AStartRemovesWhatCutOffWritesLeft)
{
    const QString folder = dir.path() + "/config";
    {
        SettingsStore first(file());
        first.setText("address", "DAddress1");
        ASSERT_TRUE(first.sync());
    }
    const QStringList leftovers = {".settings.conf.tmp-a1B2c3", ".settings.conf.tmp-a1B2c3.Zz9Yy8",
                                   ".settings.conf.tmp-a1B2c3.lock"};
    const QStringList kept = {"settings.conf.backup",     "settings.conf.a1B2c3",
                              ".settings.conf.tmp-a1B2c", ".settings.conf.tmp-a1B2c3.old",
                              ".other.conf.tmp-a1B2c3",   "notes.txt"};
    for (const QString &name : leftovers + kept) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    // A folder of that form is not a file that a write left.
    ASSERT_TRUE(QDir(folder).mkdir(".settings.conf.tmp-d4E5f6"));

    SettingsStore store(file());
    EXPECT_EQ(store.text("address"), "DAddress1");
    QStringList left =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected = kept + QStringList{".settings.conf.tmp-d4E5f6", "settings.conf"};
    expected.sort();
    EXPECT_EQ(left, expected);
}

TEST_F(Settings, ANewFileIsPrivateFromItsFirstWrite)
{
    // Whether a change writes it (when it likes) or an explicit sync does, and whatever the umask.
    for (const mode_t mask : {mode_t(022), mode_t(0)}) {
        for (const bool explicitSync : {false, true}) {
            SCOPED_TRACE(QString("umask %1, %2")
                             .arg(mask, 3, 8, QLatin1Char('0'))
                             .arg(explicitSync ? "synced" : "changed")
                             .toStdString());
            const Umask umask(mask);
            QTemporaryDir home;
            const QString folder = home.path() + "/Orvanta Wallet";
            const QString path = folder + "/settings.conf";
            SettingsStore store(path);
            store.setText("address", "DAddress1");
            if (explicitSync) {
                ASSERT_TRUE(store.sync());
            }
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return QFileInfo::exists(path); }, int(kPatience.count())));
            EXPECT_EQ(modeOf(path), 0600u);
            EXPECT_EQ(modeOf(folder), 0700u);
            EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("address"), "DAddress1");
        }
    }
}

namespace {

// Another program that holds the settings' lock (as QSettings takes it) and is then stopped with
// SIGSTOP, as a program that froze while writing its settings. It ends with this object, or with
// the test's process however that ends.
class StoppedLockHolder {
public:
    explicit StoppedLockHolder(const QString &lockFile)
    {
        holder_.start(QStringLiteral(ORVANTA_SETTINGS_LOCK_HOLDER), {lockFile});
    }
    ~StoppedLockHolder() { end(); }

    // Waits until it holds the lock, then stops it and waits until it is stopped.
    bool holdAndStop()
    {
        QProcess &process = holder_.process();
        QByteArray said;
        while (!said.contains("locked\n")) {
            if (!process.waitForReadyRead(int(kPatience.count())))
                return false;
            said += process.readAllStandardOutput();
        }
        ::kill(pid_t(process.processId()), SIGSTOP);
        return QTest::qWaitFor(
            [&] { return orvanta::test::processState(process.processId()) == 'T'; },
            int(kPatience.count()));
    }

    // Kills it at once (a stopped process does not take a request to end) and collects it: its
    // lock file stays, left by a program that is gone.
    void end() { holder_.end(std::chrono::milliseconds(0)); }

private:
    orvanta::test::GuardedProcess holder_;
};

} // namespace

// A lock that cannot be taken makes a write fail within the bounded wait, reported as any failed
// write, without holding the thread up meanwhile or losing anything; once the lock is cleared, a
// later write stores everything that waited.
TEST_F(Settings, AStuckLockFailsAWriteInTimeAndALaterWriteStoresAll)
{
    struct Lock {
        const char *name;
        // Makes the lock at `path` stuck; returns what clears it again.
        std::function<std::function<void()>(const QString &path)> stick;
    };
    const Lock locks[] = {
        {"a folder",
         [](const QString &path) -> std::function<void()> {
             EXPECT_TRUE(QDir().mkdir(path));
             return [path] { EXPECT_TRUE(QDir().rmdir(path)); };
         }},
        {"a FIFO",
         [](const QString &path) -> std::function<void()> {
             EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
             return [path] { EXPECT_TRUE(QFile::remove(path)); };
         }},
        {"held by another program, stopped",
         [](const QString &path) -> std::function<void()> {
             auto holder = std::make_shared<StoppedLockHolder>(path);
             EXPECT_TRUE(holder->holdAndStop()) << "the other program did not take the lock";
             return [holder] { holder->end(); };
         }},
    };
    for (const Lock &lock : locks) {
        SCOPED_TRACE(lock.name);
        QTemporaryDir home;
        const QString path = home.path() + "/Orvanta Wallet/settings.conf";
        SettingsStore store(path);
        store.setText("server", "https://a.example/");
        ASSERT_TRUE(store.sync());
        const std::function<void()> clear = lock.stick(path + ".lock");
        ASSERT_FALSE(HasFailure());

        // A change: its write gives up in time and says why, for the settings-problem bar.
        store.setData("outgoing.DAddress1", "[1]");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return store.problem().has_value(); }, int(kPatience.count())))
            << "the write was never given up";
        EXPECT_TRUE(store.problem()->contains(path)) << store.problem()->toStdString();
        EXPECT_TRUE(store.problem()->contains("settings.conf.lock"))
            << store.problem()->toStdString();
        // The write before a payment leaves gives up in time too, and says it stored nothing.
        store.setData("withdrawals.DAddress1", "[2]");
        EXPECT_FALSE(store.sync());
        EXPECT_TRUE(store.problem());

        // Nothing is lost: the values are kept, the file is as it was.
        EXPECT_EQ(store.data("outgoing.DAddress1"), QByteArray("[1]"));
        EXPECT_EQ(store.data("withdrawals.DAddress1"), QByteArray("[2]"));
        {
            QSettings plain(path, QSettings::IniFormat);
            EXPECT_EQ(plain.allKeys(), QStringList{"server"});
        }

        // Once the lock is cleared, the next write stores everything and the problem is gone.
        clear();
        store.setFlag("backupConfirmed:DAddress1", true);
        EXPECT_FALSE(store.problem()) << store.problem().value_or(QString()).toStdString();
        EXPECT_TRUE(store.sync());
        QSettings plain(path, QSettings::IniFormat);
        EXPECT_EQ(plain.value("server").toString(), "https://a.example/");
        EXPECT_EQ(plain.value("outgoing.DAddress1").toByteArray(), QByteArray("[1]"));
        EXPECT_EQ(plain.value("withdrawals.DAddress1").toByteArray(), QByteArray("[2]"));
        EXPECT_EQ(plain.value("backupConfirmed:DAddress1").toString(), "true");
    }
}
