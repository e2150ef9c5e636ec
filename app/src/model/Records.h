// The model's own records: a payment in flight (Outgoing), a withdrawal (Withdrawal), the payment
// under review (PendingPayment) and the backup prompt (BackupPrompt), with the stored JSON forms of
// the two lists that the settings keep.
//
// Plain values, also Qt gadgets so that QML reads them directly. QML numbers are doubles, so koinu
// counts read there as their exact decimal text, and an absent optional field reads as undefined.
//
// Stored form of a list: a JSON array of objects whose keys are the field names. Integers are
// JSON integers, except a withdrawal's amount, stored as a decimal text of its koinu; a time is a
// JSON number, seconds since 2001-01-01 00:00:00 UTC with its fraction; a status or kind is its
// word; an absent optional field has no key. A reader looks keys up by name and ignores unknown
// ones; a missing or mistyped required field, or anything that is not such an array, makes the
// whole list unreadable. A withdrawal's amount text that is not a whole number of koinu reads as 0,
// and a status word of no known state is kept as it is.
#pragma once

#include "bridge/BridgeRecords.h"
#include "common/SecureBytes.h"
#include "core/CoreClient.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace orvanta {

// Seconds since 2001-01-01 00:00:00 UTC: the time of the stored records.
double referenceSeconds(const QDateTime &time);
QDateTime dateFromReferenceSeconds(double seconds);
double referenceSecondsNow();

// What a payment does: a send on either network, a move of Dogecoin onto Orvanta, or a withdrawal
// from Orvanta to Dogecoin.
enum class PaymentKind { send, moveIn, withdraw };

// The word for a kind in an Outgoing record, stored and shown: "send", "move" or "withdraw"; and
// the kind of such a word (none for any other).
QString outgoingKindWord(PaymentKind kind);
std::optional<PaymentKind> outgoingKindOfWord(QStringView word);

// A payment broadcast by this wallet and not yet seen confirmed (AppModel::Outgoing).
struct Outgoing {
    Q_GADGET
    Q_PROPERTY(QString txid MEMBER txid)
    Q_PROPERTY(QString network READ qmlNetwork)
    Q_PROPERTY(QString kind READ qmlKind)
    Q_PROPERTY(QString to MEMBER to)
    Q_PROPERTY(QString amount READ qmlAmount)
    Q_PROPERTY(QString change READ qmlChange)
    Q_PROPERTY(QStringList spent MEMBER spent)
    Q_PROPERTY(double time MEMBER time)
    Q_PROPERTY(QDateTime date READ date)

public:
    QString txid; // 64 hexadecimal characters
    Network network = Network::dogecoin;
    PaymentKind kind = PaymentKind::send;
    QString to;               // the payout address of a withdrawal, else the destination
    std::uint64_t amount = 0; // koinu paid
    std::uint64_t change = 0; // koinu paid back to the wallet's own address
    QStringList spent;        // "txid:vout" of each spent output
    double time = 0;          // when recorded, in reference seconds

    QString qmlNetwork() const { return networkRawValue(network); }
    QString qmlKind() const { return outgoingKindWord(kind); }
    QString qmlAmount() const { return QString::number(amount); }
    QString qmlChange() const { return QString::number(change); }
    QDateTime date() const { return dateFromReferenceSeconds(time); }

    bool operator==(const Outgoing &) const = default;
};

// A withdrawal from Orvanta to Dogecoin sent by this wallet (AppModel::Withdrawal).
struct Withdrawal {
    Q_GADGET
    Q_PROPERTY(QString txid MEMBER txid)
    Q_PROPERTY(QString to MEMBER to)
    Q_PROPERTY(QString amount READ qmlAmount)
    Q_PROPERTY(double time MEMBER time)
    Q_PROPERTY(QDateTime date READ date)
    Q_PROPERTY(QString status READ qmlStatus)
    Q_PROPERTY(QVariant pays READ qmlPays)
    Q_PROPERTY(QVariant paymentTxid READ qmlPaymentTxid)
    Q_PROPERTY(QVariant paymentConfirmations READ qmlPaymentConfirmations)

public:
    QString txid;             // the Orvanta transaction that asked for the withdrawal
    QString to;               // the Dogecoin payout address
    std::uint64_t amount = 0; // koinu withdrawn
    double time = 0;
    PayoutStatus status; // sending, then the bridge's status
    std::optional<QString> pays;
    std::optional<QString> paymentTxid;
    std::optional<qint64> paymentConfirmations;

