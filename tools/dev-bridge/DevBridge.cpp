/*
 * Runs the local bridge. It builds the identity and the Simulation, serves the simulation's HTTP
 * API through an HTTPS server, mines blocks on timers, and pushes height changes to event-stream
 * clients. A request goes through handle, then answer, which applies the outage, event-stream and
 * endless switches before passing the request to Simulation::handle. The console commands in
 * command change the same switches and drive the simulation directly. announce batches the changes
 * the simulation reports into one event line per event-loop turn.
 */
#include "DevBridge.h"

#include "Amounts.h"

#include <QDir>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// A request target as it may go into the log: anything that is not printable ASCII becomes "?",
// so that no client can write lines of its own into it.
QString printable(const QByteArray &text)
{
    QString out;
    out.reserve(text.size());
    for (const char c : text)
        out += c >= 0x20 && c < 0x7f ? QLatin1Char(c) : QLatin1Char('?');
    return out;
}

// Removes the query string, so "/api/events?x=1" still routes to the event stream.
QByteArray pathOf(const QByteArray &target)
{
    const qsizetype end = target.indexOf('?');
    return end < 0 ? target : target.left(end);
}

// message goes into the JSON text unescaped, so callers pass fixed texts with no quotes or
// backslashes.
HttpAnswer jsonError(int status, const char *message)
{
    return HttpAnswer::json(status, QByteArray(R"({"error":")") + message + "\"}");
}

// The start of a JSON object whose one text never ends: no length, and more of it for as long as
// the client reads.
HttpAnswer endlessAnswer()
{
    // With closeDelimited framing no length is sent; endlessPiece is the 64 KiB of filler that
    // keeps the body going.
    HttpAnswer a = HttpAnswer::json(200, QByteArrayLiteral(R"({"padding":")"));
    a.framing = HttpAnswer::Framing::closeDelimited;
    a.endlessPiece = QByteArray(64 * 1024, 'x');
    return a;
}

} // namespace

DevBridge::DevBridge(DevBridgeConfig config, QObject *parent)
    : QObject(parent), config_(std::move(config))
{
    // With no data folder, the authority, certificate and seed exist only in memory, and
    // caCertificatePath stays empty.
    if (config_.dataDir.isEmpty()) {
        identity_ = devbridge::temporaryIdentity();
    } else {
        identity_ = devbridge::openDemoFolder(config_.dataDir);
        caPath_ = QDir(config_.dataDir)
                      .absoluteFilePath(QString::fromLatin1(TestAuthority::certificateFile));
    }
    simulation_ = std::make_unique<devbridge::Simulation>(identity_.seed, config_.settings);
    // The keys are made; the seed is not needed any more (its buffer is wiped as it goes).
    wallet::SecureBytes().swap(identity_.seed);
    // These callbacks capture this, which is why the destructor clears them.
    simulation_->setChangeListener([this] { announce(); });
    simulation_->setLogger(
        [this](const std::string &line) { emit logLine(QString::fromStdString(line)); });

    // The handler returns an answer at once, or nullopt, in which case the answer is sent later
    // through respond with the same exchange number.
    server_ = std::make_unique<HttpsServer>(
        identity_.server,
        [this](const HttpRequest &request, quint64 exchange) { return handle(request, exchange); });
    connect(server_.get(), &HttpsServer::answered, this,
            [this](const QByteArray &method, const QByteArray &target, int status) {
                emit logLine(printable(method) + QLatin1Char(' ') + printable(target) +
                             QLatin1Char(' ') + QString::number(status));
            });
    connect(server_.get(), &HttpsServer::closedBeforeRequest, this,
            [this] { emit logLine(QStringLiteral("connection closed before any request")); });

    dogecoinClock_.setInterval(config_.dogecoinBlockInterval);
    orvantaClock_.setInterval(config_.orvantaBlockInterval);
    // While the Dogecoin node is syncing, a tick mines nothing, so Dogecoin's height stays put
    // until the sync ends.
    connect(&dogecoinClock_, &QTimer::timeout, this, [this] {
        if (!dogecoinStalled_ && !simulation_->dogecoinSyncing())
            mineDogecoinBlock();
    });
    connect(&orvantaClock_, &QTimer::timeout, this, [this] {
        if (!orvantaStalled_)
            mineOrvantaBlock();
    });
    connect(&syncClock_, &QTimer::timeout, this, &DevBridge::syncTick);
    syncClock_.setInterval(1s);
    // The keep-alive is an event-stream comment line that clients skip. It runs from construction,
    // before listen is called.
    connect(&keepAlive_, &QTimer::timeout, this, [this] {
        if (server_->streamCount() > 0)
            server_->sendToStreams(": keep-alive\n\n");
    });
    keepAlive_.start(config_.keepAliveInterval);
}

