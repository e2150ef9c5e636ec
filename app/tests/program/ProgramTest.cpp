// The program orvanta-wallet as a person starts it: its answers to --help and --version, the
// certificate authority it is told to trust for one run, one program per profile (and a second
// start whose first program does not answer), its end, and a settings file that cannot be saved.
// Each test runs the real wallet headless against the real local bridge and watches the bridge's
// request log.
#include "Programs.h"

#include "TestAuthority.h"

#include <QFile>
#include <QSettings>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

const QString kInfo = QStringLiteral("GET /api/info 200");
const QString kEvents = QStringLiteral("GET /api/events 200");
const QString kRefused = QStringLiteral("^connection closed before any request$");

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bridge_ = std::make_unique<Bridge>(bridgeDir_.path());
        ASSERT_TRUE(bridge_->url().isValid()) << bridge_->output().toStdString();
        profile_.setServer(bridge_->url());
    }

    std::unique_ptr<Program> startWallet(QStringList arguments = {})
    {
        auto wallet = std::make_unique<Program>();
        // From another folder: everything it needs is compiled in or found through its RPATH.
        wallet->start(walletProgram(), arguments, profile_.environment(), QDir::rootPath());
        return wallet;
    }
    QStringList trusting() const { return {QStringLiteral("--trust-ca"), bridge_->authority()}; }

    QTemporaryDir bridgeDir_;
    std::unique_ptr<Bridge> bridge_;
    Profile profile_;
};

