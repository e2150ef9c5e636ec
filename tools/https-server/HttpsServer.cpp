/*
 * Serves HTTP/1.1 over TLS on the loopback address to a handler, one request at a time per
 * connection. accept() wires up each connection once its handshake is done. readFrom() parses
 * complete requests from a per-socket buffer and numbers each one as an exchange. write() frames
 * the answer by length, by closing, with a length longer than the body, or as a chunked stream. An
 * exchange that the handler does not answer stays in waiting_ until respond(), and streams stay in
 * streams_ for sendToStreams() and closeStreams(); both block further reads on that connection. A
 * disconnect removes all per-socket state.
 */
#include "HttpsServer.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// Requests larger than this are not the wallet's; the connection is closed.
constexpr qsizetype maxRequestBytes = 1024 * 1024;
// How much of an endless answer is queued for a connection at most, before and after encryption.
constexpr qint64 maxEndlessQueueBytes = 256 * 1024;

QByteArray reasonPhrase(int status)
{
    // Codes not listed get the generic phrase "Status", so the status line keeps its three parts.
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray chunk(const QByteArray &data)
{
    // This builds one HTTP chunk: the size in hex, CRLF, the data, CRLF. For example, 26 bytes
    // give "1a\r\n", the data, then "\r\n". Empty data gives "0\r\n\r\n", which is the terminating
    // chunk.
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    // Names compare case-insensitively. The first match wins, and a missing header gives an empty
    // array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

HttpAnswer HttpAnswer::json(int status, QByteArray body)
{
    HttpAnswer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

HttpAnswer HttpAnswer::text(int status, QByteArray body, QByteArray contentType)
{
    HttpAnswer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

HttpAnswer HttpAnswer::eventStream()
{
    HttpAnswer a;
    a.contentType = QByteArrayLiteral("text/event-stream");
    a.framing = Framing::stream;
    return a;
}

HttpsServer::HttpsServer(TestIdentity identity, Handler handler, QObject *parent)
    : QObject(parent), handler_(std::move(handler))
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity.certificate);
    tls.setPrivateKey(identity.key);
    // Clients are not asked for certificates.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(tls);
    // Emitted once a connection has finished its TLS handshake (newConnection comes before it).
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &HttpsServer::accept);
    // A failed handshake is reported as a connection closed before any request.
    connect(&server_, &QSslServer::errorOccurred, this,
            [this](QSslSocket *, QAbstractSocket::SocketError) { emit closedBeforeRequest(); });
}

HttpsServer::~HttpsServer()
{
    // Connections to this object are cut first, so that aborting the sockets below does not run
    // the disconnected handler or emit signals during destruction.
    server_.disconnect(this);
    server_.close();
    // Accepted sockets are children of the QSslServer, so they are found there.
    const auto sockets = server_.findChildren<QSslSocket *>();
    for (QSslSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool HttpsServer::listen(quint16 port)
{
    // Only the loopback address is bound. Port 0 lets the system choose a free port, which port()
    // then reports.
    return server_.listen(QHostAddress::LocalHost, port);
}

QString HttpsServer::errorString() const
{
    return server_.errorString();
}

quint16 HttpsServer::port() const
{
    return server_.serverPort();
}

QUrl HttpsServer::url(const QString &basePath) const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    url.setPath(basePath);
    return url;
}

void HttpsServer::respond(quint64 exchange, const HttpAnswer &answer)
{
    // The exchange is removed before writing, so a second respond() for the same number does
    // nothing. If the client has gone, the answer is dropped.
    const auto it = waiting_.constFind(exchange);
    if (it == waiting_.constEnd())
        return;
    const Exchange waiting = *it;
    waiting_.erase(it);
    if (!waiting.socket || waiting.socket->state() != QAbstractSocket::ConnectedState)
        return;
    write(waiting.socket, answer, waiting.method, waiting.target);
    // Requests that arrived behind this one on the same connection, read from the event loop so
    // that a handler never runs inside another one.
    if (answer.framing == HttpAnswer::Framing::contentLength) {
        QMetaObject::invokeMethod(
            this,
            [this, socket = waiting.socket] {
                if (socket)
                    readFrom(socket);
            },
            Qt::QueuedConnection);
    }
}

bool HttpsServer::isWaiting(quint64 exchange) const
{
    const auto it = waiting_.constFind(exchange);
    // An exchange counts only while its socket is alive and still connected.
    return it != waiting_.constEnd() && it->socket &&
           it->socket->state() == QAbstractSocket::ConnectedState;
}

int HttpsServer::streamCount() const
{
    int count = 0;
    for (const auto &socket : streams_)
        count += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return count;
}

void HttpsServer::sendToStreams(const QByteArray &data)
{
    for (const auto &socket : streams_) {
        // Each call goes out as one chunk of the open chunked response.
        if (socket)
            socket->write(chunk(data));
    }
}

void HttpsServer::closeStreams()
{
    // streams_ is emptied first, so these sockets stop counting as busy or streaming even before
    // they finish closing. Each gets the zero-length last chunk before a graceful close.
    const auto streams = std::exchange(streams_, {});
    for (const auto &socket : streams) {
        if (socket) {
            socket->write("0\r\n\r\n");
            socket->disconnectFromHost();
        }
    }
}

void HttpsServer::dropConnections()
{
    const auto sockets = server_.findChildren<QSslSocket *>();
    // abort() drops each connection at once, unwritten data included, and fires its disconnected
    // handler.
    for (QSslSocket *socket : sockets)
        socket->abort();
}

void HttpsServer::accept()
{
    // This loops because several connections can be ready at one signal. Anything that is not a
    // TLS socket is discarded.
    while (QTcpSocket *next = server_.nextPendingConnection()) {
        auto *socket = qobject_cast<QSslSocket *>(next);
        if (!socket) {
            next->deleteLater();
            continue;
        }
        connect(socket, &QIODevice::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            // requested_ marks sockets that delivered at least one complete request, so a
            // connection that closes without one is reported.
            if (!requested_.remove(socket))
                emit closedBeforeRequest();
            buffers_.remove(socket);
            streams_.removeAll(QPointer<QSslSocket>(socket));
            waiting_.removeIf(
                [socket](const auto &entry) { return entry.value().socket == socket; });
            // Every map entry for this socket is removed before it is deleted later.
            socket->deleteLater();
        });
        // Reads at once, since bytes can arrive before the readyRead connection exists.
        readFrom(socket);
    }
}

void HttpsServer::readFrom(QSslSocket *socket)
{
    // The buffer is held locally: a handler may close the connection meanwhile.
    const QPointer<QSslSocket> alive(socket);
    // The saved leftover is taken out of buffers_ and the new bytes are appended. keep() puts back
    // whatever is still unparsed, but only while the socket stays connected.
    QByteArray buffer = buffers_.take(socket) + socket->readAll();
    const auto keep = [&] {
        if (alive && alive->state() == QAbstractSocket::ConnectedState)
            buffers_.insert(socket, buffer);
    };
    const auto busy = [&] {
        if (streams_.contains(alive))
            return true;
        for (const Exchange &waiting : std::as_const(waiting_)) {
            if (waiting.socket == socket)
                return true;
        }
        return false;
    };
    // One request at a time per connection: a waiting or streaming answer blocks what follows.
    while (alive && !busy()) {
        // This is checked on every pass, so a client that never sends the blank line still cannot
        // grow the buffer past maxRequestBytes.
        if (buffer.size() > maxRequestBytes) {
            socket->abort();
            return;
        }
        // Nothing is parsed until the whole head has arrived; the loop exits and keep() saves the
        // partial data.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // The request line "GET /api/info HTTP/1.1" gives method "GET" and target "/api/info".
        // Missing parts become empty.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        HttpRequest request;
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines without a colon, or starting with one, are ignored.
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // A missing or non-numeric Content-Length gives 0, so the request has no body.
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (length < 0 || length > maxRequestBytes) {
            socket->abort();
            return;
        }
        // The whole body must arrive first. With the head ending at index 100 and Content-Length
        // 20, 124 bytes must be buffered.
        if (buffer.size() < end + 4 + length)
            break;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);

        requested_.insert(socket);
        const quint64 exchange = ++lastExchange_;
        // The exchange is registered before the handler runs, so the handler can check it with
        // isWaiting() and answer later through respond(). Meanwhile busy() sees it and stops the
        // loop.
        waiting_.insert(exchange, {alive, request.method, request.target});
        const std::optional<HttpAnswer> chosen = handler_(request, exchange);
        // The handler may have dropped the connection.
        if (!alive)
            return;
        if (!chosen) {
            // If respond() already answered inside the handler, the exchange is gone and reading
            // goes on. Otherwise it stays pending and reading stops.
            if (waiting_.contains(exchange))
                break; // answered later through respond()
            continue;
        }
        waiting_.remove(exchange);
        write(socket, *chosen, request.method, request.target);
        // After a close-delimited or truncated answer, the connection is ending, so the remaining
        // bytes are neither parsed nor kept.
        if (chosen->framing == HttpAnswer::Framing::closeDelimited ||
            chosen->framing == HttpAnswer::Framing::truncated)
            return;
    }
    // keep() runs here whenever the loop ends without returning early.
    keep();
}

