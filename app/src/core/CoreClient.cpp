#include "core/CoreClient.h"

#include "common/Hex.h"
#include "wallet_core.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace orvanta {

namespace {

// Requests and answers are written and read here rather than by a general JSON library: a
// general reader or writer keeps copies of the texts it handles in buffers of its own, which
// would leave a key behind in memory that is never wiped. Everything below writes into and reads
// from SecureString and CoreJson only.

// Arrays and objects nested deeper than this make an answer unreadable.
constexpr int kMaxDepth = 128;

// The length of the well-formed UTF-8 sequence that starts at s[i], or 0 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0)
            low = 0xa0;
        if (c == 0xed)
            high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0)
            low = 0x90;
        if (c == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    if (s.size() - i < n || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80)
            return 0;
    }
    return n;
}

void appendUtf8(SecureString &out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
}

// ---- writing a request ----

void writeText(std::string_view s, SecureString &out)
{
    out.push_back('"');
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8SequenceLength(s, i);
            if (n == 0)
                throw CoreError("bad request");
            out.append(s.substr(i, n));
            i += n;
            continue;
        }
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.push_back(kHexDigits[c >> 4]);
                out.push_back(kHexDigits[c & 0xf]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        ++i;
    }
    out.push_back('"');
}

template <typename Number>
void writeNumber(Number n, SecureString &out)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    out.append(buffer, result.ptr);
}

// Compact JSON. A text that is not UTF-8 raises "bad request"; a value that JSON cannot carry
// (a number that is not finite, binary data) raises std::invalid_argument.
void writeValue(const CoreJson &value, SecureString &out)
{
    using Type = CoreJson::value_t;
    switch (value.type()) {
    case Type::null: out.append("null"); return;
    case Type::boolean: out.append(value.get<bool>() ? "true" : "false"); return;
    case Type::number_integer: writeNumber(value.get<std::int64_t>(), out); return;
    case Type::number_unsigned: writeNumber(value.get<std::uint64_t>(), out); return;
    case Type::number_float: {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            throw std::invalid_argument("a request number is not finite");
        writeNumber(d, out);
        return;
    }
    case Type::string: writeText(value.get_ref<const SecureString &>(), out); return;
    case Type::array: {
        out.push_back('[');
        bool first = true;
        for (const CoreJson &element : value) {
            if (!first)
                out.push_back(',');
            first = false;
            writeValue(element, out);
        }
        out.push_back(']');
        return;
    }
    case Type::object: {
        out.push_back('{');
        bool first = true;
        for (const auto &[key, element] : value.get_ref<const CoreJson::object_t &>()) {
            if (!first)
                out.push_back(',');
            first = false;
            writeText(key, out);
            out.push_back(':');
            writeValue(element, out);
        }
        out.push_back('}');
        return;
    }
    case Type::binary:
    case Type::discarded: break;
    }
    throw std::invalid_argument("a request holds a value that JSON cannot carry");
}

// ---- reading an answer ----

// A strict JSON reader (RFC 8259): one value, only white space around it, UTF-8 throughout, no
// key twice in one object. Integers that fit are kept exactly as signed or unsigned 64-bit
// numbers; other numbers become doubles.
class AnswerReader {
public:
    explicit AnswerReader(std::string_view text) : text_(text) {}

    std::optional<CoreJson> read()
    {
        CoreJson value;
        skipSpace();
        if (!readValue(value, 0))
            return std::nullopt;
        skipSpace();
        if (pos_ != text_.size())
            return std::nullopt;
        return value;
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }

