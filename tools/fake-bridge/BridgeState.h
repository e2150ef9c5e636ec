// A small stateful bridge for the application's tests, served by a FakeBridge: the records of
// each endpoint are fields that the test sets and changes, and the bridge answers from them.
// Broadcasts are recorded and answered with the transaction's own id unless the test says
// otherwise; "api/events" opens an event stream that the test feeds with
// FakeBridge::sendToStreams. An override stands in front of the state for one endpoint (an error,
// a held request, a malformed answer) until it is removed.
//
// Paths are relative to the bridge's base ("api/status", "api/address/D..."). Records are kept as
// JSON, so that a test can also serve what no honest bridge would.
#pragma once

#include "FakeBridge.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class BridgeState {
public:
    struct Broadcast {
        QString network; // "orvanta" or "dogecoin"
        QString hex;
    };

    // Serves `bridge` from this state from now on; `bridge` must outlive it.
    explicit BridgeState(FakeBridge &bridge);
    ~BridgeState();
    BridgeState(const BridgeState &) = delete;
    BridgeState &operator=(const BridgeState &) = delete;

    QJsonObject info;
    QJsonObject status;
    // Address views by address; an address without one is answered with 404.
    QHash<QString, QJsonObject> orvantaViews;
    QHash<QString, QJsonObject> dogecoinViews;
    // Views that a watch request ("api/doge/watch") makes visible on Dogecoin.
    QHash<QString, QJsonObject> watchable;
    QHash<QString, QJsonArray> deposits;
    // Peg-out statuses by withdrawal txid.
    QHash<QString, QJsonObject> pegOuts;
    // Raw transactions by txid.
    QHash<QString, QString> orvantaRawTxs;
    QHash<QString, QString> dogecoinRawTxs;
    // The deposit address the bridge gives for a wallet address.
    QHash<QString, QString> depositAddresses;

    QList<Broadcast> broadcasts;
    // How a broadcast is answered; by default 200 with {"txid": its own id}.
    std::function<FakeBridge::Answer(const Broadcast &)> broadcastAnswer;

    // The answer to every request for `path` with `method` until removed.
    void override(const QByteArray &method, const QByteArray &path, FakeBridge::Answer answer);
    void removeOverride(const QByteArray &method, const QByteArray &path);
    // Forgets every record, override, broadcast and request seen.
    void reset();
    // How many requests for `path` (or any path under it, when it ends with "/") have arrived.
    int count(const QByteArray &method, const QByteArray &path) const;

    // The id of a raw transaction: its double SHA-256, byte-reversed, in hexadecimal.
    static QString transactionId(const QString &hex);

private:
    std::optional<FakeBridge::Answer> answer(const FakeBridge::Request &request);

    FakeBridge &bridge_;
    QHash<QByteArray, FakeBridge::Answer> overrides_;
    QList<std::pair<QByteArray, QByteArray>> seen_;
};