TEST(ProgramTextTest, HelpAndVersionAnswerWithoutADisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A window could not be opened here: the answers must not need one.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

    struct Case {
        QStringList arguments;
        QString expected;
    };
    const Case cases[] = {
        {{QStringLiteral("--version")}, QStringLiteral("^Orvanta Wallet " ORVANTA_VERSION "$")},
        {{QStringLiteral("-v")}, QStringLiteral("^Orvanta Wallet " ORVANTA_VERSION "$")},
        {{QStringLiteral("--help")},
         QStringLiteral("^Usage: \\S*orvanta-wallet \\[options\\] .* --version .* "
                        "--trust-ca <file> Also trust the certificate authorities in this PEM "
                        "file, for this run only .* never stored; without it only the system's "
                        "trust store counts\\.$")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        Program program;
        program.start(walletProgram(), c.arguments, environment);
        ASSERT_TRUE(program.waitForExit(kPatience));
        EXPECT_TRUE(program.exitedWith(0)) << program.output().toStdString();
        // The text as one line: the help's layout is the parser's.
        const QString text = program.output().simplified();
        EXPECT_TRUE(QRegularExpression(c.expected).match(text).hasMatch()) << text.toStdString();
    }
}

TEST_F(ProgramTest, RefusesWhatItCannotUseBeforeOpeningAWindow)
{
    QTemporaryDir dir;
    const QString notPem = dir.filePath(QStringLiteral("not-a-certificate.pem"));
    QFile file(notPem);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN NOTHING-----\nAAAA\n-----END NOTHING-----\n");
    file.close();

    struct Case {
        QStringList arguments;
        QString message;
    };
    const Case cases[] = {
        {{QStringLiteral("--trust-ca"), dir.filePath(QStringLiteral("missing.pem"))},
         QStringLiteral("--trust-ca: no PEM certificate in ")},
        {{QStringLiteral("--trust-ca"), notPem},
         QStringLiteral("--trust-ca: no PEM certificate in ")},
        {{QStringLiteral("--trust-ca")}, QStringLiteral("Missing value after '--trust-ca'")},
        {{QStringLiteral("--server=x")}, QStringLiteral("Unknown option 'server'")},
        {{QStringLiteral("extra")}, QStringLiteral("unexpected argument extra")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        auto wallet = startWallet(c.arguments);
        ASSERT_TRUE(wallet->waitForExit(kPatience));
        EXPECT_FALSE(wallet->exitedWith(0));
        EXPECT_TRUE(wallet->output().contains(c.message)) << wallet->output().toStdString();
    }
    EXPECT_EQ(bridge_->count(QStringLiteral("GET /api/")), 0);
}

// Without the option only the system's authorities count, so the bridge's certificate is refused
// and no request reaches it; with it, the requests and the event stream do.
TEST_F(ProgramTest, TrustsTheBridgesAuthorityOnlyWhenToldForThisRun)
{
    {
        // It reaches the bridge, refuses its certificate and closes the connection.
        auto wallet = startWallet();
        EXPECT_TRUE(bridge_->waitForLine(kRefused, kPatience)) << bridge_->output().toStdString();
        wallet->stop();
        EXPECT_EQ(bridge_->count(QStringLiteral("GET /api/")), 0)
            << bridge_->output().toStdString();
    }
    auto wallet = startWallet(trusting());
    EXPECT_TRUE(bridge_->waitForLine(kInfo, kPatience)) << bridge_->output().toStdString();
    EXPECT_TRUE(bridge_->waitForLine(kEvents, kPatience)) << bridge_->output().toStdString();

    // Nothing of it was stored in the profile.
    QFile settings(profile_.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    EXPECT_FALSE(stored.contains("BEGIN CERTIFICATE")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("ca-cert")) << stored.toStdString();
}

// The authority of --trust-ca is trusted beside the system's store, not in place of it: here the
// system's store, as OpenSSL names it (SSL_CERT_FILE), holds the bridge's authority, and the
// option names another one.
TEST_F(ProgramTest, TheExtraAuthorityAddsToTheSystemStore)
{
    QTemporaryDir other;
    TestAuthority().saveTo(other.path());
    QProcessEnvironment environment = profile_.environment();
    environment.insert(QStringLiteral("SSL_CERT_FILE"), bridge_->authority());
    Program wallet;
    wallet.start(walletProgram(),
                 {QStringLiteral("--trust-ca"),
                  QDir(other.path()).filePath(QString::fromLatin1(TestAuthority::certificateFile))},
                 environment, QDir::rootPath());
    EXPECT_TRUE(bridge_->waitForLine(kInfo, kPatience)) << wallet.output().toStdString();
}

TEST_F(ProgramTest, ASecondStartHandsOverToTheFirstAndEnds)
{
    auto first = startWallet(trusting());
    ASSERT_TRUE(bridge_->waitForLine(kInfo, kPatience)) << first->output().toStdString();

    auto second = startWallet(trusting());
    ASSERT_TRUE(second->waitForExit(kPatience));
    EXPECT_TRUE(second->exitedWith(0)) << second->output().toStdString();
    EXPECT_TRUE(second->output().contains(QStringLiteral("already running")));
    EXPECT_EQ(first->process().state(), QProcess::Running) << first->output().toStdString();
}

// One wallet per vault folder: a start with the same data home hands over (or, without a runtime
// folder in common, ends) whatever its config home, so two programs never replace one vault's
// files each under its own window.
TEST_F(ProgramTest, OneWalletRunsPerVaultFolderWhateverTheConfigHome)
{
    auto first = startWallet(trusting());
    ASSERT_TRUE(bridge_->waitForLine(kInfo, kPatience)) << first->output().toStdString();

    QTemporaryDir elsewhere;
    struct Case {
        const char *name;
        bool ownRuntime;
        int exitCode;
    };
    for (const Case c : {Case{"another config home", false, 0},
                         Case{"another config home and runtime folder", true, 1}}) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = profile_.environment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), elsewhere.filePath("config"));
        if (c.ownRuntime) {
            QDir(elsewhere.path()).mkpath(QStringLiteral("runtime"));
            QFile::setPermissions(elsewhere.filePath("runtime"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), elsewhere.filePath("runtime"));
        }
        Program second;
        second.start(walletProgram(), trusting(), environment, QDir::rootPath());
        ASSERT_TRUE(second.waitForExit(kPatience)) << second.output().toStdString();
        EXPECT_TRUE(second.exitedWith(c.exitCode)) << second.output().toStdString();
        EXPECT_EQ(first->process().state(), QProcess::Running) << first->output().toStdString();
    }
}

