// orvanta-wallet: the desktop wallet. It claims the user's profile (a second start brings the
// running window to the front instead), makes the one AppModel with the desktop password prompt as
// the vault's way of asking the user, and opens the window (Main.qml of the Orvanta module). What
// the window's first frame does not need waits until it is drawn: the model's network and the
// window icon.
//
// The profile is wherever the XDG variables put it: the settings in the config home, the vault and
// the device key in the data home. One program runs per vault folder. Run with --help for the
// options.

#include "common/OpenSslProcess.h"
#include "common/ProcessHardening.h"
#include "common/SecureBytes.h"
#include "cpp/QmlModule.h"
#include "model/AppModel.h"
#include "platform/AppIdentity.h"
#include "platform/Fonts.h"
#include "platform/SingleInstance.h"
#include "vault/PresencePrompt.h"
#include "vault/SecureElement.h"
#include "vault/VaultFiles.h"
#include "vault/VaultStore.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace orvanta;

const QString kTrustCaOption = QStringLiteral("trust-ca");

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Orvanta Wallet: one key for Dogecoin and Orvanta, kept on this computer.\n"
        "\n"
        "Its settings are kept in $XDG_CONFIG_HOME/Orvanta Wallet (~/.config by default),\n"
        "the wallet key and the device key in $XDG_DATA_HOME (~/.local/share by default).\n"
        "One wallet runs per wallet folder (in the data home): starting it again brings its\n"
        "window to the front.\n"
        "Updates come through the system's package manager."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({kTrustCaOption,
                      QStringLiteral("Also trust the certificate authorities in this PEM file, for "
                                     "this run only (for a bridge with a certificate of its own, "
                                     "such as a local test bridge). It is never stored; without "
                                     "it only the system's trust store counts."),
                      QStringLiteral("file")});
}

[[noreturn]] void stop(const QString &message)
{
    std::fprintf(stderr, "orvanta-wallet: %s\n", qPrintable(message));
    std::exit(1);
}

// Only a request for help or the version: answered without a display.
bool onlyAsksForText(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-?" || arg == "-v" ||
            arg == "--version")
            return true;
    }
    return false;
}

// The refusal of a --trust-ca file without a certificate.
QString noCertificateIn(const QString &path)
{
    return QStringLiteral("--%1: no PEM certificate in %2").arg(kTrustCaOption, path);
}

// Whether a file holds a PEM certificate, read with libcrypto alone: Qt's certificate classes load
// Qt's TLS backend first, which takes longer than the whole check and is left to a worker thread.
bool holdsPemCertificate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(text.constData(), int(text.size())), BIO_free);
    if (!bio)
        return false;
    X509 *certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    X509_free(certificate);
    return certificate != nullptr;
}

// The system's trust store, read from the one bundle file where OpenSSL finds it (on Debian the
// one that update-ca-certificates keeps from /etc/ssl/certs; SSL_CERT_FILE names another, as for
// OpenSSL itself), else certificate by certificate from the system's folders, which takes longer.
QList<QSslCertificate> systemAuthorities()
{
    QByteArray bundle = qgetenv(X509_get_default_cert_file_env());
    if (bundle.isEmpty())
        bundle = X509_get_default_cert_file();
    QList<QSslCertificate> found = QSslCertificate::fromPath(
        QFile::decodeName(bundle), QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (found.isEmpty())
        found = QSslConfiguration::systemCaCertificates();
    return found;
}

// The authorities of a PEM file and the system's trust store; none when Qt reads no certificate
// in the file.
QList<QSslCertificate> systemAuthoritiesAnd(const QString &path)
{
    const QList<QSslCertificate> extra =
        QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    return extra.isEmpty() ? extra : systemAuthorities() + extra;
}

// The engine's loading thread hands this thread a step now and then (a module's set-up) and waits
// until it is done, which is when this thread next turns to its queued events. The start turns to
// them between its own steps, so that the loading goes on beside them; it stops before the model
// is made, whose own queued work waits for the event loop.
void serveLoading()
{
    QCoreApplication::sendPostedEvents();
}

// With ORVANTA_REPORT_FIRST_FRAME set, the time of the window's first finished frame on
// CLOCK_MONOTONIC goes to standard error, for the start-up benchmark.
void reportFirstFrame(QQuickWindow *window)
{
    if (!qEnvironmentVariableIsSet("ORVANTA_REPORT_FIRST_FRAME"))
        return;
    auto *connection = new QMetaObject::Connection;
    *connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [connection] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "first-frame %lld\n",
                         static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
            std::fflush(stderr);
            QObject::disconnect(*connection);
            delete connection;
        },
        Qt::DirectConnection);
}