// Clears the simulation's callbacks first, so the simulation cannot call into a DevBridge that is
// being destroyed.
DevBridge::~DevBridge()
{
    simulation_->setChangeListener({});
    simulation_->setLogger({});
}

bool DevBridge::listen(quint16 port)
{
    return server_->listen(port);
}

QString DevBridge::errorString() const
{
    return server_->errorString();
}

quint16 DevBridge::port() const
{
    return server_->port();
}

QUrl DevBridge::url() const
{
    return server_->url();
}

QSslCertificate DevBridge::caCertificate() const
{
    return identity_.authority->certificate();
}

QString DevBridge::caCertificatePath() const
{
    return caPath_;
}

void DevBridge::mineDogecoinBlock()
{
    simulation_->mineDogecoin();
}

void DevBridge::mineOrvantaBlock()
{
    simulation_->mineOrvanta();
}

// The constructor only sets the intervals; the block clocks run only after the owner calls this.
void DevBridge::startClocks()
{
    // An interval of 0 means no clock for that network.
    if (config_.dogecoinBlockInterval > 0ms)
        dogecoinClock_.start();
    if (config_.orvantaBlockInterval > 0ms)
        orvantaClock_.start();
}

void DevBridge::stopClocks()
{
    dogecoinClock_.stop();
    orvantaClock_.stop();
}

void DevBridge::setDogecoinStalled(bool stalled)
{
    dogecoinStalled_ = stalled;
}

void DevBridge::setOrvantaStalled(bool stalled)
{
    orvantaStalled_ = stalled;
}

void DevBridge::setOutage(bool on)
{
    outage_ = on;
    // Open event streams are closed, because while the outage lasts answer refuses every new
    // request with 503.
    if (on)
        server_->closeStreams();
    emit logLine(on ? QStringLiteral("outage: every request answers 503")
                    : QStringLiteral("outage over"));
}

void DevBridge::setDelay(std::chrono::milliseconds delay)
{
    // A negative delay is treated as no delay.
    delay_ = std::max(delay, 0ms);
}

void DevBridge::setEndless(bool on)
{
    endless_ = on;
    emit logLine(on ? QStringLiteral("endless: every answer but the event stream never ends")
                    : QStringLiteral("endless answers over"));
}

// Progress runs from `from` up to 1.0 in equal steps, one per tick of syncClock_ (one second). For
// example, 60 seconds from 0.4 gives steps of 0.01. A zero or negative duration, or `from` at or
// past 1.0, ends any sync at once.
void DevBridge::startDogecoinSync(std::chrono::seconds duration, double from)
{
    if (duration <= 0s || from >= 1.0) {
        syncClock_.stop();
        simulation_->setDogecoinSync(1.0);
        return;
    }
    syncStep_ = (1.0 - from) / double(duration.count());
    simulation_->setDogecoinSync(from);
    syncClock_.start();
}

void DevBridge::syncTick()
{
    // With steps of 0.01, any next value above 0.995 is set to exactly 1.0, so rounding cannot
    // leave the sync a hair short or push it past the present.
    const double next = simulation_->dogecoinSyncProgress() + syncStep_;
    // The last step lands on the present exactly, whatever rounding the steps had.
    simulation_->setDogecoinSync(next > 1.0 - syncStep_ / 2 ? 1.0 : next);
    if (!simulation_->dogecoinSyncing())
        syncClock_.stop();
}

std::optional<HttpAnswer> DevBridge::handle(const HttpRequest &request, quint64 exchange)
{
    if (delay_ <= 0ms)
        return answer(request);
    // The request is copied into the timer lambda. answer then sees the switches as they stand
    // when the timer fires, not as they stood when the request came in.
    QTimer::singleShot(delay_, this,
                       [this, request, exchange] { server_->respond(exchange, answer(request)); });
    return std::nullopt;
}

