/*
 * Reads and writes the stored JSON lists of outgoing payments and withdrawals, and converts times
 * to and from seconds since a fixed UTC reference date. readList parses the whole text with
 * nlohmann::json and takes at most kMaxListRecords elements. A per-kind reader throws Unreadable
 * at its first fault, and that element is kept as its raw JSON text with its place. writeList puts
 * records and kept texts back into one array, so rewriting a list keeps the elements that could
 * not be read. The encode and decode pairs wrap these for callers that want only the readable
 * records.
 */
#include "model/Records.h"

#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace orvanta {

namespace {

using nlohmann::json;

const QDateTime &referenceDate()
{
    // A function-local static, built once on first use.
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

// Thrown inside a reader for the first fault; the caller turns it into "unreadable".
struct Unreadable {};

// A missing key throws Unreadable. A key that is present but null is returned, and then fails the
// type check of whichever reader gets it.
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
    // Accepts a non-negative integer of either of nlohmann's integer kinds; a negative number or a
    // float throws.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    throw Unreadable{};
}

qint64 signedInteger(const json &value)
{
    // A signed integer is taken as it is; an unsigned one only up to the qint64 maximum, so 2^63
    // throws.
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

// A withdrawal's amount: a whole number of koinu written in decimal digits, with an optional "+",
// within 64 bits; none for any other text.
std::optional<std::uint64_t> wholeKoinu(const QString &text)
{
    QStringView digits(text);
    // "+42" gives 42. "" and "+" give none, and so do "-1", " 42" and "4.2", because of the digit
    // check below.
    if (digits.startsWith(QLatin1Char('+')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const auto digit = std::uint64_t(c.unicode() - u'0');
        // Stops before value*10+digit could pass 2^64-1. For 18446744073709551615, the last step
        // has value 1844674407370955161 and (largest-5)/10 equals it, so it passes; a final 6
        // would give none.
        if (value > (largest - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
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
    // A word that names no network or kind makes the record unreadable, not a default.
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
    // An amount that does not read exactly is not taken for another: the record is kept unread.
    const std::optional<std::uint64_t> amount = wholeKoinu(text(required(object, "amount")));
    if (!amount)
        throw Unreadable{};
    w.amount = *amount;
    w.time = number(required(object, "time"));
    w.status = PayoutStatus::fromWord(text(required(object, "status")));
    // A missing or null optional field leaves the member empty; a present value of the wrong type
    // throws Unreadable.
    if (const json *pays = optional(object, "pays"))
        w.pays = text(*pays);
    if (const json *paymentTxid = optional(object, "paymentTxid"))
        w.paymentTxid = text(*paymentTxid);
    if (const json *confirmations = optional(object, "paymentConfirmations"))
        w.paymentConfirmations = signedInteger(*confirmations);
    return w;
}

// The JSON texts of the first `limit` elements of `array`, which is one valid JSON array (perhaps
// after a byte order mark), each without the white space around it.
QList<QByteArrayView> elementTexts(QByteArrayView array, qsizetype limit)
{
    QList<QByteArrayView> elements;
    // Scanning starts just after the first '[', so a byte order mark before it is skipped.
    qsizetype i = array.indexOf('[') + 1;
    qsizetype start = -1;
    int depth = 0;
    // Closes the open element at `at`, trimmed. With no element open (for "[]"), nothing is added.
    const auto end = [&](qsizetype at) {
        if (start >= 0)
            elements.append(array.sliced(start, at - start).trimmed());
        start = -1;
    };
    for (; i < array.size() && elements.size() < limit; ++i) {
        const char c = array[i];
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r': continue;
        // A string is skipped whole, so brackets, commas and quotes inside it are not counted. It
        // can open an element but never close one; the loop's ++i steps past its closing quote.
        case '"':
            // Past the string; a backslash escapes the byte after it.
            if (start < 0)
                start = i;
            for (++i; i < array.size() && array[i] != '"'; ++i) {
                if (array[i] == '\\')
                    ++i;
            }
            continue;
        case '[':
        case '{': ++depth; break;
        case ']':
        case '}':
            // A closing bracket at depth 0 closes the outer array: the last element ends here and
            // the scan stops. For `[1, {"a":[2]}, "x"]` the texts are `1`, `{"a":[2]}` and `"x"`.
            if (depth == 0) {
                end(i);
                return elements;
            }
            --depth;
            continue;
        case ',':
            if (depth == 0) {
                end(i);
                continue;
            }
            break;
        default: break;
        }
        // Any other byte, an opening bracket among them, opens an element if none is open.
        if (start < 0)
            start = i;
    }
    return elements;
}

// The first kMaxListRecords elements of a stored list: those that `read` reads as records, and the
// others kept as they are.
template <typename Record, typename Read>
std::optional<StoredRecords<Record>> readList(QByteArrayView bytes, Read read)
{
    // The size cap is checked before any parsing.
    if (bytes.size() > kMaxListBytes)
        return std::nullopt;
    // With exceptions off, invalid JSON gives a discarded value instead of a throw.
    const json list = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (list.is_discarded() || !list.is_array())
        return std::nullopt;
    const qsizetype count = std::min(qsizetype(list.size()), kMaxListRecords);
    const QList<QByteArrayView> texts = elementTexts(bytes, count);
    // Each text must line up with its parsed element; if the two scans disagree on the count, the
    // whole list counts as unreadable.
    if (texts.size() != count)
        return std::nullopt;
    StoredRecords<Record> stored;
    stored.records.reserve(count);
    for (qsizetype place = 0; place < count; ++place) {
        try {
            // Only Unreadable is caught: the element's raw text is kept at its place, not dropped.
            // Any other exception goes to the caller.
            stored.records.append(read(list[std::size_t(place)]));
        } catch (const Unreadable &) {
            stored.kept.append({place, texts.at(place).toByteArray()});
        }
    }
    return stored;
}

template <typename Record, typename ToJson>
QByteArray writeList(const StoredRecords<Record> &list, ToJson toJson)
{
    QByteArray bytes = "[";
    const auto separate = [&] {
        // A comma goes before every item except the first, since bytes holds only "[" until an
        // item is added.
        if (bytes.size() > 1)
            bytes += ',';
    };
    list.forEach(
        [&](const Record &record) {
            separate();
            bytes += QByteArray::fromStdString(
                toJson(record).dump(-1, ' ', false, json::error_handler_t::replace));
        },
        [&](const QByteArray &kept) {
            separate();
            // A kept element is written back byte for byte as it was read.
            bytes += kept;
        });
    return bytes + ']';
}

json outgoingJson(const Outgoing &o)
{
    json spent = json::array();
    for (const QString &outpoint : o.spent)
        spent.push_back(textJson(outpoint));
    return {{"txid", textJson(o.txid)},
            {"network", textJson(networkRawValue(o.network))},
            {"kind", textJson(outgoingKindWord(o.kind))},
            {"to", textJson(o.to)},
            {"amount", o.amount},
            {"change", o.change},
            {"spent", std::move(spent)},
            {"time", o.time}};
}

json withdrawalJson(const Withdrawal &w)
{
    // The amount is written as a decimal string, the only form readWithdrawal accepts: 150000000
    // becomes "150000000".
    json object = {{"txid", textJson(w.txid)},
                   {"to", textJson(w.to)},
                   {"amount", std::to_string(w.amount)},
                   {"time", w.time},
                   {"status", textJson(w.status.word())}};
    // An absent optional is left out of the object, and reading treats a missing key as absent
    // too.
    if (w.pays)
        object["pays"] = textJson(*w.pays);
    if (w.paymentTxid)
        object["paymentTxid"] = textJson(*w.paymentTxid);
    if (w.paymentConfirmations)
        object["paymentConfirmations"] = *w.paymentConfirmations;
    return object;
}

} // namespace

double referenceSeconds(const QDateTime &time)
{
    // The milliseconds from the reference to `time`, divided by 1000; a time before the reference
    // gives a negative number.
    return double(referenceDate().msecsTo(time)) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // A non-finite value, or one beyond 1e12 seconds either way, gives an invalid QDateTime.
    // Otherwise the value is rounded to whole milliseconds: 1.2345 becomes 1235 ms.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12)
        return {};
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

double referenceSecondsNow()
{
    // Works from epoch milliseconds directly, with the same result as referenceSeconds of the
    // current time.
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
    // Reached only by a value outside the named kinds; it gives an empty title.
    return {};
}

QString outgoingKindWord(PaymentKind kind)
{
    switch (kind) {
    case PaymentKind::send: return QStringLiteral("send");
    // The stored word for moveIn is "move", unlike qmlKind's "moveIn"; outgoingKindOfWord reverses
    // this function, not qmlKind.
    case PaymentKind::moveIn: return QStringLiteral("move");
    case PaymentKind::withdraw: return QStringLiteral("withdraw");
    }
    return {};
}

std::optional<PaymentKind> outgoingKindOfWord(QStringView word)
{
    // Reads by trying each kind's stored word, so reading and writing share one table; the match
    // is case sensitive.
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
    // Copies rawTxs into a QVariantMap under the same keys, a form QML can read.
    for (auto it = rawTxs.constBegin(); it != rawTxs.constEnd(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QByteArray writeOutgoingList(const StoredRecords<Outgoing> &list)
{
    return writeList(list, outgoingJson);
}

QByteArray writeWithdrawalList(const StoredRecords<Withdrawal> &list)
{
    return writeList(list, withdrawalJson);
}

std::optional<StoredRecords<Outgoing>> readOutgoingList(QByteArrayView bytes)
{
    return readList<Outgoing>(bytes, readOutgoing);
}

std::optional<StoredRecords<Withdrawal>> readWithdrawalList(QByteArrayView bytes)
{
    return readList<Withdrawal>(bytes, readWithdrawal);
}

QByteArray encodeOutgoingList(const QList<Outgoing> &list)
{
    // Wraps the records with no kept texts.
    return writeOutgoingList({list, {}});
}

QByteArray encodeWithdrawalList(const QList<Withdrawal> &list)
{
    return writeWithdrawalList({list, {}});
}

std::optional<QList<Outgoing>> decodeOutgoingList(QByteArrayView bytes)
{
    // Drops any kept unreadable elements; none only when the text as a whole could not be read.
    if (std::optional<StoredRecords<Outgoing>> list = readOutgoingList(bytes))
        return std::move(list->records);
    return std::nullopt;
}

std::optional<QList<Withdrawal>> decodeWithdrawalList(QByteArrayView bytes)
{
    if (std::optional<StoredRecords<Withdrawal>> list = readWithdrawalList(bytes))
        return std::move(list->records);
    return std::nullopt;
}

} // namespace orvanta
