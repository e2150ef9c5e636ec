/*
 * Answers each request to a FakeBridge from fields that a test fills in. The constructor installs
 * answer() as the bridge's handler, and the destructor removes it. Every request is first logged
 * in seen_ with its leading slash stripped, so that count() can match it later. An override keyed
 * by method and path wins next. Otherwise GET paths are looked up in the JSON maps by the
 * percent-decoded id after their prefix, while POST paths record broadcasts, move watched views
 * into the Dogecoin map or look up deposit addresses. Anything unmatched gets 404, so the bridge's
 * own routes are not consulted while this state serves it.
 */
#include "BridgeState.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>

namespace {

using Answer = FakeBridge::Answer;

// Both overloads serialize without whitespace, and the result is used as an answer body as it
// stands.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray json(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

Answer notFound()
{
    return Answer::json(404, R"({"error":"not found"})");
}

// A missing member, a value that is not a string, or a body that is not a JSON object all give an
// empty string.
QString field(const QByteArray &body, const char *name)
{
    return QJsonDocument::fromJson(body).object().value(QLatin1String(name)).toString();
}

// The id in the last path segment, percent-decoded.
QString idAfter(const QByteArray &path, const QByteArray &prefix)
{
    // With path "api/address/D%41" and prefix "api/address/", this yields "DA". Callers check
    // startsWith first, so the prefix is known to match.
    return QUrl::fromPercentEncoding(path.mid(prefix.size()));
}

} // namespace

BridgeState::BridgeState(FakeBridge &bridge) : bridge_(bridge)
{
    // The lambda captures this, so the handler must be cleared before this object dies; the
    // destructor does that.
    bridge_.setHandler([this](const FakeBridge::Request &request) { return answer(request); });
}

BridgeState::~BridgeState()
{
    // An empty handler makes FakeBridge fall back to its routes, so the bridge still answers after
    // this state is gone.
    bridge_.setHandler({});
}

void BridgeState::override(const QByteArray &method, const QByteArray &path, Answer answer)
{
    // The key joins method and path with one space, the same form that answer() looks up. The path
    // must therefore be given without a leading slash. Inserting again for the same key replaces
    // the earlier answer.
    overrides_.insert(method + ' ' + path, std::move(answer));
}

void BridgeState::removeOverride(const QByteArray &method, const QByteArray &path)
{
    overrides_.remove(method + ' ' + path);
}

void BridgeState::reset()
{
    info = {};
    status = {};
    orvantaViews.clear();
    dogecoinViews.clear();
    watchable.clear();
    deposits.clear();
    pegOuts.clear();
    orvantaRawTxs.clear();
    dogecoinRawTxs.clear();
    depositAddresses.clear();
    broadcasts.clear();
    broadcastAnswer = {};
    // Overrides and the request log are cleared too, so count() starts again from zero.
    overrides_.clear();
    seen_.clear();
}

int BridgeState::count(const QByteArray &method, const QByteArray &path) const
{
    int n = 0;
    // This is an exact match, or a prefix match when the given path ends with '/'. For example,
    // count("GET", "api/rawtx/") counts both "api/rawtx/ab" and "api/rawtx/cd", while
    // "api/rawtx/ab" counts only itself.
    for (const auto &[m, p] : seen_) {
        if (m == method && (p == path || (path.endsWith('/') && p.startsWith(path))))
            ++n;
    }
    return n;
}

QString BridgeState::transactionId(const QString &hex)
{
    // The decoded bytes are hashed, not the hex text.
    const QByteArray once =
        QCryptographicHash::hash(QByteArray::fromHex(hex.toLatin1()), QCryptographicHash::Sha256);
    QByteArray twice = QCryptographicHash::hash(once, QCryptographicHash::Sha256);
    // The digest is reversed before hex encoding, so the first hex pair is the digest's last byte.
    std::reverse(twice.begin(), twice.end());
    return QString::fromLatin1(twice.toHex());
}

