// The bridge server's records, read from its JSON answers, and the two networks.
//
// Every record is a plain value made only by reading a bridge answer. Amounts are decimal DOGE
// texts exactly as the bridge sent them; DecimalDoge.h turns them into koinu and display text.
// Every text in these records comes from the server: views show it as plain text, never as rich
// text or markup.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace orvanta {

// A bridge answer that does not read as the record it should be. The message names the first
// fault found (for example "history[1].confirmations is missing").
class BridgeReadError : public std::runtime_error {
public:
    explicit BridgeReadError(const QString &message);
    QString message() const;
};

enum class Network { orvanta, dogecoin };

inline constexpr std::array<Network, 2> allNetworks{Network::orvanta, Network::dogecoin};

// "orvanta" or "dogecoin"; also the network's identity.
QString networkRawValue(Network network);
QString networkId(Network network);
// Exactly the two raw values, case-sensitive; anything else gives none.
std::optional<Network> networkFromRawValue(const QString &text);

struct Signers {
    qint64 required = 0;
    QList<QString> publicKeys;
};

struct BridgeInfo {
    struct ConfirmationTier {
        QString upTo;
        qint64 confirmations = 0;
    };

    QString dogecoinNetwork;
    QString orvantaNetwork;
    QString pegAddress;
    QString reserveAddress;
    Signers signers;
    qint64 depositConfirmations = 0;
    QString vmFee;
    QString dogeFee;
    QString minDeposit;
    QString minPegOut;
    QString maxDeposit;
    QString maxCirculating;
    std::optional<bool> dogeWallet;
    std::optional<QList<ConfirmationTier>> confirmationTiers;

    // Dogecoin confirmations a deposit of this many koinu needs: the first tier, in the bridge's
    // order, whose bound is at least the amount; else depositConfirmations.
    qint64 confirmationsNeeded(std::uint64_t koinu) const;
    // The tiers as one sentence, for example "6 confirmations for up to 1,000 DOGE, 20 for up to
    // 10,000 DOGE, and 40 for anything larger".
    QString confirmationSummary() const;
};

struct BridgeStatus {
    struct Sync {
        qint64 headers = 0;
        double progress = 0;
        bool syncing = false;
    };
    struct Audit {
        QString locked;
        QString circulating;
        bool solvent = false;
    };
    struct Pause {
        QString reason;
    };

    qint64 orvantaHeight = 0;
    qint64 dogecoinHeight = 0;
    std::optional<Sync> dogecoinSync;
    std::optional<Audit> audit;
    std::optional<Pause> paused;
    std::optional<qint64> dogecoinBlockTime;
};

struct Utxo {
    QString txid;
    qint64 vout = 0;
    QString value;
    QString script;
    qint64 confirmations = 0;
};

struct HistoryEntry {
    QString txid;
    QString net;
    qint64 confirmations = 0;
    std::optional<qint64> time;

    QString id() const { return txid; }
};

struct AddressView {
    QString address;
    QString confirmed;
    QString pending;
    QList<Utxo> utxos;
    QList<HistoryEntry> history;
};

struct DepositEntry {
    QString txid;
    qint64 vout = 0;
    QString amount;
    qint64 confirmations = 0;
    qint64 required = 0;
    QString status;
    std::optional<QString> reason;
    std::optional<QString> credited;
    std::optional<QString> creditTxid;

    // txid, ":", vout in decimal.
    QString id() const;
};

struct PegOutStatus {
    QString status;
    std::optional<QString> pays;
    std::optional<QString> paymentTxid;
    std::optional<qint64> paymentConfirmations;
};

// Readers of answer bodies. Each parses the body as JSON and reads it strictly: required fields
// present and not null, optional fields missing or null, every value of its exact JSON type (an
// integer field takes only a JSON integer within 64 bits), unknown keys ignored. The first fault
// throws BridgeReadError; nothing is repaired and no partial record results.
BridgeInfo readBridgeInfo(const QByteArray &body);
BridgeStatus readBridgeStatus(const QByteArray &body);
AddressView readAddressView(const QByteArray &body);
QList<DepositEntry> readDeposits(const QByteArray &body);
PegOutStatus readPegOutStatus(const QByteArray &body);
// A JSON object whose every value is text.
QMap<QString, QString> readTextDictionary(const QByteArray &body);
// Any JSON object; its values are not looked at.
void readAnyDictionary(const QByteArray &body);

} // namespace orvanta
