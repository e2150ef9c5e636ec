// HTTP/1.1 over TLS on 127.0.0.1, just enough for the wallet's bridge client: the fake bridge of
// the tests and the local bridge of the demo both answer through it. One request at a time per
// connection; an answer may be given at once or later, and an event stream stays open as a
// chunked answer until it is closed, and an answer without a length may go on without end. It runs
// on the thread that creates it, driven by that thread's event loop.
#pragma once

#include "TestAuthority.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QSslSocket;

struct HttpRequest {
    QByteArray method;
    QByteArray target; // the request target as sent, for example "/api/address/D8x..."
    QList<std::pair<QByteArray, QByteArray>> headers; // in the order sent
    QByteArray body;

    // The value of the first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct HttpAnswer {
    enum class Framing {
        contentLength,  // a complete answer with its length
        closeDelimited, // no length: the body ends when the connection closes
        truncated,      // announces more bytes than it sends, then closes
        stream,         // chunked, kept open: see HttpsServer::sendToStreams and closeStreams
    };

    int status = 200;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("application/json");
    Framing framing = Framing::contentLength;
    QList<std::pair<QByteArray, QByteArray>> headers; // sent after Content-Type
    // When not empty, with closeDelimited or stream framing: this piece follows the body again
    // and again until the client goes (a closeDelimited answer is not closed after its body), one
    // every `pieceInterval`, or, with an interval of 0, as fast as the client takes them (only a
    // little is ever queued). In a stream each piece is one chunk.
    QByteArray endlessPiece;
    std::chrono::milliseconds pieceInterval{0};

    static HttpAnswer json(int status, QByteArray body);
    static HttpAnswer text(int status, QByteArray body, QByteArray contentType);
    // A chunked "text/event-stream" answer that stays open.
    static HttpAnswer eventStream();
};

class HttpsServer : public QObject {
    Q_OBJECT
public:
    // Chooses the answer of a request. It returns the answer, or nothing when it will answer
    // later through respond() with the same exchange number; until then the connection reads no
    // further request.
    using Handler = std::function<std::optional<HttpAnswer>(const HttpRequest &, quint64 exchange)>;

    HttpsServer(TestIdentity identity, Handler handler, QObject *parent = nullptr);
    ~HttpsServer() override;

    // Listens on 127.0.0.1, on the given port or, with 0, on a free one.
    bool listen(quint16 port = 0);
    QString errorString() const;
    quint16 port() const;
    // https://127.0.0.1:port followed by basePath.
    QUrl url(const QString &basePath = QStringLiteral("/")) const;

    // Answers a request that the handler left waiting; nothing happens when its connection has
    // gone in the meantime.
    void respond(quint64 exchange, const HttpAnswer &answer);
    // True while the request has no answer yet and its connection is open.
    bool isWaiting(quint64 exchange) const;

    int streamCount() const;
    // Sends data as one chunk to every open event stream.
    void sendToStreams(const QByteArray &data);
    // Ends every event stream and closes its connection.
    void closeStreams();
    // Closes every open connection.
    void dropConnections();

signals:
    // After the head of an answer was written.
    void answered(const QByteArray &method, const QByteArray &target, int status);
    // A connection ended, or its TLS handshake failed, before a request came on it: what a client
    // that refuses this server's certificate leaves.
    void closedBeforeRequest();

private:
    struct Exchange {
        QPointer<QSslSocket> socket;
        QByteArray method;
        QByteArray target;
    };

    void accept();
    void readFrom(QSslSocket *socket);
    void write(QSslSocket *socket, const HttpAnswer &answer, const QByteArray &method,
               const QByteArray &target);
    static void sendWithoutEnd(QSslSocket *socket, const QByteArray &piece,
                               std::chrono::milliseconds interval);

    QSslServer server_;
    Handler handler_;
    quint64 lastExchange_ = 0;
    QHash<QSslSocket *, QByteArray> buffers_;
    QSet<QSslSocket *> requested_; // connections on which a request came
    QHash<quint64, Exchange> waiting_;
    QList<QPointer<QSslSocket>> streams_;
};