std::optional<Answer> BridgeState::answer(const FakeBridge::Request &request)
{
    const QByteArray &method = request.method;
    // One leading slash is stripped, so that map keys, overrides and count() all use paths
    // relative to the base; "/api/info" becomes "api/info".
    const QByteArray path = request.target.startsWith('/') ? request.target.mid(1) : request.target;
    // The request is logged before overrides are checked, so requests answered by an override are
    // counted too.
    seen_.append({method, path});
    // An override is checked before every built-in path, the event stream and the POST handlers
    // included. A POST override therefore also skips recording a broadcast.
    if (const auto it = overrides_.constFind(method + ' ' + path); it != overrides_.constEnd())
        return *it;

    if (method == "GET") {
        if (path == "api/info")
            return Answer::json(200, json(info));
        if (path == "api/status")
            return Answer::json(200, json(status));
        if (path == "api/events")
            return Answer::eventStream();
        // The lambda is generic over the map's value type, so it serves both the object-valued
        // views and the array-valued deposits.
        const auto fromMap = [&](const QByteArray &prefix,
                                 const auto &map) -> std::optional<Answer> {
            if (!path.startsWith(prefix))
                return std::nullopt;
            const auto it = map.constFind(idAfter(path, prefix));
            if (it == map.constEnd())
                return notFound();
            return Answer::json(200, json(*it));
        };
        // A matching prefix with an unknown id returns 404 at once and ends the search; only a
        // prefix that does not match moves on to the next map.
        if (auto a = fromMap("api/doge/address/", dogecoinViews))
            return a;
        if (auto a = fromMap("api/address/", orvantaViews))
            return a;
        if (auto a = fromMap("api/deposits/", deposits))
            return a;
        if (auto a = fromMap("api/pegout/", pegOuts))
            return a;
        const auto rawTx = [&](const QByteArray &prefix,
                               const QHash<QString, QString> &txs) -> std::optional<Answer> {
            if (!path.startsWith(prefix))
                return std::nullopt;
            const auto it = txs.constFind(idAfter(path, prefix));
            if (it == txs.constEnd())
                return notFound();
            return Answer::json(200, json(QJsonObject{{QStringLiteral("hex"), *it}}));
        };
        if (auto a = rawTx("api/doge/rawtx/", dogecoinRawTxs))
            return a;
        if (auto a = rawTx("api/rawtx/", orvantaRawTxs))
            return a;
        return notFound();
    }

    if (method == "POST") {
        if (path == "api/tx" || path == "api/doge/tx") {
            // Each broadcast is recorded before broadcastAnswer is consulted, so a test sees every
            // attempt even when it scripts a failure. The network label comes from the path alone.
            const Broadcast broadcast{path == "api/tx" ? QStringLiteral("orvanta")
                                                       : QStringLiteral("dogecoin"),
                                      field(request.body, "hex")};
            broadcasts.append(broadcast);
            // Without broadcastAnswer, the reply carries the id that transactionId computes from
            // the posted hex.
            if (broadcastAnswer)
                return broadcastAnswer(broadcast);
            return Answer::json(
                200, json(QJsonObject{{QStringLiteral("txid"), transactionId(broadcast.hex)}}));
        }
        if (path == "api/doge/watch") {
            const QString address = field(request.body, "address");
            // take() moves the view out of watchable, so a second watch of the same address leaves
            // the Dogecoin view as it is. The reply is {} in every case, even for an address that
            // is not in watchable.
            if (watchable.contains(address))
                dogecoinViews.insert(address, watchable.take(address));
            return Answer::json(200, "{}");
        }
        if (path == "api/deposit-address") {
            // The wallet address is read from the JSON body; an address with no entry gets 404.
            const auto it = depositAddresses.constFind(field(request.body, "address"));
            if (it == depositAddresses.constEnd())
                return notFound();
            return Answer::json(200, json(QJsonObject{{QStringLiteral("depositAddress"), *it}}));
        }
    }
    // A POST to any other path, and every other method, ends here.
    return notFound();
}
