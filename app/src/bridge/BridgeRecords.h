// The bridge server's records, read from its JSON answers, and the two networks. The unspent
// outputs and signers it reads are values of their own (chain/ChainRecords.h).
//
// Every record is a plain value made only by reading a bridge answer. Amounts are decimal DOGE
// texts exactly as the bridge sent them; DecimalDoge.h turns them into koinu and display text.
// Every text in these records comes from the server: views show it as plain text, never as rich
// text or markup.
//
// The records are also Qt gadgets, so that QML reads them directly (`view.history[0].txid`). An
// optional field reads in QML as its value, or as undefined when absent.
#pragma once

#include "chain/ChainRecords.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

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

// The states of a deposit that the wallet tells apart: "credited", "crediting", "held",
// "refunded", "waiting_for_capacity"; `other` is any other word of the bridge's (for one, while
// the deposit's confirmations are still counted), and the empty word of a record made without one.
enum class DepositState { other, credited, crediting, held, refunded, waitingForCapacity };

// The states of a withdrawal's payout: "sending", the wallet's own word while the bridge has not
// reported on it yet, then the bridge's "pending", "paid" or "unknown"; `other` as above.
enum class PayoutState { other, sending, pending, paid, unknown };

// A status of the bridge's records, read once from its word where the word is read (a bridge
// answer, a stored list): the state that the wallet tells apart, and, for `other`, the word itself
// as it came, so that an unknown word is compared, kept and stored exactly as the bridge wrote it.
// Words are case-sensitive. Instantiated for the two states above.
template <typename State>
class StatusWord {
public:
    StatusWord() = default;
    // The status of a state's own word (for `other`, of the empty word).
    StatusWord(State state) : state_(state) {}

    static StatusWord fromWord(const QString &word);

    State state() const { return state_; }
    // The word as it is stored and as QML reads it: the state's own, or the unknown word kept.
    QString word() const;

    bool operator==(State state) const { return state_ == state; }
    bool operator==(const StatusWord &) const = default;

private:
    State state_ = State::other;
    QString other_; // the word of `other`
};

extern template class StatusWord<DepositState>;
extern template class StatusWord<PayoutState>;

using DepositStatus = StatusWord<DepositState>;
using PayoutStatus = StatusWord<PayoutState>;

// BridgeInfo::ConfirmationTier. (The gadgets stand at namespace level, where moc can see them.)
struct BridgeConfirmationTier {
    Q_GADGET
    Q_PROPERTY(QString upTo MEMBER upTo)
    Q_PROPERTY(qint64 confirmations MEMBER confirmations)

public:
    QString upTo;
    qint64 confirmations = 0;
};

struct BridgeInfo {
    Q_GADGET
    Q_PROPERTY(QString dogecoinNetwork MEMBER dogecoinNetwork)
    Q_PROPERTY(QString orvantaNetwork MEMBER orvantaNetwork)
    Q_PROPERTY(QString pegAddress MEMBER pegAddress)
    Q_PROPERTY(QString reserveAddress MEMBER reserveAddress)
    Q_PROPERTY(orvanta::Signers signers READ qmlSigners)
    Q_PROPERTY(qint64 depositConfirmations MEMBER depositConfirmations)
    Q_PROPERTY(QString vmFee MEMBER vmFee)
    Q_PROPERTY(QString dogeFee MEMBER dogeFee)
    Q_PROPERTY(QString minDeposit MEMBER minDeposit)
    Q_PROPERTY(QString minPegOut MEMBER minPegOut)
    Q_PROPERTY(QString maxDeposit MEMBER maxDeposit)
    Q_PROPERTY(QString maxCirculating MEMBER maxCirculating)
    Q_PROPERTY(QVariant dogeWallet READ qmlDogeWallet)
    Q_PROPERTY(QVariant confirmationTiers READ qmlConfirmationTiers)

public:
    using ConfirmationTier = BridgeConfirmationTier;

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
    Q_INVOKABLE QString confirmationSummary() const;

    Signers qmlSigners() const { return signers; }
    QVariant qmlDogeWallet() const;
    QVariant qmlConfirmationTiers() const; // a list of ConfirmationTier
};

// BridgeStatus::Sync, BridgeStatus::Audit and BridgeStatus::Pause.
struct BridgeSync {
    Q_GADGET
    Q_PROPERTY(qint64 headers MEMBER headers)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(bool syncing MEMBER syncing)

public:
    qint64 headers = 0;
    double progress = 0;
    bool syncing = false;
};

struct BridgeAudit {
    Q_GADGET
    Q_PROPERTY(QString locked MEMBER locked)
    Q_PROPERTY(QString circulating MEMBER circulating)
    Q_PROPERTY(bool solvent MEMBER solvent)

public:
    QString locked;
    QString circulating;
    bool solvent = false;
};

struct BridgePause {
    Q_GADGET
    Q_PROPERTY(QString reason MEMBER reason)

public:
    QString reason;
};

