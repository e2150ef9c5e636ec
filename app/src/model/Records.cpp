#include "model/Records.h"

#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace orvanta {

namespace {

using nlohmann::json;

const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

// Thrown inside a reader for the first fault; the caller turns it into "unreadable".
struct Unreadable {};

const json &required(const json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw Unreadable{};
    return *it;
}

// A present, non-null optional field; null counts as absent.
const json *optional(const json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString text(const json &value)
{
    if (!value.is_string())
        throw Unreadable{};
    return QString::fromStdString(value.get_ref<const std::string &>());
}

std::uint64_t unsignedInteger(const json &value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    throw Unreadable{};
}

qint64 signedInteger(const json &value)
{
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()))
        return static_cast<qint64>(value.get<std::uint64_t>());
    throw Unreadable{};
}

double number(const json &value)
{
    if (!value.is_number())
        throw Unreadable{};
    const double seconds = value.get<double>();
    if (!std::isfinite(seconds))
        throw Unreadable{};
    return seconds;
}

json textJson(const QString &s)
{
    return s.toStdString();
}

Outgoing readOutgoing(const json &object)
{
    if (!object.is_object())
        throw Unreadable{};
    Outgoing o;
    o.txid = text(required(object, "txid"));
    const std::optional<Network> network = networkFromRawValue(text(required(object, "network")));
    const std::optional<PaymentKind> kind = outgoingKindOfWord(text(required(object, "kind")));
    if (!network || !kind)
        throw Unreadable{};
    o.network = *network;
    o.kind = *kind;
    o.to = text(required(object, "to"));
    o.amount = unsignedInteger(required(object, "amount"));
    o.change = unsignedInteger(required(object, "change"));
    const json &spent = required(object, "spent");
    if (!spent.is_array())
        throw Unreadable{};
    for (const json &outpoint : spent)
        o.spent.append(text(outpoint));
    o.time = number(required(object, "time"));
    return o;
}

Withdrawal readWithdrawal(const json &object)
{
    if (!object.is_object())
        throw Unreadable{};
    Withdrawal w;
    w.txid = text(required(object, "txid"));
    w.to = text(required(object, "to"));
    w.amount = text(required(object, "amount"));
    w.time = number(required(object, "time"));
    w.status = text(required(object, "status"));
    if (const json *pays = optional(object, "pays"))
        w.pays = text(*pays);
    if (const json *paymentTxid = optional(object, "paymentTxid"))
        w.paymentTxid = text(*paymentTxid);
    if (const json *confirmations = optional(object, "paymentConfirmations"))
        w.paymentConfirmations = signedInteger(*confirmations);
    return w;
}

template <typename Record, typename Read>
std::optional<QList<Record>> readList(QByteArrayView bytes, Read read)
{
    if (bytes.size() > kMaxListBytes)
        return std::nullopt;
    const json list = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (list.is_discarded() || !list.is_array())
        return std::nullopt;
    QList<Record> records;
    records.reserve(std::min(qsizetype(list.size()), kMaxListRecords));
    try {
        for (const json &object : list) {
            if (records.size() == kMaxListRecords)
                break;
            records.append(read(object));
        }
    } catch (const Unreadable &) {
        return std::nullopt;
    }
    return records;
}

} // namespace

double referenceSeconds(const QDateTime &time)
{
    return double(referenceDate().msecsTo(time)) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12)
        return {};
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

double referenceSecondsNow()
{
    return double(QDateTime::currentMSecsSinceEpoch() - referenceDate().toMSecsSinceEpoch()) /
           1000.0;
}

QString PendingPayment::title() const
{
    switch (kind) {
    case Kind::send:
        return network == Network::dogecoin ? QStringLiteral("Send on Dogecoin")
                                            : QStringLiteral("Send on Orvanta");
    case Kind::moveIn: return QStringLiteral("Move to Orvanta");
    case Kind::withdraw: return QStringLiteral("Withdraw to Dogecoin");
    }
    return {};
}

QString outgoingKindWord(PaymentKind kind)
{
    switch (kind) {
    case PaymentKind::send: return QStringLiteral("send");
    case PaymentKind::moveIn: return QStringLiteral("move");
    case PaymentKind::withdraw: return QStringLiteral("withdraw");
    }
    return {};
}

std::optional<PaymentKind> outgoingKindOfWord(QStringView word)
{
    for (const PaymentKind kind : {PaymentKind::send, PaymentKind::moveIn, PaymentKind::withdraw}) {
        if (word == outgoingKindWord(kind))
            return kind;
    }
    return std::nullopt;
}

QString PendingPayment::qmlKind() const
{
    switch (kind) {
    case Kind::send: return QStringLiteral("send");
    case Kind::moveIn: return QStringLiteral("moveIn");
    case Kind::withdraw: return QStringLiteral("withdraw");
    }
    return {};
}

QVariantMap PendingPayment::qmlRawTxs() const
{
    QVariantMap map;
    for (auto it = rawTxs.constBegin(); it != rawTxs.constEnd(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QByteArray encodeOutgoingList(const QList<Outgoing> &list)
{
    json array = json::array();
    for (const Outgoing &o : list) {
        json spent = json::array();
        for (const QString &outpoint : o.spent)
            spent.push_back(textJson(outpoint));
        array.push_back({{"txid", textJson(o.txid)},
                         {"network", textJson(networkRawValue(o.network))},
                         {"kind", textJson(outgoingKindWord(o.kind))},
                         {"to", textJson(o.to)},
                         {"amount", o.amount},
                         {"change", o.change},
                         {"spent", std::move(spent)},
                         {"time", o.time}});
    }
    return QByteArray::fromStdString(array.dump(-1, ' ', false, json::error_handler_t::replace));
}

QByteArray encodeWithdrawalList(const QList<Withdrawal> &list)
{
    json array = json::array();
    for (const Withdrawal &w : list) {
        json object = {{"txid", textJson(w.txid)},
                       {"to", textJson(w.to)},
                       {"amount", textJson(w.amount)},
                       {"time", w.time},
                       {"status", textJson(w.status)}};
        if (w.pays)
            object["pays"] = textJson(*w.pays);
        if (w.paymentTxid)
            object["paymentTxid"] = textJson(*w.paymentTxid);
        if (w.paymentConfirmations)
            object["paymentConfirmations"] = *w.paymentConfirmations;
        array.push_back(std::move(object));
    }
    return QByteArray::fromStdString(array.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::optional<QList<Outgoing>> decodeOutgoingList(QByteArrayView bytes)
{
    return readList<Outgoing>(bytes, readOutgoing);
}

std::optional<QList<Withdrawal>> decodeWithdrawalList(QByteArrayView bytes)
{
    return readList<Withdrawal>(bytes, readWithdrawal);
}

} // namespace orvanta