// SIGTERM ends the program at every stage of its start, also before its event loop runs: here
// its start waits on the vault folder's lock (held by this test, as another program finishing a
// replacement would), where a handler that needs the event loop would never run.
TEST_F(ProgramTest, EndsOnTerminationWhileItsStartWaits)
{
    const QString vault = profile_.root() + "/data/Orvanta Wallet";
    ASSERT_TRUE(QDir().mkpath(vault));
    {
        QFile record(vault + "/replacement.journal");
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write("orvanta-vault-replacement 1\nforward\n");
    }
    const int folder = ::open(QFile::encodeName(vault).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);

    auto wallet = startWallet(trusting());
    ASSERT_TRUE(wallet->process().waitForStarted(30000));
    // Waits until the program is itself waiting for the lock (the kernel lists it as blocked).
    const QString waiting =
        QStringLiteral("-> FLOCK  ADVISORY  WRITE %1 ").arg(wallet->process().processId());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile locks(QStringLiteral("/proc/locks"));
            return locks.open(QIODevice::ReadOnly) && locks.readAll().contains(waiting.toLatin1());
        },
        60000))
        << wallet->output().toStdString();

    wallet->signal(SIGTERM);
    const bool ended = wallet->waitForExit(kPatience);
    ::close(folder);
    ASSERT_TRUE(ended) << "the program did not end while its start waited";
    EXPECT_EQ(wallet->process().exitStatus(), QProcess::CrashExit);
}

namespace {

// Makes the calling process an ordinary one of its user, as a same-user attacker is: no
// capability (root's CAP_SYS_PTRACE would trace anything), and none regained by an exec as root.
// For a child between fork and exec: system calls only. Returns whether it has none now.
bool becomeOrdinary()
{
    // Needs CAP_SETPCAP, which an ordinary user lacks anyway (and then gets nothing at exec).
    ::prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[2] = {};
    return ::syscall(SYS_capset, &header, none) == 0;
}

// What another process of the same user gets of the process `pid`: a child that becomes ordinary
// first, then tries to attach to it and to read its memory through /proc. Answers
// "attach <errno> mem <errno>", 0 where it succeeded. Only system calls run in the child.
QString whatAnotherProcessGets(qint64 pid)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return QStringLiteral("no pipe");
    char memPath[64];
    std::snprintf(memPath, sizeof memPath, "/proc/%lld/mem", static_cast<long long>(pid));
    const pid_t child = orvanta::test::forkEndingWithThisProcess();
    if (child == 0) {
        ::close(pipe[0]);
        int result[2] = {-1, -1};
        if (becomeOrdinary()) {
            result[0] = ::ptrace(PTRACE_ATTACH, pid_t(pid), nullptr, nullptr) == 0 ? 0 : errno;
            if (result[0] == 0) {
                // Attaching stops the process; detached before that stop arrives, it would stay
                // stopped and ignore the SIGTERM that ends it.
                ::waitpid(pid_t(pid), nullptr, 0);
                ::ptrace(PTRACE_DETACH, pid_t(pid), nullptr, nullptr);
            }
            const int mem = ::open(memPath, O_RDONLY);
            result[1] = mem >= 0 ? 0 : errno;
        }
        [[maybe_unused]] const ssize_t n = ::write(pipe[1], result, sizeof result);
        ::_exit(0);
    }
    ::close(pipe[1]);
    int result[2] = {-1, -1};
    const bool read = child > 0 && ::read(pipe[0], result, sizeof result) == sizeof result;
    ::close(pipe[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    if (!read || result[0] < 0)
        return QStringLiteral("the child could not drop its capabilities");
    return QStringLiteral("attach %1 mem %2").arg(result[0]).arg(result[1]);
}

// The process's core-file limit as /proc shows it: "soft hard".
QString coreLimitOf(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : limits.readAll().split('\n'))
        if (line.startsWith("Max core file size"))
            return QString::fromLatin1(line.mid(26).simplified()).section(' ', 0, 1);
    return {};
}

} // namespace