HttpAnswer DevBridge::answer(const HttpRequest &request)
{
    if (outage_)
        return jsonError(503, "the bridge is down for maintenance");
    // The event stream is checked before the endless switch, so it stays a normal stream; the
    // outage still applies to it.
    if (pathOf(request.target) == "/api/events") {
        if (request.method != "GET")
            return jsonError(405, "method not allowed");
        return HttpAnswer::eventStream();
    }
    if (endless_)
        return endlessAnswer();
    // The method, target and body go to the simulation as std::string; its status and body become
    // a JSON answer.
    const devbridge::HttpResult result = simulation_->handle(
        request.method.toStdString(), request.target.toStdString(), request.body.toStdString());
    return HttpAnswer::json(result.status, QByteArray::fromStdString(result.body));
}

void DevBridge::announce()
{
    // Changes made in one turn of the event loop go out as one line.
    if (announcing_)
        return;
    announcing_ = true;
    QTimer::singleShot(0, this, [this] {
        announcing_ = false;
        // Heights are read when the deferred call runs, so the line carries the state after every
        // change made in that turn.
        const QByteArray line =
            "data: {\"dogecoinHeight\":" + QByteArray::number(simulation_->dogecoin().height()) +
            ",\"orvantaHeight\":" + QByteArray::number(simulation_->orvanta().height()) + "}\n\n";
        server_->sendToStreams(line);
    });
}

QString DevBridge::commandHelp()
{
    return QStringLiteral(
        "Commands (one per line on standard input):\n"
        "  mine doge [N]           mine N Dogecoin blocks now (default 1)\n"
        "  mine orvanta [N]        mine N Orvanta blocks now (default 1)\n"
        "  stall doge|orvanta|both on|off\n"
        "                          stop or restart a network's block clock\n"
        "  pause [REASON]          pause the bridge: deposits and withdrawals wait\n"
        "  resume                  end the pause; what waited goes on\n"
        "  sync [SECONDS]          the Dogecoin node falls behind and catches up within SECONDS\n"
        "                          (default 60; 0 ends it at once)\n"
        "  outage on|off           answer 503 to every request\n"
        "  delay MS                wait MS milliseconds before each answer (0: none)\n"
        "  endless on|off          answer every request but the event stream with a body\n"
        "                          with no length that never ends\n"
        "  max-circulating DOGE    set the circulation limit; deposits over it wait for room\n"
        "  refund                  pay every held deposit back to its wallet\n"
        "  status                  heights, mempools, audit and switches\n"
        "  help                    this list\n"
        "  quit                    stop the bridge\n");
}