struct BridgeStatus {
    Q_GADGET
    Q_PROPERTY(qint64 orvantaHeight MEMBER orvantaHeight)
    Q_PROPERTY(qint64 dogecoinHeight MEMBER dogecoinHeight)
    Q_PROPERTY(QVariant dogecoinSync READ qmlDogecoinSync)
    Q_PROPERTY(QVariant audit READ qmlAudit)
    Q_PROPERTY(QVariant paused READ qmlPaused)
    Q_PROPERTY(QVariant dogecoinBlockTime READ qmlDogecoinBlockTime)

public:
    using Sync = BridgeSync;
    using Audit = BridgeAudit;
    using Pause = BridgePause;

    qint64 orvantaHeight = 0;
    qint64 dogecoinHeight = 0;
    std::optional<Sync> dogecoinSync;
    std::optional<Audit> audit;
    std::optional<Pause> paused;
    std::optional<qint64> dogecoinBlockTime;

    QVariant qmlDogecoinSync() const;
    QVariant qmlAudit() const;
    QVariant qmlPaused() const;
    QVariant qmlDogecoinBlockTime() const;
};

struct HistoryEntry {
    Q_GADGET
    Q_PROPERTY(QString txid MEMBER txid)
    Q_PROPERTY(QString net MEMBER net)
    Q_PROPERTY(qint64 confirmations MEMBER confirmations)
    Q_PROPERTY(QVariant time READ qmlTime)

public:
    QString txid;
    QString net;
    qint64 confirmations = 0;
    std::optional<qint64> time;

    Q_INVOKABLE QString id() const { return txid; }
    QVariant qmlTime() const;

    bool operator==(const HistoryEntry &) const = default;
};

struct AddressView {
    Q_GADGET
    Q_PROPERTY(QString address MEMBER address)
    Q_PROPERTY(QString confirmed MEMBER confirmed)
    Q_PROPERTY(QString pending MEMBER pending)
    Q_PROPERTY(QList<orvanta::Utxo> utxos READ qmlUtxos)
    Q_PROPERTY(QList<orvanta::HistoryEntry> history READ qmlHistory)

public:
    QString address;
    QString confirmed;
    QString pending;
    QList<Utxo> utxos;
    QList<HistoryEntry> history;

    QList<Utxo> qmlUtxos() const { return utxos; }
    QList<HistoryEntry> qmlHistory() const { return history; }
};

struct DepositEntry {
    Q_GADGET
    Q_PROPERTY(QString txid MEMBER txid)
    Q_PROPERTY(qint64 vout MEMBER vout)
    Q_PROPERTY(QString amount MEMBER amount)
    Q_PROPERTY(qint64 confirmations MEMBER confirmations)
    Q_PROPERTY(qint64 required MEMBER required)
    Q_PROPERTY(QString status READ qmlStatus)
    Q_PROPERTY(QVariant reason READ qmlReason)
    Q_PROPERTY(QVariant credited READ qmlCredited)
    Q_PROPERTY(QVariant creditTxid READ qmlCreditTxid)

public:
    QString txid;
    qint64 vout = 0;
    QString amount;
    qint64 confirmations = 0;
    qint64 required = 0;
    DepositStatus status;
    std::optional<QString> reason;
    std::optional<QString> credited;
    std::optional<QString> creditTxid;

    // txid, ":", vout in decimal.
    Q_INVOKABLE QString id() const;

    QString qmlStatus() const { return status.word(); }
    QVariant qmlReason() const;
    QVariant qmlCredited() const;
    QVariant qmlCreditTxid() const;

    bool operator==(const DepositEntry &) const = default;
};

struct PegOutStatus {
    Q_GADGET
    Q_PROPERTY(QString status READ qmlStatus)
    Q_PROPERTY(QVariant pays READ qmlPays)
    Q_PROPERTY(QVariant paymentTxid READ qmlPaymentTxid)
    Q_PROPERTY(QVariant paymentConfirmations READ qmlPaymentConfirmations)

public:
    PayoutStatus status;
    std::optional<QString> pays;
    std::optional<QString> paymentTxid;
    std::optional<qint64> paymentConfirmations;

    QString qmlStatus() const { return status.word(); }
    QVariant qmlPays() const;
    QVariant qmlPaymentTxid() const;
    QVariant qmlPaymentConfirmations() const;
};

// An optional value as QML reads it: the value, or an invalid QVariant (undefined) when absent.
template <typename T>
QVariant optionalVariant(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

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
// Checks that the body is a JSON object (of any values) and gives nothing back: for an answer
// whose content is not used.
void requireObject(const QByteArray &body);

} // namespace orvanta

Q_DECLARE_METATYPE(orvanta::BridgeInfo)
Q_DECLARE_METATYPE(orvanta::BridgeConfirmationTier)
Q_DECLARE_METATYPE(orvanta::BridgeStatus)
Q_DECLARE_METATYPE(orvanta::BridgeSync)
Q_DECLARE_METATYPE(orvanta::BridgeAudit)
Q_DECLARE_METATYPE(orvanta::BridgePause)
Q_DECLARE_METATYPE(orvanta::HistoryEntry)
Q_DECLARE_METATYPE(orvanta::AddressView)
Q_DECLARE_METATYPE(orvanta::DepositEntry)
Q_DECLARE_METATYPE(orvanta::PegOutStatus)
