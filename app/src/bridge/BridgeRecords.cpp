/*
 * Turns the bridge server's JSON answer bodies into the record values of BridgeRecords.h, and
 * gives those records their QML getters and derived texts. Each public reader parses the body once
 * under a depth guard, then hands the root to a reader for its record. That reader wraps one
 * object in Fields and pulls each key with a value reader: readText, readInteger, readNumber,
 * readFlag, or listOf around another reader. Every reader carries a dotted path from the root, so
 * the first mismatch throws BridgeReadError naming where it happened. Status words go through a
 * table per state type, and unknown words are kept verbatim.
 */
#include "bridge/BridgeRecords.h"

#include "bridge/DecimalDoge.h"
#include "bridge/ServerText.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <utility>

namespace orvanta {

// toStdString encodes as UTF-8 and message() decodes with fromUtf8, so server text quoted in a
// message comes back unchanged.
BridgeReadError::BridgeReadError(const QString &message) : std::runtime_error(message.toStdString())
{
}

QString BridgeReadError::message() const
{
    return QString::fromUtf8(what());
}

QString networkRawValue(Network network)
{
    switch (network) {
    case Network::orvanta: return QStringLiteral("orvanta");
    case Network::dogecoin: return QStringLiteral("dogecoin");
    }
    // Reached only for a value outside the two named enumerators; it gives an empty string, which
    // networkFromRawValue matches to no network.
    return {};
}

QString networkId(Network network)
{
    return networkRawValue(network);
}

std::optional<Network> networkFromRawValue(const QString &text)
{
    // Tries each network in allNetworks order and compares exactly, so "Dogecoin" or " dogecoin"
    // gives none.
    for (Network network : allNetworks) {
        if (text == networkRawValue(network))
            return network;
    }
    return std::nullopt;
}

namespace {

// The word of each state that has one.
template <typename State>
struct StateWords;

template <>
struct StateWords<DepositState> {
    // `other` has no entry, so fromWord never turns a word into `other` except through its
    // fallback, and word() falls through to the kept text.
    static constexpr std::pair<DepositState, const char *> table[] = {
        {DepositState::credited, "credited"},
        {DepositState::crediting, "crediting"},
        {DepositState::held, "held"},
        {DepositState::refunded, "refunded"},
        {DepositState::waitingForCapacity, "waiting_for_capacity"},
    };
};

template <>
struct StateWords<PayoutState> {
    static constexpr std::pair<PayoutState, const char *> table[] = {
        {PayoutState::sending, "sending"},
        {PayoutState::pending, "pending"},
        {PayoutState::paid, "paid"},
        {PayoutState::unknown, "unknown"},
    };
};

} // namespace

template <typename State>
StatusWord<State> StatusWord<State>::fromWord(const QString &word)
{
    // Linear scan over the handful of known words; a match sets only the state and leaves the kept
    // word empty.
    for (const auto &[state, known] : StateWords<State>::table) {
        if (word == QLatin1String(known))
            return state;
    }
    // Any unmatched word, the empty one included, stays `other` with the word stored, so word()
    // gives it back exactly, e.g. "queued" stays "queued".
    StatusWord status;
    status.other_ = word;
    return status;
}

template <typename State>
QString StatusWord<State>::word() const
{
    for (const auto &[state, known] : StateWords<State>::table) {
        if (state_ == state)
            return QString::fromLatin1(known);
    }
    return other_;
}

// Matches the extern template declarations in the header, so these member bodies are compiled only
// here.
template class StatusWord<DepositState>;
template class StatusWord<PayoutState>;

QString DepositEntry::id() const
{
    // For example txid "ab" and vout 3 give "ab:3".
    return txid + QLatin1Char(':') + QString::number(vout);
}

QVariant BridgeInfo::qmlDogeWallet() const
{
    return optionalVariant(dogeWallet);
}

QVariant BridgeInfo::qmlConfirmationTiers() const
{
    // An absent tier list reads as undefined in QML, while a present but empty one becomes an
    // empty list.
    if (!confirmationTiers)
        return {};
    QVariantList tiers;
    tiers.reserve(confirmationTiers->size());
    // Each tier is wrapped as a gadget QVariant so QML can read upTo and confirmations on every
    // element.
    for (const ConfirmationTier &tier : *confirmationTiers)
        tiers.append(QVariant::fromValue(tier));
    return tiers;
}

QVariant BridgeStatus::qmlDogecoinSync() const
{
    return optionalVariant(dogecoinSync);
}

QVariant BridgeStatus::qmlAudit() const
{
    return optionalVariant(audit);
}

QVariant BridgeStatus::qmlPaused() const
{
    return optionalVariant(paused);
}

QVariant BridgeStatus::qmlDogecoinBlockTime() const
{
    return optionalVariant(dogecoinBlockTime);
}

QVariant HistoryEntry::qmlTime() const
{
    return optionalVariant(time);
}

QVariant DepositEntry::qmlReason() const
{
    return optionalVariant(reason);
}

QVariant DepositEntry::qmlCredited() const
{
    return optionalVariant(credited);
}

QVariant DepositEntry::qmlCreditTxid() const
{
    return optionalVariant(creditTxid);
}

QVariant PegOutStatus::qmlPays() const
{
    return optionalVariant(pays);
}

QVariant PegOutStatus::qmlPaymentTxid() const
{
    return optionalVariant(paymentTxid);
}

QVariant PegOutStatus::qmlPaymentConfirmations() const
{
    return optionalVariant(paymentConfirmations);
}

namespace {

using nlohmann::json;

// Our records nest three levels deep; anything much deeper is not a bridge answer, and reading it
// would only cost memory.
constexpr int maxDepth = 100;
// Keys of a text dictionary come from the server; a message quotes at most this much of one.
constexpr qsizetype maxQuotedKey = 64;

// Every read fault goes through here, so each message starts with the same prefix; being noreturn
// lets callers skip a return after it.
[[noreturn]] void fail(const QString &what)
{
    throw BridgeReadError(QStringLiteral("the bridge's answer could not be read: ") + what);
}

QString describe(const QString &path)
{
    // The root path is empty and is named "the answer", e.g. "the answer must be an object, not a
    // list".
    return path.isEmpty() ? QStringLiteral("the answer") : path;
}

QString child(const QString &path, const QString &key)
{
    // child("signers", "required") gives "signers.required"; at the root it gives just "required".
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

QString element(const QString &path, std::size_t index)
{
    // element("history", 1) gives "history[1]"; for a root list such as readDeposits' it gives
    // "[1]".
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

// A key of the server's in quotes, as every text of the server's that is shown: without control
// characters and inside a bidirectional isolate (ServerText.h).
QString quotedKey(const std::string &key)
{
    QString text = plainServerText(QString::fromStdString(key));
    // A key longer than 64 characters is cut with an ellipsis; if the 64th is a high surrogate the
    // cut falls at 63 so that no surrogate pair is split.
    if (text.size() > maxQuotedKey) {
        const qsizetype cut =
            text.at(maxQuotedKey - 1).isHighSurrogate() ? maxQuotedKey - 1 : maxQuotedKey;
        text = text.left(cut) + QChar(0x2026);
    }
    return QLatin1Char('"') + isolatedServerText(text) + QLatin1Char('"');
}

QString kindOf(const json &value)
{
    switch (value.type()) {
    case json::value_t::null: return QStringLiteral("null");
    case json::value_t::object: return QStringLiteral("an object");
    case json::value_t::array: return QStringLiteral("a list");
    case json::value_t::string: return QStringLiteral("text");
    case json::value_t::boolean: return QStringLiteral("a flag");
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return QStringLiteral("an integer");
    case json::value_t::number_float: return QStringLiteral("a number with a fraction or exponent");
    // Covers the library's binary and discarded kinds, which JSON text parsing does not produce
    // here.
    default: return QStringLiteral("an unknown value");
    }
}

[[noreturn]] void wrongType(const json &value, const QString &path, const QString &expected)
{
    // For example "vout must be an integer, not text".
    fail(describe(path) + QStringLiteral(" must be ") + expected + QStringLiteral(", not ") +
         kindOf(value));
}

json parse(const QByteArray &body)
{
    // The library calls this for each parse event with the current nesting depth. BridgeReadError
    // thrown from here is not a json::exception, so it passes the catch below unchanged.
    const json::parser_callback_t depthGuard = [](int depth, json::parse_event_t, json &) {
        if (depth > maxDepth)
            fail(QStringLiteral("it nests deeper than %1 levels").arg(maxDepth));
        // Returning true keeps every value; the callback only guards depth.
        return true;
    };
    try {
        return json::parse(body.constBegin(), body.constEnd(), depthGuard);
    } catch (const json::exception &e) {
        // A syntax error, or a number beyond the range of a double (out_of_range): either way the
        // body is no answer. Drop the library's "[json.exception.kind.N] " tag; keep its reason,
        // which quotes the body where it stopped, so it is shown as a text of the server's.
        std::string reason = e.what();
        // For example "[json.exception.parse_error.101] parse error at ..." becomes "parse error
        // at ...". A message without the tag is kept whole.
        if (auto end = reason.find("] ");
            reason.starts_with("[json.exception") && end != std::string::npos)
            reason.erase(0, end + 2);
        fail(QStringLiteral("it is not JSON (") +
             isolatedServerText(QString::fromStdString(reason)) + QLatin1Char(')'));
    }
}

QString readText(const json &value, const QString &path)
{
    if (!value.is_string())
        wrongType(value, path, QStringLiteral("text"));
    // get_ref reads the stored string without a copy; fromStdString decodes it as UTF-8.
    return QString::fromStdString(value.get_ref<const std::string &>());
}

qint64 readInteger(const json &value, const QString &path)
{
    constexpr auto largest = std::numeric_limits<qint64>::max();
    switch (value.type()) {
    case json::value_t::number_integer: return value.get<std::int64_t>();
    case json::value_t::number_unsigned:
        // An unsigned literal above the qint64 maximum is refused instead of wrapping to a
        // negative number.
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(largest))
            fail(describe(path) + QStringLiteral(" is outside the 64-bit integer range"));
        return static_cast<qint64>(value.get<std::uint64_t>());
    case json::value_t::number_float: {
        // An integer literal beyond 64 bits is kept by the parser as a floating-point value.
        const double number = value.get<double>();
        // A whole value of magnitude at least 2^63, such as 18446744073709551616, reports the
        // range. A fraction such as 1.5, or a small whole written as 3.0, reports the wrong type.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) >= 0x1p63)
            fail(describe(path) + QStringLiteral(" is outside the 64-bit integer range"));
        wrongType(value, path, QStringLiteral("an integer"));
    }
    default: wrongType(value, path, QStringLiteral("an integer"));
    }
}

double readNumber(const json &value, const QString &path)
{
    if (!value.is_number())
        wrongType(value, path, QStringLiteral("a number"));
    // Integers pass is_number too and are converted to double, so "progress": 1 reads as 1.0.
    return value.get<double>();
}

bool readFlag(const json &value, const QString &path)
{
    if (!value.is_boolean())
        wrongType(value, path, QStringLiteral("a flag"));
    return value.get<bool>();
}

template <typename Read>
auto listOf(Read read)
{
    // Gives a reader of the same shape as `read`, so lists nest and plug into Fields::required;
    // the element type is whatever `read` returns.
    return [read](const json &value, const QString &path) {
        using Element = decltype(read(value, path));
        if (!value.is_array())
            wrongType(value, path, QStringLiteral("a list"));
        QList<Element> list;
        list.reserve(static_cast<qsizetype>(value.size()));
        std::size_t index = 0;
        // Each element gets its own indexed path, so a fault names e.g. "utxos[2].value".
        for (const json &item : value)
            list.append(read(item, element(path, index++)));
        return list;
    };
}

// Reads the fields of one JSON object, in the order the caller asks for them.
class Fields {
public:
    // Rejects a non-object before any field is read. Only a pointer to `value` is kept, so the
    // JSON must outlive this Fields.
    Fields(const json &value, QString path) : path_(std::move(path))
    {
        if (!value.is_object())
            wrongType(value, path_, QStringLiteral("an object"));
        object_ = &value;
    }

    template <typename Read>
    auto required(const char *key, Read read) const
    {
        const QString path = child(path_, QString::fromLatin1(key));
        const auto it = object_->find(key);
        if (it == object_->end())
            fail(path + QStringLiteral(" is missing"));
        // A present null is a fault for a required field, while optional() treats it as absent.
        if (it->is_null())
            fail(path + QStringLiteral(" is null"));
        return read(*it, path);
    }

    template <typename Read>
    auto optional(const char *key, Read read) const
        -> std::optional<decltype(read(json(), QString()))>
    {
        const auto it = object_->find(key);
        // Missing and null both give none; a present value of the wrong type still throws through
        // `read`.
        if (it == object_->end() || it->is_null())
            return std::nullopt;
        return read(*it, child(path_, QString::fromLatin1(key)));
    }

private:
    const json *object_ = nullptr;
    QString path_;
};

Signers readSigners(const json &value, const QString &path)
{
    // Fields are read in the order written, so of several faults the one reported is the first in
    // this order.
    const Fields f(value, path);
    Signers s;
    s.required = f.required("required", readInteger);
    s.publicKeys = f.required("publicKeys", listOf(readText));
    return s;
}

BridgeInfo::ConfirmationTier readTier(const json &value, const QString &path)
{
    const Fields f(value, path);
    BridgeInfo::ConfirmationTier t;
    t.upTo = f.required("upTo", readText);
    t.confirmations = f.required("confirmations", readInteger);
    return t;
}

BridgeInfo readInfo(const json &value, const QString &path)
{
    const Fields f(value, path);
    BridgeInfo info;
    info.dogecoinNetwork = f.required("dogecoinNetwork", readText);
    info.orvantaNetwork = f.required("orvantaNetwork", readText);
    info.pegAddress = f.required("pegAddress", readText);
    info.reserveAddress = f.required("reserveAddress", readText);
    // A nested object is read with its own Fields, and its paths are prefixed "signers.".
    info.signers = f.required("signers", readSigners);
    info.depositConfirmations = f.required("depositConfirmations", readInteger);
    info.vmFee = f.required("vmFee", readText);
    info.dogeFee = f.required("dogeFee", readText);
    info.minDeposit = f.required("minDeposit", readText);
    info.minPegOut = f.required("minPegOut", readText);
    info.maxDeposit = f.required("maxDeposit", readText);
    info.maxCirculating = f.required("maxCirculating", readText);
    info.dogeWallet = f.optional("dogeWallet", readFlag);
    // Tiers are kept in the bridge's order, which confirmationsNeeded and confirmationSummary rely
    // on.
    info.confirmationTiers = f.optional("confirmationTiers", listOf(readTier));
    return info;
}

BridgeStatus::Sync readSync(const json &value, const QString &path)
{
    const Fields f(value, path);
    BridgeStatus::Sync s;
    s.headers = f.required("headers", readInteger);
    s.progress = f.required("progress", readNumber);
    s.syncing = f.required("syncing", readFlag);
    return s;
}

BridgeStatus::Audit readAudit(const json &value, const QString &path)
{
    const Fields f(value, path);
    BridgeStatus::Audit a;
    a.locked = f.required("locked", readText);
    a.circulating = f.required("circulating", readText);
    a.solvent = f.required("solvent", readFlag);
    return a;
}

BridgeStatus::Pause readPause(const json &value, const QString &path)
{
    const Fields f(value, path);
    BridgeStatus::Pause p;
    p.reason = f.required("reason", readText);
    return p;
}

BridgeStatus readStatus(const json &value, const QString &path)
{
    const Fields f(value, path);
    BridgeStatus s;
    s.orvantaHeight = f.required("orvantaHeight", readInteger);
    s.dogecoinHeight = f.required("dogecoinHeight", readInteger);
    // An absent or null block leaves the optional empty, and QML reads it as undefined.
    s.dogecoinSync = f.optional("dogecoinSync", readSync);
    s.audit = f.optional("audit", readAudit);
    s.paused = f.optional("paused", readPause);
    s.dogecoinBlockTime = f.optional("dogecoinBlockTime", readInteger);
    return s;
}

Utxo readUtxo(const json &value, const QString &path)
{
    const Fields f(value, path);
    Utxo u;
    u.txid = f.required("txid", readText);
    u.vout = f.required("vout", readInteger);
    u.value = f.required("value", readText);
    u.script = f.required("script", readText);
    u.confirmations = f.required("confirmations", readInteger);
    return u;
}

HistoryEntry readHistoryEntry(const json &value, const QString &path)
{
    const Fields f(value, path);
    HistoryEntry h;
    h.txid = f.required("txid", readText);
    h.net = f.required("net", readText);
    h.confirmations = f.required("confirmations", readInteger);
    h.time = f.optional("time", readInteger);
    return h;
}

AddressView readView(const json &value, const QString &path)
{
    const Fields f(value, path);
    AddressView v;
    v.address = f.required("address", readText);
    v.confirmed = f.required("confirmed", readText);
    v.pending = f.required("pending", readText);
    v.utxos = f.required("utxos", listOf(readUtxo));
    v.history = f.required("history", listOf(readHistoryEntry));
    return v;
}

DepositEntry readDeposit(const json &value, const QString &path)
{
    const Fields f(value, path);
    DepositEntry d;
    d.txid = f.required("txid", readText);
    d.vout = f.required("vout", readInteger);
    d.amount = f.required("amount", readText);
    d.confirmations = f.required("confirmations", readInteger);
    d.required = f.required("required", readInteger);
    // An unrecognised status word is not a read fault: fromWord keeps it as `other`.
    d.status = DepositStatus::fromWord(f.required("status", readText));
    d.reason = f.optional("reason", readText);
    d.credited = f.optional("credited", readText);
    d.creditTxid = f.optional("creditTxid", readText);
    return d;
}

PegOutStatus readPegOut(const json &value, const QString &path)
{
    const Fields f(value, path);
    PegOutStatus p;
    // The payout status is required, but any word is accepted, as for deposits.
    p.status = PayoutStatus::fromWord(f.required("status", readText));
    p.pays = f.optional("pays", readText);
    p.paymentTxid = f.optional("paymentTxid", readText);
    p.paymentConfirmations = f.optional("paymentConfirmations", readInteger);
    return p;
}

} // namespace

BridgeInfo readBridgeInfo(const QByteArray &body)
{
    // An empty root path makes messages name top-level keys bare, e.g. "pegAddress is missing".
    return readInfo(parse(body), {});
}

BridgeStatus readBridgeStatus(const QByteArray &body)
{
    return readStatus(parse(body), {});
}

AddressView readAddressView(const QByteArray &body)
{
    return readView(parse(body), {});
}

QList<DepositEntry> readDeposits(const QByteArray &body)
{
    // The root must be a JSON list; each deposit's faults are named by index, e.g. "[0].txid is
    // missing".
    return listOf(readDeposit)(parse(body), {});
}

PegOutStatus readPegOutStatus(const QByteArray &body)
{
    return readPegOut(parse(body), {});
}

QMap<QString, QString> readTextDictionary(const QByteArray &body)
{
    const json value = parse(body);
    if (!value.is_object())
        wrongType(value, {}, QStringLiteral("an object"));
    QMap<QString, QString> dictionary;
    // The quoted key serves as the path, so a non-text value names its key, cleaned of control
    // characters and shortened.
    for (const auto &[key, item] : value.items()) {
        if (!item.is_string())
            wrongType(item, quotedKey(key), QStringLiteral("text"));
        dictionary.insert(QString::fromStdString(key),
                          QString::fromStdString(item.get_ref<const std::string &>()));
    }
    return dictionary;
}

void requireObject(const QByteArray &body)
{
    // Only the type of the root is checked; the parsed value is dropped.
    const json value = parse(body);
    if (!value.is_object())
        wrongType(value, {}, QStringLiteral("an object"));
}

// ---- confirmation tiers ----

qint64 BridgeInfo::confirmationsNeeded(std::uint64_t koinu) const
{
    // The first tier whose bound in koinu is at least the amount wins. With tiers "1000" → 6 and
    // "10000" → 20, a deposit of 500,000,000,000 koinu (5,000 DOGE) passes the first bound of
    // 100,000,000,000 and takes 20.
    if (confirmationTiers) {
        for (const ConfirmationTier &tier : *confirmationTiers) {
            if (koinuFromDecimal(tier.upTo) >= koinu)
                return tier.confirmations;
        }
    }
    // Used when there are no tiers or when the amount exceeds every bound.
    return depositConfirmations;
}

QString BridgeInfo::confirmationSummary() const
{
    // An empty tier list is worded like an absent one, e.g. "40 confirmations".
    if (!confirmationTiers || confirmationTiers->isEmpty())
        return confirmationsText(depositConfirmations);
    QStringList phrases;
    for (const ConfirmationTier &tier : *confirmationTiers) {
        // Only the first phrase carries the word, through confirmationsText, which gives "1
        // confirmation" in the singular. Later counts are bare numbers, e.g. "6 confirmations for
        // up to 1,000 DOGE, 20 for up to 10,000 DOGE".
        const QString count = phrases.isEmpty() ? confirmationsText(tier.confirmations)
                                                : QString::number(tier.confirmations);
        phrases.append(count + QStringLiteral(" for up to ") + displayAmount(tier.upTo) +
                       QStringLiteral(" DOGE"));
    }
    return phrases.join(QStringLiteral(", ")) + QStringLiteral(", and ") +
           QString::number(depositConfirmations) + QStringLiteral(" for anything larger");
}

} // namespace orvanta