// Splits one console line into words, matches the verb case-insensitively, and returns the reply
// text. An empty line gives an empty reply, and a bad argument gives that command's usage line.
QString DevBridge::command(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const QString verb = words[0].toLower();
    const auto arg = [&](qsizetype i) { return words.value(i).toLower(); };
    const auto isDoge = [](const QString &w) {
        return w == QLatin1String("doge") || w == QLatin1String("dogecoin");
    };
    const auto onOff = [](const QString &w) -> std::optional<bool> {
        if (w == QLatin1String("on"))
            return true;
        if (w == QLatin1String("off"))
            return false;
        return std::nullopt;
    };

    if (verb == QLatin1String("help"))
        return commandHelp();
    if (verb == QLatin1String("mine")) {
        bool ok = true;
        // N is the third word and defaults to 1. Values outside 1 to 10000 are refused before any
        // block is mined.
        const int count = words.size() > 2 ? words[2].toInt(&ok) : 1;
        if (!ok || count < 1 || count > 10'000 ||
            (!isDoge(arg(1)) && arg(1) != QLatin1String("orvanta")))
            return QStringLiteral("usage: mine doge|orvanta [N]");
        for (int i = 0; i < count; ++i)
            isDoge(arg(1)) ? mineDogecoinBlock() : mineOrvantaBlock();
        return QStringLiteral("dogecoin %1, orvanta %2")
            .arg(simulation_->dogecoin().height())
            .arg(simulation_->orvanta().height());
    }
    if (verb == QLatin1String("stall")) {
        const auto on = onOff(arg(2));
        const QString which = arg(1);
        if (!on ||
            (!isDoge(which) && which != QLatin1String("orvanta") && which != QLatin1String("both")))
            return QStringLiteral("usage: stall doge|orvanta|both on|off");
        // "both" sets both flags; a Dogecoin name sets only Dogecoin's, and "orvanta" only
        // Orvanta's.
        if (which != QLatin1String("orvanta"))
            setDogecoinStalled(*on);
        if (!isDoge(which))
            setOrvantaStalled(*on);
        return QStringLiteral("dogecoin %1, orvanta %2")
            .arg(dogecoinStalled_ ? QStringLiteral("stalled") : QStringLiteral("running"),
                 orvantaStalled_ ? QStringLiteral("stalled") : QStringLiteral("running"));
    }
    if (verb == QLatin1String("pause")) {
        // The rest of the line becomes the reason, its words rejoined with single spaces.
        const QString reason = words.size() > 1 ? QStringList(words.mid(1)).join(QLatin1Char(' '))
                                                : QStringLiteral("The signers are being updated.");
        simulation_->pause(reason.toStdString());
        return QStringLiteral("paused");
    }
    if (verb == QLatin1String("resume")) {
        simulation_->resume();
        return QStringLiteral("running");
    }
    if (verb == QLatin1String("sync")) {
        bool ok = true;
        // With no number the sync lasts 60 seconds; 0 ends any sync at once.
        const int seconds = words.size() > 1 ? words[1].toInt(&ok) : 60;
        if (!ok || seconds < 0)
            return QStringLiteral("usage: sync [SECONDS]");
        startDogecoinSync(std::chrono::seconds(seconds));
        return simulation_->dogecoinSyncing()
                   ? QStringLiteral("the Dogecoin node is catching up")
                   : QStringLiteral("the Dogecoin node is at the present");
    }
    if (verb == QLatin1String("outage")) {
        const auto on = onOff(arg(1));
        if (!on)
            return QStringLiteral("usage: outage on|off");
        setOutage(*on);
        return *on ? QStringLiteral("down") : QStringLiteral("up");
    }
    if (verb == QLatin1String("endless")) {
        const auto on = onOff(arg(1));
        if (!on)
            return QStringLiteral("usage: endless on|off");
        setEndless(*on);
        return *on ? QStringLiteral("answers never end") : QStringLiteral("answers end");
    }
    if (verb == QLatin1String("delay")) {
        bool ok = false;
        // Unlike mine and sync, delay has no default: ok starts false, and a missing word fails
        // toInt.
        const int ms = words.value(1).toInt(&ok);
        if (!ok || ms < 0)
            return QStringLiteral("usage: delay MS");
        setDelay(std::chrono::milliseconds(ms));
        return QStringLiteral("answers wait %1 ms").arg(ms);
    }
    if (verb == QLatin1String("max-circulating")) {
        // parseDoge gives no value for text it cannot read, which leads to the usage line.
        const auto limit = wallet::parseDoge(words.value(1).toStdString());
        if (!limit)
            return QStringLiteral("usage: max-circulating DOGE");
        simulation_->setMaxCirculating(*limit);
        return QStringLiteral("circulation limit %1 DOGE")
            .arg(QString::fromStdString(devbridge::dogeText(*limit)));
    }
    if (verb == QLatin1String("refund"))
        return QStringLiteral("%1 deposits refunded").arg(simulation_->refundHeld());
    if (verb == QLatin1String("status")) {
        const devbridge::Simulation &s = *simulation_;
        // Builds a two-line report. The chained arg calls fill %1 to %13 in order, and the one
        // two-argument call fills %8 and %9.
        return QStringLiteral("dogecoin %1 (%2 waiting%3%4), orvanta %5 (%6 waiting%7)\n"
                              "circulating %8 DOGE, locked %9 DOGE; %10%11%12%13")
            .arg(s.dogecoin().height())
            .arg(s.dogecoin().mempoolSize())
            .arg(dogecoinStalled_ ? QStringLiteral(", stalled") : QString())
            .arg(s.dogecoinSyncing() ? QStringLiteral(", syncing %1%")
                                           .arg(int(std::floor(s.dogecoinSyncProgress() * 100)))
                                     : QString())
            .arg(s.orvanta().height())
            .arg(s.orvanta().mempoolSize())
            .arg(orvantaStalled_ ? QStringLiteral(", stalled") : QString())
            .arg(QString::fromStdString(devbridge::dogeText(s.circulating())),
                 QString::fromStdString(devbridge::dogeText(s.locked())))
            .arg(s.pausedReason()
                     ? QStringLiteral("paused: ") + QString::fromStdString(*s.pausedReason())
                     : QStringLiteral("running"))
            .arg(outage_ ? QStringLiteral("; outage") : QString())
            .arg(delay_ > 0ms ? QStringLiteral("; answers wait %1 ms").arg(delay_.count())
                              : QString())
            .arg(endless_ ? QStringLiteral("; answers never end") : QString());
    }
    return QStringLiteral("unknown command; type help");
}
