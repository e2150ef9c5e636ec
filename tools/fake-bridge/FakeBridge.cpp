#include "FakeBridge.h"

#include <utility>

FakeBridge::Answer FakeBridge::Answer::json(int status, QByteArray body) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

FakeBridge::Answer FakeBridge::Answer::text(int status, QByteArray body, QByteArray contentType) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

FakeBridge::Answer FakeBridge::Answer::held() {
    Answer a;
    a.hold = true;
    return a;
}

FakeBridge::Answer FakeBridge::Answer::eventStream() {
    Answer a;
    static_cast<HttpAnswer &>(a) = HttpAnswer::eventStream();
    return a;
}

FakeBridge::FakeBridge(TestIdentity identity, QObject *parent)
    : QObject(parent),
      m_server(std::move(identity), [this](const Request &request, quint64 exchange) {
          return handle(request, exchange);
      }) {}

bool FakeBridge::listen() { return m_server.listen(); }

quint16 FakeBridge::port() const { return m_server.port(); }

QUrl FakeBridge::url(const QString &basePath) const { return m_server.url(basePath); }

void FakeBridge::route(const QByteArray &method, const QByteArray &target, Answer answer) {
    m_routes.insert(method + ' ' + target, std::move(answer));
}

void FakeBridge::setHandler(Handler handler) { m_handler = std::move(handler); }

QList<FakeBridge::Request> FakeBridge::requests() const { return m_requests; }

void FakeBridge::clearRequests() { m_requests.clear(); }

int FakeBridge::heldCount() const {
    int count = 0;
    for (const quint64 exchange : m_held)
        count += m_server.isWaiting(exchange) ? 1 : 0;
    return count;
}

void FakeBridge::releaseHeld(const Answer &answer) {
    const auto held = std::exchange(m_held, {});
    for (const quint64 exchange : held)
        m_server.respond(exchange, answer);
}

int FakeBridge::streamCount() const { return m_server.streamCount(); }

void FakeBridge::sendToStreams(const QByteArray &data) { m_server.sendToStreams(data); }

void FakeBridge::closeStreams() { m_server.closeStreams(); }

void FakeBridge::dropConnections() { m_server.dropConnections(); }

std::optional<HttpAnswer> FakeBridge::handle(const Request &request, quint64 exchange) {
    const QPointer<FakeBridge> alive(this);
    m_requests.append(request);
    emit requestReceived(request);
    if (!alive)
        return std::nullopt;
    const Answer chosen = choose(request);
    if (chosen.hold) {
        m_held.append(exchange);
        return std::nullopt;
    }
    return chosen;
}

FakeBridge::Answer FakeBridge::choose(const Request &request) const {
    if (m_handler) {
        if (auto chosen = m_handler(request))
            return *chosen;
    }
    const auto it = m_routes.constFind(request.method + ' ' + request.target);
    if (it != m_routes.constEnd())
        return *it;
    return Answer::json(404, QByteArrayLiteral(R"({"error":"not found"})"));
}