// Runs `work` once, on the GUI thread, after the window's first frame has been drawn, or after a
// while without one (a window started minimised is not drawn until it is shown).
void afterFirstFrame(QQuickWindow *window, std::function<void()> work)
{
    constexpr std::chrono::seconds kLongestWait(10);
    struct Pending {
        std::function<void()> work;
        QMetaObject::Connection frames;
    };
    auto pending = std::make_shared<Pending>(Pending{std::move(work), {}});
    const auto run = [pending] {
        QObject::disconnect(pending->frames);
        if (const std::function<void()> work = std::exchange(pending->work, nullptr))
            work();
    };
    pending->frames =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, run, Qt::QueuedConnection);
    QTimer::singleShot(kLongestWait, window, run);
}

// SIGINT and SIGTERM end the program at every stage. Until the event loop runs they keep their
// default action, so a start that is slow or stuck ends at once (nothing is held yet that the end
// must release: a lock left behind is recognised as stale). Once the loop runs they end it as
// closing the window does, so that what runs at the program's end still runs: the clearing of a
// copied key, the release of the profile. Called from within the running loop.
int terminationPipe[2] = {-1, -1};

void defaultTermination()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void quitOnTermination()
{
    if (terminationPipe[0] < 0 && ::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char bytes[16];
        while (::read(terminationPipe[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = [](int) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void bringToFront(QQuickWindow *window)
{
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace

int main(int argc, char **argv)
{
    hardenProcess();
    defaultTermination();
    initOpenSslForProcess();
    secureHeapReady();
    QCoreApplication::setOrganizationName(QString::fromLatin1(identity::kOrganizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(identity::kOrganizationDomain));
    QCoreApplication::setApplicationName(QString::fromLatin1(identity::kApplicationName));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));

    if (onlyAsksForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        describe(parser);
        parser.process(app);
        return 0;
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(identity::kApplicationName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(identity::kApplicationId));

    QCommandLineParser parser;
    describe(parser);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        stop(QStringLiteral("unexpected argument %1; see --help")
                 .arg(parser.positionalArguments().first()));

    // Text is drawn as the software scene graph always draws it, from glyphs rasterised at their
    // size, rather than from distance fields: with OpenGL those take the first frame tens of
    // milliseconds to build, and the window's text is drawn at its own size (a sheet's brief
    // scale as it opens aside).
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    auto engine = std::make_unique<QQmlEngine>();
    addOrvantaModule(*engine);
    // Qt.quit() and Qt.exit() from the window end the program.
    QObject::connect(engine.get(), &QQmlEngine::quit, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(engine.get(), &QQmlEngine::exit, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    // The window's QML loads on the engine's loading thread while the options are checked, the
    // profile is claimed, the fonts are set up and the model is made (serveLoading between them);
    // the component that makes the window waits for what is left.
    const QUrl mainQml(QStringLiteral("qrc:/qt/qml/Orvanta/Main.qml"));
    auto loading =
        std::make_unique<QQmlComponent>(engine.get(), mainQml, QQmlComponent::Asynchronous);
    // The checks below run while it loads. A refusal ends the loading before the program ends, so
    // that nothing is left running under the program's end.
    const auto refuse = [&loading, &engine](const QString &message) {
        loading.reset();
        engine.reset();
        stop(message);
    };

    AppModel::Environment environment;
    const QString trustCaFile = parser.value(kTrustCaOption);
    if (parser.isSet(kTrustCaOption) && !holdsPemCertificate(trustCaFile))
        refuse(noCertificateIn(trustCaFile));
    serveLoading();

    // One program per vault folder, whatever the config home: two programs over one vault would
    // each replace its files under the other's window. The lock is held in the folder itself as
    // well, so another runtime folder makes no difference. Nothing of the vault is touched before
    // it is ours.
    const QString runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtimeDir.isEmpty())
        refuse(QStringLiteral("no runtime folder for the lock of the profile"));
    const std::filesystem::path vaultDir = VaultStore::defaultDir();
    if (!files::ensureDir(vaultDir))
        refuse(QStringLiteral("cannot create the wallet's folder %1")
                   .arg(QFile::decodeName(vaultDir.c_str())));
    const QString vaultFolder = QFileInfo(QFile::decodeName(vaultDir.c_str())).canonicalFilePath();
    SingleInstance instance({vaultFolder}, runtimeDir,
                            QDir(vaultFolder).filePath(QStringLiteral("wallet.lock")));
    switch (instance.claim()) {
    case SingleInstance::Claim::first: break;
    case SingleInstance::Claim::running:
        // What the socket said is of no use to the person: the profile is held, and whoever
        // holds it does not answer (it is stopped or stuck, or listens in another runtime folder).
        if (!instance.activateRunning(std::chrono::seconds(10)))
            refuse(QStringLiteral("another Orvanta Wallet appears to be running for this profile "
                                  "but does not answer. Close it, or end it if it is stuck, and "
                                  "start again."));
        std::fprintf(stderr, "orvanta-wallet: already running; its window was brought to the "
                             "front\n");
        return 0;
    case SingleInstance::Claim::failed: refuse(instance.errorString());
    }
    serveLoading();

    fonts::skipWebFontCopies();
    serveLoading();
    // The vault asks the person through the window's password dialog.
    auto prompt = std::make_shared<PresencePrompt>();
    environment.secureElement =
        std::make_shared<SoftwareSecureElement>(SoftwareSecureElement::defaultDeviceDir(), prompt);
    serveLoading();

    auto model = std::make_unique<AppModel>(std::move(environment));
    QQmlComponent component(engine.get(), mainQml);
    loading.reset();
    if (component.isError())
        stop(QStringLiteral("the window could not be made: %1").arg(component.errorString()));

    std::unique_ptr<QObject, WindowDeleter> root(component.createWithInitialProperties({
        {QStringLiteral("model"), QVariant::fromValue(model.get())},
        {QStringLiteral("presencePrompt"), QVariant::fromValue(prompt.get())},
    }));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window)
        stop(QStringLiteral("the window could not be made: %1").arg(component.errorString()));
    reportFirstFrame(window);
    QObject::connect(&instance, &SingleInstance::activationRequested, window,
                     [window] { bringToFront(window); });
    afterFirstFrame(window, [window, model = model.get(), trustCaFile] {
        QGuiApplication::setWindowIcon(
            QIcon(QStringLiteral(":/qt/qml/Orvanta/images/AppIcon.svg")));
        if (trustCaFile.isEmpty()) {
            model->startNetwork();
            return;
        }
        // With an extra authority, the bridge client trusts it beside the system's store. Both are
        // read on a worker thread once the window is drawn (reading the store takes a core for
        // longer than the window takes to open), and the network waits for them.
        const QFuture<QList<QSslCertificate>> authorities =
            QtConcurrent::run(systemAuthoritiesAnd, trustCaFile);
        // The watcher goes with the window, and the wait for the authorities with it.
        auto *watcher = new QFutureWatcher<QList<QSslCertificate>>(window);
        QObject::connect(watcher, &QFutureWatcherBase::finished, window,
                         [watcher, model, trustCaFile] {
                             const QList<QSslCertificate> trusted = watcher->result();
                             watcher->deleteLater();
                             if (trusted.isEmpty()) {
                                 std::fprintf(stderr, "orvanta-wallet: %s\n",
                                              qPrintable(noCertificateIn(trustCaFile)));
                                 QCoreApplication::exit(1);
                                 return;
                             }
                             model->startNetwork(trusted);
                         });
        watcher->setFuture(authorities);
    });
    window->show();

    QMetaObject::invokeMethod(&app, quitOnTermination, Qt::QueuedConnection);
    const int status = app.exec();
    // A second signal while the program winds down ends it at once.
    defaultTermination();

    // A vault job waiting for the password ends now, so that the model's vault thread can end.
    prompt->shutDown();
    root.reset();
    engine.reset();
    // The model's coroutines end from the event loop once it is gone (its requests under way are
    // cancelled): a few more turns of the loop let them, for a short while at most.
    const std::weak_ptr<const void> tasks = model->tasksToken();
    model.reset();
    QDeadlineTimer deadline(std::chrono::seconds(5));
    while (!tasks.expired() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return status;
}
