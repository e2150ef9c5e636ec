// A bridge server for tests: HTTPS on 127.0.0.1 with a certificate from a TestAuthority, speaking
// just enough HTTP/1.1 for the wallet's client. Tests script its answers per method and path, or
// with a handler, and read back every request it received. It runs on the thread that creates it,
// driven by that thread's event loop.
#pragma once

#include "TestAuthority.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class QSslSocket;

class FakeBridge : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target; // the request target as sent, for example "/api/address/D8x..."
        QList<std::pair<QByteArray, QByteArray>> headers; // in the order sent
        QByteArray body;

        // The value of the first header of that name (case-insensitive); empty when absent.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    struct Answer {
        enum class Framing {
            contentLength,  // a complete answer with its length
            closeDelimited, // no length: the body ends when the connection closes
            truncated,      // announces more bytes than it sends, then closes
            stream,         // chunked, kept open: see sendToStreams and closeStreams
        };

        int status = 200;
        QByteArray body;
        QByteArray contentType = QByteArrayLiteral("application/json");
        Framing framing = Framing::contentLength;
        bool hold = false; // keep the request waiting until releaseHeld
        QList<std::pair<QByteArray, QByteArray>> headers; // sent after Content-Type

        static Answer json(int status, QByteArray body);
        static Answer text(int status, QByteArray body, QByteArray contentType);
        static Answer held();
        static Answer eventStream();
    };

    // Chooses the answer of a request; when set, it is asked before the routes.
    using Handler = std::function<std::optional<Answer>(const Request &)>;

    explicit FakeBridge(TestIdentity identity, QObject *parent = nullptr);
    ~FakeBridge() override;

    // Listens on 127.0.0.1 on a free port.
    bool listen();
    quint16 port() const;
    // https://127.0.0.1:port followed by basePath.
    QUrl url(const QString &basePath = QStringLiteral("/")) const;

    // The answer to method and target; a request that matches nothing gets 404 with
    // {"error":"not found"}.
    void route(const QByteArray &method, const QByteArray &target, Answer answer);
    void setHandler(Handler handler);

    QList<Request> requests() const;
    void clearRequests();
    int heldCount() const;
    // Answers every held request with answer.
    void releaseHeld(const Answer &answer);
    int streamCount() const;
    void sendToStreams(const QByteArray &data);
    void closeStreams();
    // Closes every open connection.
    void dropConnections();

signals:
    void requestReceived(const FakeBridge::Request &request);

private:
    void accept();
    void readFrom(QSslSocket *socket);
    void answer(QSslSocket *socket, const Answer &answer);
    Answer choose(const Request &request) const;

    QSslServer m_server;
    Handler m_handler;
    QHash<QByteArray, Answer> m_routes;
    QList<Request> m_requests;
    QHash<QSslSocket *, QByteArray> m_buffers;
    QList<QPointer<QSslSocket>> m_held;
    QList<QPointer<QSslSocket>> m_streams;
};
