/*
 * Turns each wallet-core operation into one JSON request through a CoreExchange. call writes the
 * request, passes its text to core.request and reads the answer into an object; it throws
 * CoreError when that answer carries an "error" text. The typed helpers then pick their fields out
 * of the object. Texts travel as SecureString, and every answer buffer goes back through
 * core.release by way of CoreAnswer. Amounts cross as unsigned decimal texts of koinu.
 */
#include "core/CoreClient.h"

#include "wallet_core.h"

#include <charconv>
#include <cstdio>
#include <utility>

namespace orvanta {

namespace {

// Owns one answer of the core and hands it back exactly once, on every way out of the scope.
class CoreAnswer {
public:
    CoreAnswer(const CoreExchange &core, char *text) noexcept : core_(core), text_(text) {}
    ~CoreAnswer()
    {
        // A null text means the core gave no answer, and nothing is released.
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

// The single null that member returns by reference for every missing key, so it must outlive every
// caller.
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
    // The pointer aims into the value's own string and is valid only while that value lives;
    // callers copy the text out before the answer goes.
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
    // 24 bytes hold the 20 digits of the largest uint64, so to_chars always fits.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    return SecureString(buffer, result.ptr);
}

// An unsigned 64-bit decimal text: an optional "+", then one or more digits, nothing else.
std::optional<std::uint64_t> readKoinu(std::string_view text)
{
    // from_chars takes no '+', so it is cut here. The digit test then refuses "++1", "-1" and an
    // empty rest.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    std::uint64_t n;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    // Overflow sets ec, and trailing bytes leave ptr short: "18446744073709551616" and "12a" both
    // give no value, while "+42" gives 42.
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size())
        return std::nullopt;
    return n;
}

std::optional<std::uint64_t> koinuOf(const CoreJson &value)
{
    const SecureString *text = textOf(value);
    // A JSON number, or any other value that is not a string, gives no value.
    return text != nullptr ? readKoinu(*text) : std::nullopt;
}

CoreJson paymentRequest(std::string_view op, const QList<Utxo> &utxos,
                        const QMap<QString, QString> &rawTxs, const QString &toAddress,
                        std::uint64_t amount, const std::optional<QString> &data,
                        std::optional<std::uint64_t> feePerByte)
{
    CoreJson list = CoreJson::array();
    for (const Utxo &u : utxos) {
        // Each output's value goes as the bridge's decimal DOGE text, unchanged; only amount is
        // given in koinu.
        list.push_back(CoreJson{{"txid", jsonText(u.txid)},
                                {"vout", static_cast<std::int64_t>(u.vout)},
                                {"value", jsonText(u.value)},
                                {"script", jsonText(u.script)},
                                {"confirmations", static_cast<std::int64_t>(u.confirmations)}});
    }
    CoreJson raw = CoreJson::object();
    for (auto it = rawTxs.cbegin(); it != rawTxs.cend(); ++it)
        raw[utf8(it.key())] = jsonText(it.value());

    // amount goes as a koinu decimal text and feePerByte as a JSON number. data and feePerByte are
    // set only when present, so an absent one is no key at all.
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
    // Order counts: two lists with the same outputs in another order are not equal.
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
    // 150000000 gives "1.50000000": the quotient, then the remainder padded to eight digits. The
    // largest uint64 needs 21 characters, well within 32.
    std::snprintf(buffer, sizeof buffer, "%llu.%08llu",
                  static_cast<unsigned long long>(koinu / 100'000'000),
                  static_cast<unsigned long long>(koinu % 100'000'000));
    return QString::fromLatin1(buffer);
}

PlannedOutput PlannedOutput::fromAnswer(const CoreJson &output)
{
    PlannedOutput o;
    // A missing or unreadable value counts as 0 and a missing script as empty. A missing kind
    // reads "other", and address and withdrawalTo keep their defaults when absent.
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
    const std::optional<SecureString> text = writeJson(request);
    if (!text)
        throw CoreError("bad request");
    // From here answer owns the core's buffer, so every throw below still hands it back.
    const CoreAnswer answer(core, core.request(text->c_str()));
    if (!answer.received())
        throw CoreError("the wallet core did not answer");
    std::optional<CoreJson> read = readJson(answer.text());
    // An answer that does not read, or is no object, becomes an empty object. The fields asked for
    // next are then missing, and each helper throws its own "returned no" error.
    CoreJson dictionary = read && read->is_object() ? std::move(*read) : CoreJson::object();
    // The core's own error text becomes the exception's message.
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
    // The copy is made before answer, and with it the text's storage, is destroyed.
    return *text;
}

SecureString keyField(const SecureString &key, std::string_view op, std::string_view field,
                      const CoreExchange &core)
{
    // key is passed as it is, a SecureString, so it never passes through a QString.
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
    // The core answers in koinu as a text, and readKoinu checks it again. "bad amount" means that
    // text was not an unsigned decimal.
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
    // Planning needs only the sending address, whereas buildPayment sends the key in its place.
    request["fromAddress"] = jsonText(fromAddress);
    const CoreJson answer = call(request, core);
    const std::optional<std::uint64_t> fee = koinuOf(member(answer, "fee"));
    const std::optional<std::uint64_t> totalIn = koinuOf(member(answer, "totalIn"));
    // The outputs may come back empty, since plannedOutputs gives none for a missing or malformed
    // list, but fee and totalIn must both read.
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
    // All three of hex, txid and fee must read; a partial transaction is never returned.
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
    // A missing inputs array leaves the list empty.
    if (inputs.is_array()) {
        for (const CoreJson &input : inputs) {
            const SecureString *outpoint = textOf(input);
            if (outpoint == nullptr) {
                // A single input that is not a text clears every input read so far, rather than
                // leave a partial list.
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
        // One entry that is not an object discards the whole list, so a caller never sees part of
        // the outputs.
        if (!output.is_object())
            return {};
        outputs.append(PlannedOutput::fromAnswer(output));
    }
    return outputs;
}

} // namespace CoreClient

} // namespace orvanta
