#include "bridge/API.h"

#include "bridge/BridgeRequest.h"
#include "bridge/ServerText.h"
#include "common/Hex.h"

#include <QByteArrayList>
#include <QFuture>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <utility>
#include <variant>

namespace orvanta {

APIError::APIError(qint64 status, QString message)
    : status(status), message(std::move(message)), what_(this->message.toUtf8())
{
}

const char *APIError::what() const noexcept
{
    return what_.constData();
}

namespace {

const QString unreachable = QStringLiteral("Can't reach the bridge: ");

// How much of an answer Qt's network thread reads ahead of what has been taken from the reply.
// Without a limit it reads as fast as the server sends, and an endless answer piles up in that
// thread's buffers long after the cap has refused it.
constexpr qint64 kReadBufferBytes = 64 * 1024;

// Reads a list answer (an address view's history, the deposits) on a worker thread: a thousand
// records take the GUI thread longer than a frame. Its failure comes back to the awaiting caller.
// (The lambda is made outside the co_await expression: GCC 12 destroys such a temporary twice.)
template <typename Record>
QCoro::Task<Record> readAside(Record (*read)(const QByteArray &), QByteArray body)
{
    using Outcome = std::variant<Record, std::exception_ptr>;
    QFuture<Outcome> reading = QtConcurrent::run([read, body = std::move(body)]() -> Outcome {
        try {
            return read(body);
        } catch (...) {
            return std::current_exception();
        }
    });
    Outcome outcome = co_await reading;
    if (const std::exception_ptr *error = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*error);
    co_return std::get<Record>(std::move(outcome));
}

QString pathFor(Network network, const char *orvantaPath, const char *dogecoinPath)
{
    return QString::fromLatin1(network == Network::dogecoin ? dogecoinPath : orvantaPath);
}

// One path segment: the checked id percent-encoded, so that nothing in it can start another one.
QString segment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// What may go into a request path: a transaction id is 64 hexadecimal characters, an address is
// one or more Base58 characters. Nothing else can then add a segment, a query or a fragment.
bool isTransactionId(const QString &text)
{
    if (text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 128 && hexDigitValue(static_cast<char>(c.unicode())) >= 0;
    });
}

bool isAddress(const QString &text)
{
    static const QString alphabet =
        QStringLiteral("123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz");
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!alphabet.contains(c))
            return false;
    }
    return true;
}

void requireTransactionId(const QString &txid)
{
    if (!isTransactionId(txid))
        throw APIError(0, QStringLiteral("invalid transaction id"));
}

void requireAddress(const QString &address)
{
    if (!isAddress(address))
        throw APIError(0, QStringLiteral("invalid address"));
}

// The message of a refused answer: the bridge's own "error" (isolated, as every text of the
// server's that is shown) when the body is a JSON object of texts that has a non-empty one, else
// "request failed (status)".
QString refusalMessage(qint64 status, const QByteArray &body)
{
    try {
        const QMap<QString, QString> answer = readTextDictionary(body);
        if (const auto it = answer.constFind(QStringLiteral("error")); it != answer.constEnd()) {
            if (QString shown = isolatedServerText(*it); !shown.isEmpty())
                return shown;
        }
    } catch (const BridgeReadError &) {
        // Not an object of texts: the generic message below.
    }
    return QStringLiteral("request failed (") + QString::number(status) + QLatin1Char(')');
}

// A POST body of one field. (Built outside the coroutines: GCC 12 mishandles initializer lists
// inside them.)
std::optional<QMap<QString, QString>> oneField(const char *key, const QString &value)
{
    QMap<QString, QString> body;
    body.insert(QString::fromLatin1(key), value);
    return body;
}

// What has arrived of one answer's body, kept within the size cap. Held as the pieces it came in
// and joined once complete: a buffer that grows copies itself as it goes, and would hold up to
// twice the cap while it does.
struct Download {
    QByteArrayList pieces;
    qint64 size = 0;
    bool tooLarge = false;

    // Takes what has arrived, up to one byte past the cap, into a piece of its own size made here.
    // Not QIODevice::read(n): it sets n bytes aside whatever has arrived (asked for the room left
    // under the cap, a buffer of nearly the cap's size at every read), or hands over the network
    // thread's own buffer, which, held until the answer ends, grows that thread's malloc arena.
    void take(QNetworkReply *reply, qint64 cap)
    {
        const qint64 wanted = std::min(reply->bytesAvailable(), cap + 1 - size);
        if (wanted <= 0)
            return;
        QByteArray piece(wanted, Qt::Uninitialized);
        const qint64 got = reply->read(piece.data(), wanted);
        if (got <= 0)
            return;
        piece.truncate(got);
        size += got;
        pieces.append(std::move(piece));
    }

