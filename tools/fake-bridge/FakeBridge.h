// A bridge server for tests: HTTPS on 127.0.0.1 with a certificate from a TestAuthority, speaking
// just enough HTTP/1.1 for the wallet's client. Tests script its answers per method and path, or
// with a handler, and read back every request it received. It runs on the thread that creates it,
// driven by that thread's event loop.
#pragma once

#include "HttpsServer.h"
#include "TestAuthority.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class FakeBridge : public QObject {
    Q_OBJECT
public:
    using Request = HttpRequest;

    struct Answer : HttpAnswer {
        bool hold = false; // keep the request waiting until releaseHeld

        static Answer json(int status, QByteArray body);
        static Answer text(int status, QByteArray body, QByteArray contentType);
        static Answer held();
        static Answer eventStream();
        // 200 with the start of a JSON object that never ends: no length, and one more byte
        // every `every` for as long as the client stays. It never falls silent, and never
        // completes.
        static Answer trickle(std::chrono::milliseconds every);
    };

    // Chooses the answer of a request; when set, it is asked before the routes.
    using Handler = std::function<std::optional<Answer>(const Request &)>;

    explicit FakeBridge(TestIdentity identity, QObject *parent = nullptr);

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
    std::optional<HttpAnswer> handle(const Request &request, quint64 exchange);
    Answer choose(const Request &request) const;

    HttpsServer server_;
    Handler handler_;
    QHash<QByteArray, Answer> routes_;
    QList<Request> requests_;
    QList<quint64> held_;
};