void HttpsServer::write(QSslSocket *socket, const HttpAnswer &a, const QByteArray &method,
                        const QByteArray &target)
{
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonPhrase(a.status) + "\r\n";
    if (!a.contentType.isEmpty())
        head += "Content-Type: " + a.contentType + "\r\n";
    for (const auto &[name, value] : a.headers)
        head += name + ": " + value + "\r\n";
    switch (a.framing) {
    case HttpAnswer::Framing::contentLength:
        socket->write(head + "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n\r\n" +
                      a.body);
        break;
    case HttpAnswer::Framing::closeDelimited:
        // Without a length, the body ends when the connection closes; an endlessPiece keeps the
        // connection open and growing instead.
        socket->write(head + "Connection: close\r\n\r\n" + a.body);
        if (a.endlessPiece.isEmpty())
            socket->disconnectFromHost();
        else
            sendWithoutEnd(socket, a.endlessPiece, a.pieceInterval);
        break;
    case HttpAnswer::Framing::truncated:
        // This announces 1000 more bytes than it sends and then closes, so the body ends short of
        // its stated length.
        socket->write(head + "Content-Length: " + QByteArray::number(a.body.size() + 1000) +
                      "\r\n\r\n" + a.body);
        socket->disconnectFromHost();
        break;
    case HttpAnswer::Framing::stream:
        socket->write(head + "Cache-Control: no-cache\r\nTransfer-Encoding: chunked\r\n\r\n");
        if (!a.body.isEmpty())
            socket->write(chunk(a.body));
        // From now on the socket counts as streaming, so readFrom() parses nothing more from it.
        streams_.append(socket);
        if (!a.endlessPiece.isEmpty())
            sendWithoutEnd(socket, chunk(a.endlessPiece), a.pieceInterval);
        break;
    }
    // This is emitted for every framing, once the head and any first body bytes are queued.
    emit answered(method, target, a.status);
}