    void drop()
    {
        pieces.clear();
        size = 0;
    }

    QByteArray body()
    {
        QByteArray joined = pieces.size() == 1 ? pieces.takeFirst() : pieces.join();
        drop();
        return joined;
    }
};

// Waits until a reply ends, or is deleted without ending, and then resumes the waiting coroutine
// from the event loop: never inside a signal of the reply, nor inside ~API, which ends the replies
// under way. The wake-up is bound to an object that the awaiter holds in the coroutine's frame, so
// it outlives both the reply and the API.
class ReplyEnd {
public:
    explicit ReplyEnd(QNetworkReply *reply) : reply_(reply) {}

    bool await_ready() const { return !reply_ || reply_->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        Wake *wake = wake_.get();
        const auto resume = [wake, waiting] {
            if (std::exchange(wake->woken, true))
                return;
            QMetaObject::invokeMethod(
                &wake->context, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        };
        QObject::connect(reply_, &QNetworkReply::finished, &wake->context, resume);
        QObject::connect(reply_, &QObject::destroyed, &wake->context, resume);
    }

    void await_resume() const noexcept {}

private:
    struct Wake {
        QObject context;
        bool woken = false;
    };
    QPointer<QNetworkReply> reply_;
    // Shared, so that the awaiter can be copied into the frame.
    std::shared_ptr<Wake> wake_ = std::make_shared<Wake>();
};

} // namespace

API::API(QUrl base, QObject *parent) : API(std::move(base), Options{}, parent) {}

