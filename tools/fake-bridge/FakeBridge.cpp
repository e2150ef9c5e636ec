#include "FakeBridge.h"

#include <QSslConfiguration>
#include <QSslSocket>

namespace {

// Requests larger than this are not the wallet's; the connection is closed.
constexpr qsizetype maxRequestBytes = 1024 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray chunk(const QByteArray &data) {
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace

QByteArray FakeBridge::Request::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FakeBridge::Request::hasHeader(const QByteArray &name) const {
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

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
    a.contentType = QByteArrayLiteral("text/event-stream");
    a.framing = Framing::stream;
    return a;
}

FakeBridge::FakeBridge(TestIdentity identity, QObject *parent) : QObject(parent) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity.certificate);
    tls.setPrivateKey(identity.key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(tls);
    // Emitted once a connection has finished its TLS handshake (newConnection comes before it).
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeBridge::accept);
}

FakeBridge::~FakeBridge() {
    m_server.disconnect(this);
    m_server.close();
    const auto sockets = m_server.findChildren<QSslSocket *>();
    for (QSslSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool FakeBridge::listen() { return m_server.listen(QHostAddress::LocalHost, 0); }

quint16 FakeBridge::port() const { return m_server.serverPort(); }

QUrl FakeBridge::url(const QString &basePath) const {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    url.setPath(basePath);
    return url;
}

void FakeBridge::route(const QByteArray &method, const QByteArray &target, Answer answer) {
    m_routes.insert(method + ' ' + target, std::move(answer));
}

void FakeBridge::setHandler(Handler handler) { m_handler = std::move(handler); }

QList<FakeBridge::Request> FakeBridge::requests() const { return m_requests; }

void FakeBridge::clearRequests() { m_requests.clear(); }

int FakeBridge::heldCount() const {
    int count = 0;
    for (const auto &socket : m_held)
        count += socket ? 1 : 0;
    return count;
}

void FakeBridge::releaseHeld(const Answer &reply) {
    const auto held = std::exchange(m_held, {});
    for (const auto &socket : held) {
        if (!socket)
            continue;
        Answer a = reply;
        a.hold = false;
        answer(socket, a);
        readFrom(socket);
    }
}

int FakeBridge::streamCount() const {
    int count = 0;
    for (const auto &socket : m_streams)
        count += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return count;
}

void FakeBridge::sendToStreams(const QByteArray &data) {
    for (const auto &socket : m_streams) {
        if (socket)
            socket->write(chunk(data));
    }
}

void FakeBridge::closeStreams() {
    const auto streams = std::exchange(m_streams, {});
    for (const auto &socket : streams) {
        if (socket) {
            socket->write("0\r\n\r\n");
            socket->disconnectFromHost();
        }
    }
}

void FakeBridge::dropConnections() {
    const auto sockets = m_server.findChildren<QSslSocket *>();
    for (QSslSocket *socket : sockets)
        socket->abort();
}

void FakeBridge::accept() {
    while (QTcpSocket *next = m_server.nextPendingConnection()) {
        auto *socket = qobject_cast<QSslSocket *>(next);
        if (!socket) {
            next->deleteLater();
            continue;
        }
        connect(socket, &QIODevice::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        readFrom(socket);
    }
}

void FakeBridge::readFrom(QSslSocket *socket) {
    // The buffer is held locally: a test's slot or an answer may close the connection meanwhile.
    const QPointer<QSslSocket> alive(socket);
    QByteArray buffer = m_buffers.take(socket) + socket->readAll();
    const auto keep = [&] {
        if (alive && alive->state() == QAbstractSocket::ConnectedState)
            m_buffers.insert(socket, buffer);
    };
    // One request at a time per connection: a held or streaming answer blocks what follows.
    while (alive && !m_held.contains(socket) && !m_streams.contains(socket)) {
        if (buffer.size() > maxRequestBytes) {
            socket->abort();
            return;
        }
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        Request request;
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (buffer.size() < end + 4 + length)
            break;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);

        m_requests.append(request);
        emit requestReceived(request);
        if (!alive)
            return;
        const Answer chosen = choose(request);
        if (chosen.hold) {
            m_held.append(socket);
            break;
        }
        answer(socket, chosen);
        if (chosen.framing == Answer::Framing::closeDelimited || chosen.framing == Answer::Framing::truncated)
            return;
    }
    keep();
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

void FakeBridge::answer(QSslSocket *socket, const Answer &a) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonPhrase(a.status) + "\r\n";
    if (!a.contentType.isEmpty())
        head += "Content-Type: " + a.contentType + "\r\n";
    for (const auto &[name, value] : a.headers)
        head += name + ": " + value + "\r\n";
    switch (a.framing) {
    case Answer::Framing::contentLength:
        socket->write(head + "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n\r\n" + a.body);
        break;
    case Answer::Framing::closeDelimited:
        socket->write(head + "Connection: close\r\n\r\n" + a.body);
        socket->disconnectFromHost();
        break;
    case Answer::Framing::truncated:
        socket->write(head + "Content-Length: " + QByteArray::number(a.body.size() + 1000) + "\r\n\r\n" + a.body);
        socket->disconnectFromHost();
        break;
    case Answer::Framing::stream:
        socket->write(head + "Cache-Control: no-cache\r\nTransfer-Encoding: chunked\r\n\r\n");
        if (!a.body.isEmpty())
            socket->write(chunk(a.body));
        m_streams.append(socket);
        break;
    }
}