void HttpsServer::sendWithoutEnd(QSslSocket *socket, const QByteArray &piece,
                                 std::chrono::milliseconds interval)
{
    // Everything here belongs to the socket and ends with it, when the client goes.
    const auto open = [socket] { return socket->state() == QAbstractSocket::ConnectedState; };
    // With a positive interval, one piece is written per tick; 50 ms gives 20 pieces a second. The
    // timer is a child of the socket and dies with it.
    if (interval > 0ms) {
        auto *clock = new QTimer(socket);
        connect(clock, &QTimer::timeout, socket, [socket, piece, open] {
            if (open())
                socket->write(piece);
        });
        clock->start(interval);
        return;
    }
    // Topped up whenever the connection has sent some of what is queued, so that the server's
    // memory stays flat however long the client reads.
    const auto topUp = [socket, piece, open] {
        // This keeps the queued plain and encrypted bytes together under maxEndlessQueueBytes. A
        // short write stops the top-up until the next encryptedBytesWritten.
        while (open() &&
               socket->bytesToWrite() + socket->encryptedBytesToWrite() < maxEndlessQueueBytes) {
            if (socket->write(piece) != piece.size())
                return;
        }
    };
    connect(socket, &QSslSocket::encryptedBytesWritten, socket, topUp);
    // The first fill happens now; later ones follow whenever encrypted bytes leave the socket.
    topUp();
}
