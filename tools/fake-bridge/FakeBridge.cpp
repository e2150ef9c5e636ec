/*
 * Builds the answers that tests script and turns each request arriving at the HttpsServer into one
 * of them. handle() logs the request and emits requestReceived. choose() then asks the handler
 * first, the method-and-target routes second, and falls back to 404. An answer marked hold is kept
 * back by its exchange number until releaseHeld() answers it through the server.
 */
#include "FakeBridge.h"

#include <utility>

FakeBridge::Answer FakeBridge::Answer::json(int status, QByteArray body)
{
    Answer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

FakeBridge::Answer FakeBridge::Answer::text(int status, QByteArray body, QByteArray contentType)
{
    Answer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

FakeBridge::Answer FakeBridge::Answer::held()
{
    Answer a;
    a.hold = true;
    return a;
}

FakeBridge::Answer FakeBridge::Answer::eventStream()
{
    Answer a;
    // Only the base part is assigned, so hold stays false, while the stream framing and content
    // type come from HttpAnswer::eventStream.
    static_cast<HttpAnswer &>(a) = HttpAnswer::eventStream();
    return a;
}

FakeBridge::Answer FakeBridge::Answer::trickle(std::chrono::milliseconds every)
{
    // The spaces sent later only pad the unfinished object, so however much a client reads, it
    // never gets a complete JSON value.
    Answer a = json(200, QByteArrayLiteral(R"({"orvantaHeight":)"));
    // Close-delimited framing sends no length, and with a non-empty endlessPiece the server keeps
    // writing instead of closing.
    a.framing = Framing::closeDelimited;
    a.endlessPiece = QByteArrayLiteral(" ");
    a.pieceInterval = every;
    return a;
}

FakeBridge::FakeBridge(TestIdentity identity, QObject *parent)
    : QObject(parent),
      server_(std::move(identity), [this](const Request &request, quint64 exchange) {
          return handle(request, exchange);
      })
{
}

bool FakeBridge::listen()
{
    return server_.listen();
}

quint16 FakeBridge::port() const
{
    return server_.port();
}

QUrl FakeBridge::url(const QString &basePath) const
{
    return server_.url(basePath);
}

void FakeBridge::route(const QByteArray &method, const QByteArray &target, Answer answer)
{
    // Keys use the target exactly as the request line carries it, so a route must include the
    // leading slash.
    routes_.insert(method + ' ' + target, std::move(answer));
}

void FakeBridge::setHandler(Handler handler)
{
    handler_ = std::move(handler);
}

QList<FakeBridge::Request> FakeBridge::requests() const
{
    return requests_;
}

void FakeBridge::clearRequests()
{
    requests_.clear();
}

int FakeBridge::heldCount() const
{
    int count = 0;
    for (const quint64 exchange : held_)
        count += server_.isWaiting(exchange) ? 1 : 0;
    return count;
}

void FakeBridge::releaseHeld(const Answer &answer)
{
    // held_ is swapped out before any answer is written, and respond() skips exchanges that the
    // server no longer waits on.
    const auto held = std::exchange(held_, {});
    for (const quint64 exchange : held)
        server_.respond(exchange, answer);
}

int FakeBridge::streamCount() const
{
    return server_.streamCount();
}

void FakeBridge::sendToStreams(const QByteArray &data)
{
    server_.sendToStreams(data);
}

void FakeBridge::closeStreams()
{
    server_.closeStreams();
}

void FakeBridge::dropConnections()
{
    server_.dropConnections();
}

std::optional<HttpAnswer> FakeBridge::handle(const Request &request, quint64 exchange)
{
    // A slot connected to requestReceived may delete this bridge. The QPointer then turns null,
    // and no member is touched afterwards.
    const QPointer<FakeBridge> alive(this);
    requests_.append(request);
    emit requestReceived(request);
    if (!alive)
        return std::nullopt;
    const Answer chosen = choose(request);
    if (chosen.hold) {
        held_.append(exchange);
        // Returning no answer leaves the exchange waiting in the server, which stops reading this
        // connection until releaseHeld().
        return std::nullopt;
    }
    return chosen;
}

FakeBridge::Answer FakeBridge::choose(const Request &request) const
{
    if (handler_) {
        if (auto chosen = handler_(request))
            return *chosen;
    }
    const auto it = routes_.constFind(request.method + ' ' + request.target);
    if (it != routes_.constEnd())
        return *it;
    return Answer::json(404, QByteArrayLiteral(R"({"error":"not found"})"));
}
