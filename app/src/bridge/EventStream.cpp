#include "bridge/EventStream.h"

#include "bridge/BridgeRequest.h"
#include "bridge/EventLines.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <utility>

namespace orvanta {

namespace {

// How much of the answer Qt keeps buffered before it stops reading from the connection, and how
// much is taken from it at a time.
constexpr qint64 kReadBufferBytes = 64 * 1024;

} // namespace

// One opened stream, shared by this object and the coroutines waiting on it.
struct EventStream::Connection {
    QPointer<QNetworkReply> reply;
    EventLineReader reader;
    std::deque<QByteArray> lines;
    bool headArrived = false; // the answer's head came, or the request ended without one
    bool accepted = false;    // the head came with status 200
    bool finished = false;    // the reply will give no more bytes than it holds
    bool closed = false;      // nothing more is read
    std::coroutine_handle<> waiter;

    // Resumes the waiting coroutine, from the event loop: never inside a signal of the reply or
    // inside a caller of close().
    void wake()
    {
        if (!waiter)
            return;
        QTimer::singleShot(0, [waiter = std::exchange(waiter, {})] { waiter.resume(); });
    }

    // Suspends the caller until the next wake(). The caller holds the connection. (Awaiters here
    // are trivially destructible: GCC 12 may destroy a co_await operand's temporaries twice.)
    struct Wait {
        Connection *connection;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { connection->waiter = handle; }
        void await_resume() const noexcept {}
    };

    void end()
    {
        closed = true;
        headArrived = true;
        lines.clear();
        if (QNetworkReply *r = reply.data()) {
            reply.clear();
            r->disconnect(r); // our handlers only
            // Not from inside one of the reply's own signals, where this may be called.
            QMetaObject::invokeMethod(
                r,
                [r] {
                    if (r->isRunning())
                        r->abort();
                    r->deleteLater();
                },
                Qt::QueuedConnection);
        }
        wake();
    }
};

EventStream::EventStream(Options options, QObject *parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this))
{
}

EventStream::~EventStream()
{
    close();
}

QUrl EventStream::urlFor(const QUrl &base)
{
    QUrl url = base;
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("api/events"), QUrl::StrictMode);
    return url;
}

void EventStream::close()
{
    if (const std::shared_ptr<Connection> connection = std::exchange(connection_, nullptr))
        connection->end();
}

void EventStream::setSilence(std::chrono::milliseconds silence)
{
    options_.silence = silence;
}

void EventStream::setCaCertificates(QList<QSslCertificate> certificates)
{
    options_.caCertificates = std::move(certificates);
}

QCoro::Task<bool> EventStream::open(QUrl url)
{
    close();
    const auto connection = std::make_shared<Connection>();
    connection_ = connection;

    // Long-lived by design, the stream has no deadline: only a silence ends it, whether it comes
    // before the answer's head or between two of its bytes.
    QNetworkRequest request = bridgeRequest(url, options_.caCertificates);
    request.setTransferTimeout(static_cast<int>(options_.silence.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply *reply = network_->get(request);
    reply->setReadBufferSize(kReadBufferBytes);
    connection->reply = reply;
    Connection *c = connection.get();
    // The connections live as long as the reply, which the connection outlives or drops first.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [c, reply] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (c->headArrived || !status.isValid())
            return;
        c->headArrived = true;
        c->accepted = status.toInt() == 200;
        if (!c->accepted)
            c->end();
        c->wake();
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [c] { c->wake(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [c] {
        c->headArrived = true;
        c->finished = true;
        c->wake();
    });

    while (!connection->headArrived)
        co_await Connection::Wait{connection.get()};
    co_return connection->accepted && !connection->closed;
}

QCoro::Task<std::optional<QByteArray>> EventStream::nextLine()
{
    const std::shared_ptr<Connection> connection = connection_;
    if (!connection)
        co_return std::nullopt;
    while (true) {
        if (connection->closed)
            co_return std::nullopt;
        if (!connection->lines.empty()) {
            QByteArray line = std::move(connection->lines.front());
            connection->lines.pop_front();
            co_return line;
        }
        QNetworkReply *reply = connection->reply.data();
        if (reply && reply->bytesAvailable() > 0) {
            QList<QByteArray> lines;
            connection->reader.feed(reply->read(kReadBufferBytes), lines);
            for (QByteArray &line : lines)
                connection->lines.push_back(std::move(line));
            continue;
        }
        if (connection->finished) {
            std::optional<QByteArray> last = connection->reader.finish();
            connection->end();
            co_return last;
        }
        co_await Connection::Wait{connection.get()};
    }
}

} // namespace orvanta
