// The program orvanta-wallet as a person starts it: its answers to --help and --version, the
// certificate authority it is told to trust for one run, one program per profile, and its end.
// Each test runs the real wallet headless against the real local bridge and watches the bridge's
// request log.
#include "Programs.h"

#include "TestAuthority.h"

#include <QFile>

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
    Program wallet;
    wallet.start(walletProgram(), trusting(), environment, QDir::rootPath());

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