    bool consume(char c)
    {
        if (atEnd() || peek() != c)
            return false;
        ++pos_;
        return true;
    }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++pos_;
    }

    bool digitAhead() const { return !atEnd() && peek() >= '0' && peek() <= '9'; }

    void skipDigits()
    {
        while (digitAhead())
            ++pos_;
    }

    bool readValue(CoreJson &out, int depth)
    {
        if (atEnd())
            return false;
        switch (peek()) {
        case '{': return readObject(out, depth + 1);
        case '[': return readArray(out, depth + 1);
        case '"': {
            SecureString s;
            if (!readString(s))
                return false;
            out = std::move(s);
            return true;
        }
        case 't': out = true; return readWord("true");
        case 'f': out = false; return readWord("false");
        case 'n': out = nullptr; return readWord("null");
        default: return readNumber(out);
        }
    }

    bool readWord(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    bool readObject(CoreJson &out, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        ++pos_;
        out = CoreJson::object();
        auto &members = out.get_ref<CoreJson::object_t &>();
        skipSpace();
        if (consume('}'))
            return true;
        for (;;) {
            skipSpace();
            if (atEnd() || peek() != '"')
                return false;
            SecureString key;
            if (!readString(key))
                return false;
            skipSpace();
            if (!consume(':'))
                return false;
            skipSpace();
            CoreJson value;
            if (!readValue(value, depth))
                return false;
            // A key given twice would leave the answer open to two readings.
            if (!members.emplace(std::move(key), std::move(value)).second)
                return false;
            skipSpace();
            if (consume('}'))
                return true;
            if (!consume(','))
                return false;
        }
    }

    bool readArray(CoreJson &out, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        ++pos_;
        out = CoreJson::array();
        auto &elements = out.get_ref<CoreJson::array_t &>();
        skipSpace();
        if (consume(']'))
            return true;
        for (;;) {
            skipSpace();
            CoreJson value;
            if (!readValue(value, depth))
                return false;
            elements.push_back(std::move(value));
            skipSpace();
            if (consume(']'))
                return true;
            if (!consume(','))
                return false;
        }
    }

    bool readHex4(std::uint32_t &out)
    {
        if (text_.size() - pos_ < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigitValue(text_[pos_++]);
            if (digit < 0)
                return false;
            out = out << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    bool readEscape(SecureString &out)
    {
        if (atEnd())
            return false;
        const char e = text_[pos_++];
        switch (e) {
        case '"':
        case '\\':
        case '/': out.push_back(e); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': break;
        default: return false;
        }
        std::uint32_t cp;
        if (!readHex4(cp))
            return false;
        if (cp >= 0xdc00 && cp <= 0xdfff)
            return false;
        if (cp >= 0xd800 && cp <= 0xdbff) {
            std::uint32_t low;
            if (!consume('\\') || !consume('u') || !readHex4(low) || low < 0xdc00 || low > 0xdfff)
                return false;
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
        }
        appendUtf8(out, cp);
        return true;
    }

    bool readString(SecureString &out)
    {
        ++pos_;
        for (;;) {
            if (atEnd())
                return false;
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                ++pos_;
                if (!readEscape(out))
                    return false;
                continue;
            }
            const std::size_t n = utf8SequenceLength(text_, pos_);
            if (n == 0)
                return false;
            out.append(text_.substr(pos_, n));
            pos_ += n;
        }
    }

    bool readNumber(CoreJson &out)
    {
        const std::size_t start = pos_;
        consume('-');
        if (consume('0')) {
            // no further digits after a leading zero
        } else if (digitAhead()) {
            skipDigits();
        } else {
            return false;
        }
        bool integral = true;
        if (consume('.')) {
            integral = false;
            if (!digitAhead())
                return false;
            skipDigits();
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            integral = false;
            ++pos_;
            if (!consume('+'))
                consume('-');
            if (!digitAhead())
                return false;
            skipDigits();
        }
        const char *first = text_.data() + start;
        const char *last = text_.data() + pos_;
        if (integral) {
            if (*first == '-') {
                std::int64_t n;
                const auto r = std::from_chars(first, last, n);
                if (r.ec == std::errc{} && r.ptr == last) {
                    out = n;
                    return true;
                }
            } else {
                std::uint64_t n;
                const auto r = std::from_chars(first, last, n);
                if (r.ec == std::errc{} && r.ptr == last) {
                    out = n;
                    return true;
                }
            }
        }
        double d;
        const auto r = std::from_chars(first, last, d);
        if (r.ec != std::errc{} || r.ptr != last)
            return false;
        out = d;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// ---- the exchange ----

// Owns one answer of the core and hands it back exactly once, on every way out of the scope.
class CoreAnswer {
public:
    CoreAnswer(const CoreExchange &core, char *text) noexcept : core_(core), text_(text) {}
    ~CoreAnswer()
    {
        if (text_ != nullptr)
            core_.release(text_);
    }
    CoreAnswer(const CoreAnswer &) = delete;
    CoreAnswer &operator=(const CoreAnswer &) = delete;

    bool received() const { return text_ != nullptr; }
    std::string_view text() const { return text_; }

private:
    const CoreExchange &core_;
    char *text_;
};

const CoreJson kNone;

// The value under `key`, or null when the object has no such key or is not an object.
const CoreJson &member(const CoreJson &object, std::string_view key)
{
    if (!object.is_object())
        return kNone;
    const auto &members = object.get_ref<const CoreJson::object_t &>();
    const auto it = members.find(key);
    return it == members.end() ? kNone : it->second;
}

const SecureString *textOf(const CoreJson &value)
{
    return value.is_string() ? &value.get_ref<const SecureString &>() : nullptr;
}

QString toQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

CoreJson jsonText(std::string_view s)
{
    return CoreJson(SecureString(s));
}

SecureString utf8(const QString &s)
{
    const QByteArray bytes = s.toUtf8();
    return SecureString(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

CoreJson jsonText(const QString &s)
{
    return CoreJson(utf8(s));
}

SecureString decimal(std::uint64_t n)
{
    SecureString out;
    writeNumber(n, out);
    return out;
}

// An unsigned 64-bit decimal text: an optional "+", then one or more digits, nothing else.
std::optional<std::uint64_t> readKoinu(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    std::uint64_t n;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size())
        return std::nullopt;
    return n;
}

std::optional<std::uint64_t> koinuOf(const CoreJson &value)
{
    const SecureString *text = textOf(value);
    return text != nullptr ? readKoinu(*text) : std::nullopt;
}

CoreJson paymentRequest(std::string_view op, const QList<Utxo> &utxos,
                        const QMap<QString, QString> &rawTxs, const QString &toAddress,
                        std::uint64_t amount, const std::optional<QString> &data,
                        std::optional<std::uint64_t> feePerByte)
{
    CoreJson list = CoreJson::array();
    for (const Utxo &u : utxos) {
        list.push_back(CoreJson{{"txid", jsonText(u.txid)},
                                {"vout", static_cast<std::int64_t>(u.vout)},
                                {"value", jsonText(u.value)},
                                {"script", jsonText(u.script)},
                                {"confirmations", static_cast<std::int64_t>(u.confirmations)}});
    }
    CoreJson raw = CoreJson::object();
    for (auto it = rawTxs.cbegin(); it != rawTxs.cend(); ++it)
        raw[utf8(it.key())] = jsonText(it.value());

    CoreJson request = {{"op", jsonText(op)},
                        {"utxos", std::move(list)},
                        {"rawTxs", std::move(raw)},
                        {"toAddress", jsonText(toAddress)},
                        {"amount", decimal(amount)}};
    if (data)
        request["data"] = jsonText(*data);
    if (feePerByte)
        request["feePerByte"] = *feePerByte;
    return request;
}

} // namespace

bool plannedOutputsEqual(const QList<PlannedOutput> &a, const QList<PlannedOutput> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

QString formatKoinuExact(std::uint64_t koinu)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llu.%08llu",
                  static_cast<unsigned long long>(koinu / 100'000'000),
                  static_cast<unsigned long long>(koinu % 100'000'000));
    return QString::fromLatin1(buffer);
}

PlannedOutput PlannedOutput::fromAnswer(const CoreJson &output)
{
    PlannedOutput o;
    o.value = koinuOf(member(output, "value")).value_or(0);
    const SecureString *script = textOf(member(output, "script"));
    o.script = script != nullptr ? toQString(*script) : QString();
    const SecureString *kind = textOf(member(output, "kind"));
    o.kind = kind != nullptr ? toQString(*kind) : QStringLiteral("other");
    if (const SecureString *address = textOf(member(output, "address")))
        o.address = toQString(*address);
    if (const SecureString *to = textOf(member(output, "withdrawalTo")))
        o.withdrawalTo = toQString(*to);
    return o;
}

namespace CoreClient {

const CoreExchange &walletCore()
{
    static const CoreExchange core{wallet_core_request, wallet_core_free};
    return core;
}

CoreJson call(const CoreJson &request, const CoreExchange &core)
{
    SecureString text;
    writeValue(request, text);
    const CoreAnswer answer(core, core.request(text.c_str()));
    if (!answer.received())
        throw CoreError("the wallet core did not answer");
    std::optional<CoreJson> read = AnswerReader(answer.text()).read();
    CoreJson dictionary = read && read->is_object() ? std::move(*read) : CoreJson::object();
    if (const SecureString *error = textOf(member(dictionary, "error")))
        throw CoreError(std::string(error->data(), error->size()));
    return dictionary;
}

SecureString callString(const CoreJson &request, std::string_view field, const CoreExchange &core)
{
    const CoreJson answer = call(request, core);
    const SecureString *text = textOf(member(answer, field));
    if (text == nullptr)
        throw CoreError("the wallet core returned no " + std::string(field));
    return *text;
}

SecureString keyField(const SecureString &key, std::string_view op, std::string_view field,
                      const CoreExchange &core)
{
    return callString({{"op", jsonText(op)}, {"key", key}}, field, core);
}

SecureString newKey(const CoreExchange &core)
{
    return callString({{"op", "newKey"}}, "key", core);
}

QString keyInfo(const SecureString &key, const CoreExchange &core)
{
    return toQString(keyField(key, "keyInfo", "address", core));
}

SecureString wif(const SecureString &key, const CoreExchange &core)
{
    return keyField(key, "wif", "wif", core);
}

SecureString parseKey(const SecureString &text, const CoreExchange &core)
{
    return callString({{"op", "parseKey"}, {"text", text}}, "key", core);
}

std::uint64_t parseDoge(const QString &text, const CoreExchange &core)
{
    const SecureString koinu =
        callString({{"op", "parseDoge"}, {"text", jsonText(text)}}, "koinu", core);
    const std::optional<std::uint64_t> n = readKoinu(koinu);
    if (!n)
        throw CoreError("bad amount");
    return *n;
}

QString decodeAddress(const QString &address, const CoreExchange &core)
{
    return toQString(
        callString({{"op", "decodeAddress"}, {"address", jsonText(address)}}, "script", core));
}

QString depositAddress(const QString &address, const Signers &signers, const CoreExchange &core)
{
    CoreJson keys = CoreJson::array();
    for (const QString &k : signers.publicKeys)
        keys.push_back(jsonText(k));
    const CoreJson request = {{"op", "depositAddress"},
                              {"address", jsonText(address)},
                              {"signers",
                               {{"required", static_cast<std::int64_t>(signers.required)},
                                {"publicKeys", std::move(keys)}}}};
    return toQString(callString(request, "address", core));
}

QString pegOutData(const QString &address, const CoreExchange &core)
{
    return toQString(
        callString({{"op", "pegOutData"}, {"address", jsonText(address)}}, "data", core));
}

PaymentPlan planPayment(const QString &fromAddress, const QList<Utxo> &utxos,
                        const QMap<QString, QString> &rawTxs, const QString &toAddress,
                        std::uint64_t amount, const std::optional<QString> &data,
                        std::optional<std::uint64_t> feePerByte, const CoreExchange &core)
{
    CoreJson request =
        paymentRequest("planPayment", utxos, rawTxs, toAddress, amount, data, feePerByte);
    request["fromAddress"] = jsonText(fromAddress);
    const CoreJson answer = call(request, core);
    const std::optional<std::uint64_t> fee = koinuOf(member(answer, "fee"));
    const std::optional<std::uint64_t> totalIn = koinuOf(member(answer, "totalIn"));
    if (!fee || !totalIn)
        throw CoreError("the wallet core returned no plan");
    return PaymentPlan{plannedOutputs(member(answer, "outputs")), *fee, *totalIn};
}

BuiltPayment buildPayment(const SecureString &key, const QList<Utxo> &utxos,
                          const QMap<QString, QString> &rawTxs, const QString &toAddress,
                          std::uint64_t amount, const std::optional<QString> &data,
                          std::optional<std::uint64_t> feePerByte, const CoreExchange &core)
{
    CoreJson request =
        paymentRequest("buildPayment", utxos, rawTxs, toAddress, amount, data, feePerByte);
    request["key"] = key;
    const CoreJson answer = call(request, core);
    const SecureString *hex = textOf(member(answer, "hex"));
    const SecureString *txid = textOf(member(answer, "txid"));
    const std::optional<std::uint64_t> fee = koinuOf(member(answer, "fee"));
    if (hex == nullptr || txid == nullptr || !fee)
        throw CoreError("the wallet core returned no transaction");
    return BuiltPayment{toQString(*hex), toQString(*txid), *fee};
}

DecodedTx decodeTx(const QString &hex, const CoreExchange &core)
{
    const CoreJson answer = call({{"op", "decodeTx"}, {"hex", jsonText(hex)}}, core);
    // Without its id the answer describes no transaction; an empty result would read as one
    // that spends and pays nothing.
    const SecureString *txid = textOf(member(answer, "txid"));
    if (txid == nullptr)
        throw CoreError("the wallet core returned no transaction");
    DecodedTx decoded;
    decoded.txid = toQString(*txid);
    const CoreJson &inputs = member(answer, "inputs");
    if (inputs.is_array()) {
        for (const CoreJson &input : inputs) {
            const SecureString *outpoint = textOf(input);
            if (outpoint == nullptr) {
                decoded.inputs.clear();
                break;
            }
            decoded.inputs.append(toQString(*outpoint));
        }
    }
    decoded.outputs = plannedOutputs(member(answer, "outputs"));
    return decoded;
}

QList<PlannedOutput> plannedOutputs(const CoreJson &value)
{
    QList<PlannedOutput> outputs;
    if (!value.is_array())
        return outputs;
    for (const CoreJson &output : value) {
        if (!output.is_object())
            return {};
        outputs.append(PlannedOutput::fromAnswer(output));
    }
    return outputs;
}

} // namespace CoreClient

} // namespace orvanta
