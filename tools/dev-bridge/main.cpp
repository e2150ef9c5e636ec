// orvanta-dev-bridge: the local bridge for trying the wallet. See --help.
#include "DevBridge.h"

#include "common/OpenSslProcess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

namespace {

// Every line the bridge prints passes through here, both its log lines and the replies to typed
// commands. It writes the UTF-8 bytes and a newline, then flushes so each line shows at once even
// when standard output is a pipe.
void say(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// It reports bad input or a failed start on standard error with the tool's name in front and exits
// with status 2. Being noreturn, callers can rely on nothing after it running.
[[noreturn]] void stop(const QString &message)
{
    std::fprintf(stderr, "orvanta-dev-bridge: %s\n", message.toLocal8Bit().constData());
    std::exit(2);
}

// It reads an option as a possibly fractional number of seconds between 0 and 86,400 and converts
// it to whole milliseconds, dropping any remainder. For example, "2.5" gives 2500 ms and "-1" or
// "abc" stops the program.
std::chrono::milliseconds seconds(const QCommandLineParser &parser, const QString &name)
{
    bool ok = false;
    const double value = parser.value(name).toDouble(&ok);
    if (!ok || value < 0 || value > 86'400)
        stop(QStringLiteral("--%1 takes a number of seconds").arg(name));
    return std::chrono::milliseconds(qint64(value * 1000));
}

} // namespace

int main(int argc, char **argv)
{
    // OpenSSL is set up first, before the application object and the HTTPS server exist.
    orvanta::initOpenSslForProcess();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-dev-bridge"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "A local bridge for trying Orvanta Wallet: it simulates a Dogecoin and an Orvanta "
            "network "
            "in memory with real transactions and serves the bridge's API over HTTPS on "
            "127.0.0.1.\n"
            "It keeps its own certificate authority in the demo folder (ca-cert.pem, for the "
            "wallet to "
            "trust); nothing is added to the system's trust store. Each request is logged with its "
            "status on standard output.\n\n") +
        DevBridge::commandHelp());
    parser.addHelpOption();
    const QString defaultFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/orvanta-dev-bridge");
    parser.addOptions({
        {QStringLiteral("port"),
         QStringLiteral("Port on 127.0.0.1 (default 8765; 0 picks a free one)."),
         QStringLiteral("port"), QStringLiteral("8765")},
        {QStringLiteral("data-dir"),
         QStringLiteral(
             "Demo folder for the certificate authority, the server certificate and the key seed "
             "(default %1).")
             .arg(defaultFolder),
         QStringLiteral("folder"), defaultFolder},
        {QStringLiteral("dogecoin-block-interval"),
         QStringLiteral(
             "Seconds between Dogecoin blocks (default 10; 0: only by the mine command)."),
         QStringLiteral("seconds"), QStringLiteral("10")},
        {QStringLiteral("orvanta-block-interval"),
         QStringLiteral("Seconds between Orvanta blocks (default 2; 0: only by the mine command)."),
         QStringLiteral("seconds"), QStringLiteral("2")},
        {QStringLiteral("paused"), QStringLiteral("Start paused, with this reason."),
         QStringLiteral("reason")},
        {QStringLiteral("dogecoin-sync"),
         QStringLiteral("Start with the Dogecoin node catching up for this many seconds."),
         QStringLiteral("seconds")},
        {QStringLiteral("outage"), QStringLiteral("Start answering 503 to every request.")},
        {QStringLiteral("delay"), QStringLiteral("Wait this many milliseconds before each answer."),
         QStringLiteral("ms"), QStringLiteral("0")},
        {QStringLiteral("endless"),
         QStringLiteral("Start answering every request but the event stream with a body with no "
                        "length that never ends.")},
        {QStringLiteral("stall"),
         QStringLiteral("Start with the block clock of doge, orvanta or both stopped."),
         QStringLiteral("network")},
    });
    // process() handles --help and unknown options itself. Only stray positional arguments are
    // left to check here.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        stop(QStringLiteral("unexpected argument %1; see --help")
                 .arg(parser.positionalArguments().first()));

    bool ok = false;
    // toUInt fails on negatives and text, and the range check catches numbers too big for a port.
    // 0 is allowed and later cast to quint16 for listen.
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    if (!ok || port > 65535)
        stop(QStringLiteral("--port takes a port number"));
    DevBridgeConfig config;
    config.dataDir = parser.value(QStringLiteral("data-dir"));
    config.dogecoinBlockInterval = seconds(parser, QStringLiteral("dogecoin-block-interval"));
    config.orvantaBlockInterval = seconds(parser, QStringLiteral("orvanta-block-interval"));

    std::unique_ptr<DevBridge> bridge;
    // A constructor that throws, for example over the demo folder, becomes a message and exit
    // status 2 rather than an uncaught exception.
    try {
        bridge = std::make_unique<DevBridge>(config);
    } catch (const std::exception &failure) {
        stop(QString::fromLocal8Bit(failure.what()));
    }
    // The log is wired to standard output before listening, so lines from the first requests are
    // not lost.
    QObject::connect(bridge.get(), &DevBridge::logLine, bridge.get(), say);
    if (!bridge->listen(quint16(port)))
        stop(QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                 .arg(port)
                 .arg(bridge->errorString()));

    // Commands that answer with an empty reply print nothing.
    const auto run = [&](const QString &line) {
        const QString reply = bridge->command(line);
        if (!reply.isEmpty())
            say(reply);
    };
    // The starting conditions are applied before startClocks, so the first timed blocks already
    // see them.
    if (parser.isSet(QStringLiteral("paused")))
        bridge->simulation().pause(parser.value(QStringLiteral("paused")).toStdString());
    if (parser.isSet(QStringLiteral("dogecoin-sync")))
        bridge->startDogecoinSync(std::chrono::duration_cast<std::chrono::seconds>(
            seconds(parser, QStringLiteral("dogecoin-sync"))));
    if (parser.isSet(QStringLiteral("outage")))
        bridge->setOutage(true);
    if (parser.isSet(QStringLiteral("endless")))
        bridge->setEndless(true);
    // ok is reused from the port check, and toInt rejects fractions here, unlike the seconds
    // options.
    const int delay = parser.value(QStringLiteral("delay")).toInt(&ok);
    if (!ok || delay < 0)
        stop(QStringLiteral("--delay takes a number of milliseconds"));
    bridge->setDelay(std::chrono::milliseconds(delay));
    // --stall runs the same "stall" command that can be typed. A reply starting with "usage" is
    // how a network name other than doge, orvanta or both shows up.
    if (parser.isSet(QStringLiteral("stall"))) {
        const QString reply =
            bridge->command(QStringLiteral("stall ") + parser.value(QStringLiteral("stall")) +
                            QStringLiteral(" on"));
        if (reply.startsWith(QLatin1String("usage")))
            stop(QStringLiteral("--stall takes doge, orvanta or both"));
    }
    bridge->startClocks();

    say(QStringLiteral("Orvanta dev bridge on %1").arg(bridge->url().toString()));
    say(QStringLiteral("Certificate authority to trust: %1").arg(bridge->caCertificatePath()));
    say(QStringLiteral("Type help for the commands."));

    // Commands from standard input, one per line; at its end the bridge keeps running.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    // Each wakeup reads at most 4096 bytes. A read of zero or an error means end of input, so the
    // notifier is disabled to stop it firing again while the bridge keeps serving.
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        // pending keeps an unfinished line across reads. For example, "mine\nst" runs "mine" and
        // keeps "st" until its newline arrives. trimmed() also drops a trailing carriage return.
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            // Quitting returns at once, so any further complete lines in pending are never run.
            if (line == QLatin1String("quit") || line == QLatin1String("exit")) {
                QCoreApplication::quit();
                return;
            }
            run(line);
        }
    });
    return app.exec();
}