// The running wallet keeps its memory to itself: another process of the same user can neither
// attach to it nor read its memory, and a crash writes no core file. Both run as ordinary
// processes of one user (as root, the tester's own capabilities would decide).
TEST_F(ProgramTest, NoOtherProcessReadsTheWalletsMemory)
{
    // The check itself: an ordinary process of the same user that is dumpable can be read, unless
    // Yama keeps every process from tracing all but its descendants.
    QFile yama(QStringLiteral("/proc/sys/kernel/yama/ptrace_scope"));
    if (!yama.open(QIODevice::ReadOnly) || yama.readAll().trimmed() == "0") {
        Program plain;
        plain.process().setChildProcessModifier([] { becomeOrdinary(); });
        plain.start(QStringLiteral("sleep"), {QStringLiteral("60")},
                    QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(plain.process().waitForStarted(30000));
        EXPECT_EQ(whatAnotherProcessGets(plain.process().processId()).toStdString(),
                  "attach 0 mem 0");
    }

    Program wallet;
    wallet.process().setChildProcessModifier([] { becomeOrdinary(); });
    wallet.start(walletProgram(), trusting(), profile_.environment(), QDir::rootPath());
    ASSERT_TRUE(bridge_->waitForLine(kInfo, kPatience)) << wallet.output().toStdString();
    const QString got = whatAnotherProcessGets(wallet.process().processId());
    EXPECT_EQ(got.toStdString(),
              QStringLiteral("attach %1 mem %2").arg(EPERM).arg(EACCES).toStdString());
    EXPECT_EQ(coreLimitOf(wallet.process().processId()).toStdString(), "0 0");
}

// A second start whose first program holds the profile but does not answer says so in the
// wallet's own words and ends: the first is stopped, or it listens in a runtime folder that the
// second does not share.
TEST_F(ProgramTest, ASecondStartSaysSoWhenTheFirstDoesNotAnswer)
{
    auto first = startWallet(trusting());
    ASSERT_TRUE(bridge_->waitForLine(kInfo, kPatience)) << first->output().toStdString();

    QTemporaryDir elsewhere;
    struct Case {
        const char *name;
        bool stopped;
        bool ownRuntime;
    };
    for (const Case c : {Case{"the first is stopped", true, false},
                         Case{"the first listens in another runtime folder", false, true}}) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = profile_.environment();
        if (c.ownRuntime) {
            QDir(elsewhere.path()).mkpath(QStringLiteral("runtime"));
            QFile::setPermissions(elsewhere.filePath("runtime"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), elsewhere.filePath("runtime"));
        }
        // Continued however this case ends, so that the first can be asked to end.
        const std::shared_ptr<void> resume(nullptr, [&](void *) {
            if (c.stopped)
                first->signal(SIGCONT);
        });
        if (c.stopped)
            first->signal(SIGSTOP);
        Program second;
        second.start(walletProgram(), trusting(), environment, QDir::rootPath());
        ASSERT_TRUE(second.waitForExit(kPatience)) << second.output().toStdString();
        EXPECT_TRUE(second.exitedWith(1)) << second.output().toStdString();
        EXPECT_TRUE(second.output().contains(
            "orvanta-wallet: another Orvanta Wallet appears to be running for this profile but "
            "does not answer."))
            << second.output().toStdString();
        EXPECT_FALSE(second.output().contains("QLocalSocket")) << second.output().toStdString();
    }
    EXPECT_EQ(first->process().state(), QProcess::Running) << first->output().toStdString();
}

namespace {

// A wallet made in `profile` as the window's Create button and the backup sheet's Done make one
// (orvanta-bench-profile, given the device password on its standard input); its address, or none.
QString makeWallet(const Profile &profile)
{
    Program maker;
    maker.start(QStringLiteral(ORVANTA_BENCH_PROFILE), {}, profile.environment());
    maker.process().write("correct horse battery staple\n");
    maker.process().closeWriteChannel();
    const auto address =
        maker.waitForLine(QStringLiteral("^(D[1-9A-HJ-NP-Za-km-z]{25,34})$"), kPatience);
    if (address && maker.waitForExit(kPatience) && maker.exitedWith(0))
        return address->captured(1);
    ADD_FAILURE() << "no wallet was made: " << maker.output().toStdString();
    return QString();
}

} // namespace