    QString qmlAmount() const { return QString::number(amount); }
    QString qmlStatus() const { return status.word(); }
    QDateTime date() const { return dateFromReferenceSeconds(time); }
    QVariant qmlPays() const { return optionalVariant(pays); }
    QVariant qmlPaymentTxid() const { return optionalVariant(paymentTxid); }
    QVariant qmlPaymentConfirmations() const { return optionalVariant(paymentConfirmations); }

    bool operator==(const Withdrawal &) const = default;
};

// A prepared payment awaiting review. Immutable once built; a new preparation has a new id.
struct PendingPayment {
    Q_GADGET
    Q_PROPERTY(QString id READ qmlId)
    Q_PROPERTY(QString kind READ qmlKind)
    Q_PROPERTY(QString network READ qmlNetwork)
    Q_PROPERTY(QString to MEMBER to)
    Q_PROPERTY(QString koinu READ qmlKoinu)
    Q_PROPERTY(QVariant data READ qmlData)
    Q_PROPERTY(QVariant withdrawalTo READ qmlWithdrawalTo)
    Q_PROPERTY(QList<orvanta::Utxo> utxos READ qmlUtxos)
    Q_PROPERTY(QVariantMap rawTxs READ qmlRawTxs)
    Q_PROPERTY(orvanta::PaymentPlan plan READ qmlPlan)
    Q_PROPERTY(QString title READ title)

public:
    using Kind = PaymentKind;

    QUuid id;
    Kind kind = Kind::send;
    Network network = Network::dogecoin;
    QString to;                          // the address of the payment output
    std::uint64_t koinu = 0;             // the amount paid to `to`
    std::optional<QString> data;         // hex of the peg-out payload (withdrawals)
    std::optional<QString> withdrawalTo; // the Dogecoin payout address (withdrawals)
    QList<Utxo> utxos;                   // offered to the planner, in the view's order
    QMap<QString, QString> rawTxs;       // txid to raw transaction hex
    PaymentPlan plan;

    // The review's heading: "Send on Dogecoin", "Send on Orvanta", "Move to Orvanta" or
    // "Withdraw to Dogecoin".
    QString title() const;

    QString qmlId() const { return id.toString(QUuid::WithoutBraces); }
    QString qmlKind() const; // "send", "moveIn" or "withdraw"
    QString qmlNetwork() const { return networkRawValue(network); }
    QString qmlKoinu() const { return QString::number(koinu); }
    QVariant qmlData() const { return optionalVariant(data); }
    QVariant qmlWithdrawalTo() const { return optionalVariant(withdrawalTo); }
    QList<Utxo> qmlUtxos() const { return utxos; }
    QVariantMap qmlRawTxs() const;
    PaymentPlan qmlPlan() const { return plan; }
};

// What the backup sheet shows once: the key in WIF form. The text is kept in wiping storage; QML
// gets a copy only when it reads `wif`.
struct BackupPrompt {
    Q_GADGET
    Q_PROPERTY(QString id READ qmlId)
    Q_PROPERTY(QString wif READ qmlWif)

public:
    QUuid id;
    SecureString wif;

    QString qmlId() const { return id.toString(QUuid::WithoutBraces); }
    QString qmlWif() const { return QString::fromUtf8(wif.data(), qsizetype(wif.size())); }
};

// At most this many records of a list are stored, the newest first.
inline constexpr qsizetype kMaxListRecords = 50;
// A stored list is read only up to this size, far above what kMaxListRecords records take.
inline constexpr qsizetype kMaxListBytes = 4 * 1024 * 1024;

// The stored forms of the two lists (all the records given; the caller keeps to the limit).
QByteArray encodeOutgoingList(const QList<Outgoing> &list);
QByteArray encodeWithdrawalList(const QList<Withdrawal> &list);
// The first (newest) kMaxListRecords records of a stored list, as a save would keep them; what
// follows them is not read. None when the bytes are more than kMaxListBytes or not a readable
// list.
std::optional<QList<Outgoing>> decodeOutgoingList(QByteArrayView bytes);
std::optional<QList<Withdrawal>> decodeWithdrawalList(QByteArrayView bytes);

} // namespace orvanta

Q_DECLARE_METATYPE(orvanta::Outgoing)
Q_DECLARE_METATYPE(orvanta::Withdrawal)
Q_DECLARE_METATYPE(orvanta::PendingPayment)
Q_DECLARE_METATYPE(orvanta::BackupPrompt)
