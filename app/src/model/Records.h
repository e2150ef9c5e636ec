// The model's own records: a payment in flight (Outgoing), a withdrawal (Withdrawal), the payment
// under review (PendingPayment) and the backup prompt (BackupPrompt), with the stored JSON forms of
// the two lists that the settings keep.
//
// Plain values, also Qt gadgets so that QML reads them directly. QML numbers are doubles, so koinu
// counts read there as their exact decimal text, and an absent optional field reads as undefined.
// A network reads there as its kind (Kinds.h); a withdrawal's status as its word and, beside it,
// as its state's kind (`state`).
//
// Stored form of a list: a JSON array of objects whose keys are the field names. Integers are
// JSON integers, except a withdrawal's amount, stored as a decimal text of its koinu; a time is a
// JSON number, seconds since 2001-01-01 00:00:00 UTC with its fraction; a status or kind is its
// word; an absent optional field has no key. A reader looks keys up by name and ignores unknown
// ones, and a status word of no known state is kept as it is.
//
// An element of the array that does not read as a record of this version (a network or kind word
// it does not know, a withdrawal's amount that is not a whole number of koinu, a required field
// missing or of another type) is kept as it was stored, byte for byte, in its place: it is never
// shown or used, and it is written back where it stood, so that no save loses it. Only a stored
// value that is not such an array at all does not read.
#pragma once

#include "bridge/BridgeRecords.h"
#include "common/SecureBytes.h"
#include "core/CoreClient.h"
#include "model/Kinds.h"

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
    Q_PROPERTY(int network READ qmlNetwork)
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

    int qmlNetwork() const { return int(kinds::kindOf(network)); }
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
    Q_PROPERTY(int state READ qmlState)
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
    int qmlState() const { return int(kinds::kindOf(status.state())); }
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
    Q_PROPERTY(int network READ qmlNetwork)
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
    int qmlNetwork() const { return int(kinds::kindOf(network)); }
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

// An element of a stored list that this version does not read, kept as it was stored.
struct KeptElement {
    qsizetype place = 0; // its index in the stored list
    QByteArray json;     // its JSON text, byte for byte

    bool operator==(const KeptElement &) const = default;
};

// A stored list as this version holds it: the records it reads and the elements it keeps unread,
// each in stored order. An element's place is its index in the whole list; the records fill the
// places between the kept elements.
template <typename Record>
struct StoredRecords {
    QList<Record> records;
    QList<KeptElement> kept; // by place, rising

    qsizetype size() const { return records.size() + kept.size(); }
    bool operator==(const StoredRecords &) const = default;

    // Calls onRecord(record) or onKept(json) for each element in list order. A kept element whose
    // place lies past the end comes after the last record.
    template <typename OnRecord, typename OnKept>
    void forEach(OnRecord onRecord, OnKept onKept) const
    {
        qsizetype r = 0;
        qsizetype k = 0;
        for (qsizetype place = 0; place < size(); ++place) {
            if (k < kept.size() && (kept.at(k).place <= place || r == records.size()))
                onKept(kept.at(k++).json);
            else
                onRecord(records.at(r++));
        }
    }
};

// The stored forms of the two lists: all the elements given, the records and the kept elements
// each in their places (the caller keeps to the limit).
QByteArray writeOutgoingList(const StoredRecords<Outgoing> &list);
QByteArray writeWithdrawalList(const StoredRecords<Withdrawal> &list);
// The first (newest) kMaxListRecords elements of a stored list, as a save would keep them; what
// follows them is not read. None when the bytes are more than kMaxListBytes or not a JSON array.
std::optional<StoredRecords<Outgoing>> readOutgoingList(QByteArrayView bytes);
std::optional<StoredRecords<Withdrawal>> readWithdrawalList(QByteArrayView bytes);

// A list of records alone, stored: writeOutgoingList and writeWithdrawalList with nothing kept.
QByteArray encodeOutgoingList(const QList<Outgoing> &list);
QByteArray encodeWithdrawalList(const QList<Withdrawal> &list);
// The records that this version reads of a stored list (readOutgoingList and readWithdrawalList
// without the elements kept unread).
std::optional<QList<Outgoing>> decodeOutgoingList(QByteArrayView bytes);
std::optional<QList<Withdrawal>> decodeWithdrawalList(QByteArrayView bytes);

} // namespace orvanta

Q_DECLARE_METATYPE(orvanta::Outgoing)
Q_DECLARE_METATYPE(orvanta::Withdrawal)
Q_DECLARE_METATYPE(orvanta::PendingPayment)
Q_DECLARE_METATYPE(orvanta::BackupPrompt)