// The settings file cannot be saved, its lock being a folder where no lock can be taken: the
// wallet's first write of its settings (the first refresh drops a payment in flight that the
// bridge never saw) gives up, the window goes on (its refresh goes on, and it still answers a
// second start), nothing of the file is lost, and SIGTERM ends the program.
TEST_F(ProgramTest, GoesOnAndEndsWhileItsSettingsCannotBeSaved)
{
    const QString address = makeWallet(profile_);
    ASSERT_FALSE(address.isEmpty());
    const QByteArray stale =
        QStringLiteral(R"([{"txid":"%1","network":"orvanta","kind":"send","to":"%2",)"
                       R"("amount":1,"change":0,"spent":[],"time":0}])")
            .arg(QString(64, QLatin1Char('a')), address)
            .toUtf8();
    const QString key = QStringLiteral("outgoing.") + address;
    QSettings(profile_.settingsFile(), QSettings::IniFormat).setValue(key, stale);
    ASSERT_TRUE(QDir().mkdir(profile_.settingsFile() + QStringLiteral(".lock")));

    auto wallet = startWallet(trusting());
    // The deposits are asked for only after the Orvanta history was reconciled and its write given
    // up: the program got past that write.
    ASSERT_TRUE(bridge_->waitForLine(
        QStringLiteral("^GET /api/deposits/%1 200$").arg(QRegularExpression::escape(address)),
        kPatience))
        << bridge_->output().toStdString() << wallet->output().toStdString();
    auto second = startWallet(trusting());
    ASSERT_TRUE(second->waitForExit(kPatience)) << second->output().toStdString();
    EXPECT_TRUE(second->exitedWith(0)) << second->output().toStdString();
    EXPECT_TRUE(second->output().contains(QStringLiteral("already running")));

    wallet->signal(SIGTERM);
    ASSERT_TRUE(wallet->waitForExit(kPatience)) << wallet->output().toStdString();
    EXPECT_TRUE(wallet->exitedWith(0)) << wallet->output().toStdString();
    QSettings settings(profile_.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(key).toByteArray(), stale);
    EXPECT_EQ(settings.value(QStringLiteral("address")).toString(), address);
}

TEST_F(ProgramTest, EndsOnTerminationReleasingTheProfile)
{
    auto wallet = startWallet(trusting());
    ASSERT_TRUE(bridge_->waitForLine(kInfo, kPatience)) << wallet->output().toStdString();
    EXPECT_EQ(profile_.claimFiles().size(), 2); // the lock and the socket

    wallet->signal(SIGTERM);
    ASSERT_TRUE(wallet->waitForExit(kPatience));
    EXPECT_TRUE(wallet->exitedWith(0)) << wallet->output().toStdString();
    EXPECT_TRUE(profile_.claimFiles().isEmpty()) << profile_.claimFiles().join(' ').toStdString();
}

// The window's own Quit (Ctrl+Q, as its File menu's command) ends the program, typed on a real X
// server.
TEST_F(ProgramTest, TheWindowsQuitEndsTheProgram)
{
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    QProcessEnvironment environment = profile_.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), x.display());
    environment.insert(QStringLiteral("ORVANTA_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    Program wallet;
    wallet.start(walletProgram(), trusting(), environment, QDir::rootPath());

    // Looked for once it has drawn: before, Qt may still make and remove a short-lived window of
    // its own under the application's name (an untitled window takes it), which the search can
    // find just before it goes.
    ASSERT_TRUE(wallet.waitForLine(QStringLiteral("^first-frame "), kPatience))
        << wallet.output().toStdString();
    ASSERT_TRUE(x.xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                           QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                           QStringLiteral("^Orvanta Wallet$"), QStringLiteral("windowfocus"),
                           QStringLiteral("--sync"), QStringLiteral("%1")},
                          kPatience))
        << x.lastOutput().toStdString() << wallet.output().toStdString();
    // Typed through the keyboard of the server to the focused window, not sent to the window
    // itself: the window may be gone before the keys are released, as it should be.
    ASSERT_TRUE(x.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}, kPatience))
        << x.lastOutput().toStdString() << wallet.output().toStdString();
    ASSERT_TRUE(wallet.waitForExit(kPatience)) << wallet.output().toStdString();
    EXPECT_TRUE(wallet.exitedWith(0)) << wallet.output().toStdString();
    EXPECT_TRUE(profile_.claimFiles().isEmpty());
}

TEST_F(ProgramTest, AProfileLeftByAKilledWalletStartsAgain)
{
    auto killed = startWallet(trusting());
    ASSERT_TRUE(bridge_->waitForLine(kInfo, kPatience)) << killed->output().toStdString();
    killed->signal(SIGKILL);
    ASSERT_TRUE(killed->waitForExit(kPatience));
    ASSERT_EQ(profile_.claimFiles().size(), 2); // left behind

    const qsizetype seen = bridge_->lines().size();
    auto next = startWallet(trusting());
    EXPECT_TRUE(bridge_->waitForLine(kInfo, kPatience, seen)) << next->output().toStdString();
    EXPECT_EQ(next->process().state(), QProcess::Running) << next->output().toStdString();
}

} // namespace
} // namespace orvanta::testing