API::API(QUrl base, Options options, QObject *parent)
    : QObject(parent), base_(std::move(base)), options_(std::move(options)),
      network_(std::make_unique<QNetworkAccessManager>())
{
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

API::~API()
{
    alive_.reset();
    // The requests under way end here, and the manager with them: its network thread must not
    // outlive this object (nothing else would stop it, and at exit it would still be inside
    // OpenSSL). Each waiting coroutine resumes later from the event loop (see ReplyEnd), finds its
    // reply gone and fails with status 0 without touching this object.
    const auto replies = network_->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
    network_.reset();
}

QUrl API::base() const
{
    return base_;
}

void API::setBase(QUrl base)
{
    base_ = std::move(base);
}

void API::setTimeout(std::chrono::milliseconds timeout)
{
    options_.timeout = timeout;
}

void API::setCaCertificates(QList<QSslCertificate> certificates)
{
    options_.caCertificates = std::move(certificates);
}

QCoro::Task<QByteArray> API::request(QString path, Body body)
{
    const std::weak_ptr<int> alive = alive_;
    if (!base_.isValid() || base_.scheme() != QLatin1String("https") || base_.host().isEmpty())
        throw APIError(0, unreachable + QStringLiteral("the server address is not an https URL"));

    // The base and the path are joined by exactly one "/".
    QUrl url = base_;
    QString fullPath = url.path(QUrl::FullyEncoded);
    if (!fullPath.endsWith(QLatin1Char('/')))
        fullPath += QLatin1Char('/');
    url.setPath(fullPath + path, QUrl::StrictMode);

    QNetworkRequest request = bridgeRequest(url, options_.caCertificates);

    QNetworkReply *sent = nullptr;
    if (body) {
        nlohmann::json object = nlohmann::json::object();
        for (auto it = body->constBegin(); it != body->constEnd(); ++it)
            object[it.key().toStdString()] = it.value().toStdString();
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        sent = network_->post(request, QByteArray::fromStdString(object.dump()));
    } else {
        sent = network_->get(request);
    }
    const QPointer<QNetworkReply> reply(sent);
    sent->setReadBufferSize(kReadBufferBytes);

    // The deadline of the whole exchange. A limit on silence alone would let an answer that
    // trickles in keep the request, and its caller, waiting for ever. The timer belongs to the
    // reply and goes with it.
    QTimer::singleShot(options_.timeout, sent, [sent] {
        if (sent->isRunning())
            sent->abort();
    });

    // Take the body as it arrives and stop at the cap, so that an endless or huge answer costs
    // neither unbounded memory nor the full timeout.
    const auto download = std::make_shared<Download>();
    const qint64 cap = options_.maxAnswerBytes;
    const auto refuse = [download, sent] {
        if (download->tooLarge)
            return;
        download->tooLarge = true;
        download->drop();
        // Not from inside the reply's own signal: the reply is not built for that.
        QMetaObject::invokeMethod(sent, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto onHeaders =
        QObject::connect(sent, &QNetworkReply::metaDataChanged, sent, [sent, cap, refuse] {
            bool known = false;
            const qint64 length =
                sent->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known && length > cap)
                refuse();
        });
    const auto onData =
        QObject::connect(sent, &QNetworkReply::readyRead, sent, [sent, cap, download, refuse] {
            if (download->tooLarge)
                return;
            download->take(sent, cap);
            if (download->size > cap)
                refuse();
        });

    ReplyEnd ended(sent);
    co_await ended;

    if (!reply)
        throw APIError(0, unreachable + QStringLiteral("the request was cancelled"));
    QObject::disconnect(onHeaders);
    QObject::disconnect(onData);
    reply->deleteLater();
    if (alive.expired())
        throw APIError(0, unreachable + QStringLiteral("the request was cancelled"));
    if (download->tooLarge)
        throw APIError(0, QStringLiteral("the bridge's answer is larger than %1 bytes").arg(cap));

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Only the deadline aborts a reply that is still wanted, so a cancelled one ran out of time.
    if (error == QNetworkReply::OperationCanceledError)
        throw APIError(0, unreachable + QStringLiteral("the request timed out"));
    if (!statusAttribute.isValid()) {
        if (error != QNetworkReply::NoError)
            throw APIError(0, unreachable + reply->errorString());
        throw APIError(0, QStringLiteral("request failed (0)"));
    }
    const qint64 status = statusAttribute.toLongLong();
    const bool good = status >= 200 && status <= 299;
    // A good status with a transfer failure (the connection lost before the whole body came)
    // is no answer at all.
    if (good && error != QNetworkReply::NoError)
        throw APIError(0, unreachable + reply->errorString());

    download->take(reply, cap);
    if (download->size > cap)
        throw APIError(0, QStringLiteral("the bridge's answer is larger than %1 bytes").arg(cap));
    QByteArray answer = download->body();
    if (!good)
        throw APIError(status, refusalMessage(status, answer));
    co_return answer;
}

QCoro::Task<BridgeInfo> API::info()
{
    co_return readBridgeInfo(co_await request(QStringLiteral("api/info"), {}));
}

QCoro::Task<BridgeStatus> API::status()
{
    co_return readBridgeStatus(co_await request(QStringLiteral("api/status"), {}));
}

QCoro::Task<AddressView> API::addressView(QString address, Network network)
{
    requireAddress(address);
    const QString path = pathFor(network, "api/address/", "api/doge/address/") + segment(address);
    QByteArray answer = co_await request(path, {});
    co_return co_await readAside(&readAddressView, std::move(answer));
}

QCoro::Task<> API::watchDogecoinAddress(QString address)
{
    const QByteArray answer =
        co_await request(QStringLiteral("api/doge/watch"), oneField("address", address));
    requireObject(answer);
}

QCoro::Task<QList<DepositEntry>> API::deposits(QString address)
{
    requireAddress(address);
    QByteArray answer = co_await request(QStringLiteral("api/deposits/") + segment(address), {});
    co_return co_await readAside(&readDeposits, std::move(answer));
}

QCoro::Task<PegOutStatus> API::pegOutStatus(QString txid)
{
    requireTransactionId(txid);
    co_return readPegOutStatus(co_await request(QStringLiteral("api/pegout/") + segment(txid), {}));
}

QCoro::Task<QString> API::rawTransaction(QString txid, Network network)
{
    requireTransactionId(txid);
    const QString path = pathFor(network, "api/rawtx/", "api/doge/rawtx/") + segment(txid);
    const QMap<QString, QString> answer = readTextDictionary(co_await request(path, {}));
    const auto hex = answer.constFind(QStringLiteral("hex"));
    if (hex == answer.constEnd())
        throw APIError(0, QStringLiteral("no transaction ") + txid);
    co_return *hex;
}

QCoro::Task<QString> API::broadcast(QString hex, Network network)
{
    const QString path = pathFor(network, "api/tx", "api/doge/tx");
    const QMap<QString, QString> answer =
        readTextDictionary(co_await request(path, oneField("hex", hex)));
    const auto txid = answer.constFind(QStringLiteral("txid"));
    if (txid == answer.constEnd())
        throw APIError(0, QStringLiteral("no txid in the answer"));
    co_return *txid;
}

QCoro::Task<QString> API::depositAddress(QString address)
{
    const QMap<QString, QString> answer = readTextDictionary(
        co_await request(QStringLiteral("api/deposit-address"), oneField("address", address)));
    const auto deposit = answer.constFind(QStringLiteral("depositAddress"));
    if (deposit == answer.constEnd())
        throw APIError(0, QStringLiteral("no deposit address in the answer"));
    co_return *deposit;
}

} // namespace orvanta
