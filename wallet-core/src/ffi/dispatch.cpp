/*
 * Runs one request from the C interface and hands back its answer as a JSON text.
 * wallet_core_request passes the caller's text to answerText, which checks it is UTF-8, reads it
 * into a Request and passes that to dispatchRequest. dispatchRequest calls the wallet library for
 * the one operation named and gathers the results into a JSON object. A reading fault or a Failure
 * becomes an {"error": ...} answer. The answer is written through WipingStringBuf, and its key
 * texts are wiped afterwards. wallet_core_request copies the answer into malloc'd storage, which
 * wallet_core_free wipes before releasing it.
 */
#include "ffi/dispatch.h"

#include "lib/failure.h"
#include "lib/signing.h"
#include "lib/text.h"
#include "wallet_core.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <streambuf>

namespace wallet {

namespace {

using nlohmann::json;

// Turns one described output into its answer object. Only address outputs get "address", and only
// data outputs get "data" and "withdrawalTo". Any other kind is labelled "other" and carries just
// script and value.
json outputObject(const OutputDescription &d)
{
    json o = json::object();
    o["kind"] = d.kind == OutputClass::Kind::Address ? "address"
                : d.kind == OutputClass::Kind::Data  ? "data"
                                                     : "other";
    o["script"] = d.script;
    // The amount is written as a decimal string rather than a JSON number.
    o["value"] = std::to_string(d.value);
    if (d.kind == OutputClass::Kind::Address)
        o["address"] = d.address;
    if (d.kind == OutputClass::Kind::Data) {
        o["data"] = d.data;
        // A data output always carries "withdrawalTo"; it is null when the description has none.
        o["withdrawalTo"] = d.withdrawalTo ? json(*d.withdrawalTo) : json(nullptr);
    }
    return o;
}

// Reads an amount given as koinu text. Text that parseKoinu rejects ends the operation with a
// Failure, which answerText turns into the error answer.
Koinu amountOf(std::string_view text)
{
    std::optional<Koinu> amount = parseKoinu(text);
    if (!amount)
        fail("amount must be koinu");
    return *amount;
}

std::optional<Bytes> dataOf(const std::optional<std::string_view> &text)
{
    // A missing data field and an empty one both mean no data. Only non-empty text must be hex.
    if (!text || text->empty())
        return std::nullopt;
    std::optional<Bytes> bytes = fromHex(*text);
    if (!bytes)
        fail("data is not hex");
    return bytes;
}

// Collects what a stream writes into one string. When the string must grow, the new storage is
// taken first and the old one wiped before it is given up, so no part of the text stays behind.
class WipingStringBuf : public std::streambuf {
public:
    explicit WipingStringBuf(std::string &out) : out_(out) {}

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char ch = traits_type::to_char_type(c);
            append(&ch, 1);
        }
        // not_eof turns an eof argument into a non-eof value, so a flush-only call also reports
        // success.
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        append(s, static_cast<std::size_t>(n));
        // This reports every byte as taken. A failed allocation in append throws rather than
        // returning a short count.
        return n;
    }

private:
    void append(const char *s, std::size_t n)
    {
        // This grows into fresh storage of at least double the capacity. For example, capacity
        // 1024, size 1020 and n 10 reserve max(2048, 1030) = 2048. The old text is copied over and
        // then wiped before the swap hands the old buffer to `larger`, which frees it. capacity()
        // - size() cannot underflow, because size never exceeds capacity.
        if (n > out_.capacity() - out_.size()) {
            std::string larger;
            larger.reserve(std::max(2 * out_.capacity(), out_.size() + n));
            larger.assign(out_);
            wipe(out_.data(), out_.size());
            out_.swap(larger);
        }
        out_.append(s, n);
    }

    std::string &out_;
};

// The key texts of an answer (moved into it, never copied) are wiped once it has been written out.
void wipeSecrets(json &answer)
{
    for (const char *name : {"key", "wif"}) {
        auto it = answer.find(name);
        // The is_string check skips a field of another type, so get_ref is only reached on a
        // string.
        if (it != answer.end() && it->is_string()) {
            std::string &s = it->get_ref<std::string &>();
            wipe(s.data(), s.size());
        }
    }
}

} // namespace

json dispatchRequest(const Request &r)
{
    json a = json::object();
    // The switch has no default, so an Op not listed here yields an empty object.
    switch (r.op) {
    case Op::NewKey: {
        SecretKey key = newKey();
        a["key"] = toHex(ByteView(key.data(), key.size()));
        break;
    }
    case Op::ParseKey: {
        SecretKey key = parseKey(r.text);
        a["key"] = toHex(ByteView(key.data(), key.size()));
        break;
    }
    case Op::KeyInfo: {
        SecretKey key = keyFromHex(r.key);
        PublicKey pub = compressedPublicKey(key);
        Hash160 h = hash160(pub);
        // The address comes from the hash160 of the compressed public key, under the p2pkh version
        // byte. The script is the matching pay-to-pubkey-hash script.
        a["address"] = base58CheckEncode(r.versions.p2pkh, h);
        a["hash160"] = toHex(h);
        a["publicKey"] = toHex(pub);
        a["script"] = toHex(outputScript(h, AddressKind::PayToPubkeyHash));
        break;
    }
    case Op::Wif: {
        SecretKey key = keyFromHex(r.key);
        a["wif"] = encodeWif(key, r.versions.wif);
        break;
    }
    case Op::DecodeAddress: {
        DecodedAddress d = decodeAddress(r.address, r.versions);
        a["hash160"] = toHex(d.hash);
        a["kind"] = static_cast<int>(d.kind);
        a["script"] = toHex(outputScript(d.hash, d.kind));
        break;
    }
    case Op::DepositAddress: {
        DecodedAddress d = decodeAddress(r.address, r.versions);
        Bytes redeem = depositRedeemScript(d, r.signers);
        // The deposit address is pay-to-script-hash. It uses the p2sh version over the hash160 of
        // the redeem script, and the script itself is returned beside it.
        a["address"] = base58CheckEncode(r.versions.p2sh, hash160(redeem));
        a["redeemScript"] = toHex(redeem);
        break;
    }
    case Op::PegOutData: {
        DecodedAddress d = decodeAddress(r.address, r.versions);
        a["data"] = toHex(pegOutData(d));
        break;
    }
    case Op::ParseDoge: {
        std::optional<Koinu> koinu = parseDoge(r.text);
        if (!koinu)
            fail(kParseDogeMessage);
        a["koinu"] = std::to_string(*koinu);
        break;
    }
    case Op::FormatDoge: a["doge"] = formatDoge(r.koinu); break;
    case Op::PlanPayment: {
        DecodedAddress from = decodeAddress(r.fromAddress, r.versions);
        DecodedAddress to = decodeAddress(r.toAddress, r.versions);
        Koinu amount = amountOf(r.amount);
        std::optional<Bytes> data = dataOf(r.data);
        Bytes fromScript = outputScript(from.hash, from.kind);
        Bytes toScript = outputScript(to.hash, to.kind);
        // A request without feePerByte uses kDefaultFeePerByte.
        Plan plan = planPayment(fromScript, r.utxos, r.rawTxs, toScript, amount, data,
                                r.feePerByte.value_or(kDefaultFeePerByte));
        json outputs = json::array();
        for (const TxOutput &out : plan.outputs)
            outputs.push_back(outputObject(describeOutput(out.value, out.script, r.versions)));
        a["fee"] = std::to_string(plan.fee);
        a["outputs"] = std::move(outputs);
        a["totalIn"] = std::to_string(plan.totalIn);
        break;
    }
    case Op::DecodeTx: {
        std::optional<Bytes> bytes = fromHex(r.hex);
        if (!bytes)
            fail("transaction is not hex");
        // The txid is computed from the raw bytes before decoding. Bytes that decodeTransaction
        // rejects still fail the whole operation.
        std::string txid = txidOf(*bytes);
        DecodedTransaction tx = decodeTransaction(*bytes);
        json inputs = json::array();
        for (const DecodedInput &in : tx.inputs)
            inputs.push_back(txidText(in.txid) + ":" + std::to_string(in.vout));
        json outputs = json::array();
        for (const DecodedOutput &out : tx.outputs)
            outputs.push_back(outputObject(describeOutput(out.value, out.script, r.versions)));
        a["inputs"] = std::move(inputs);
        a["outputs"] = std::move(outputs);
        a["txid"] = std::move(txid);
        break;
    }
    case Op::BuildPayment: {
        SecretKey key = keyFromHex(r.key);
        DecodedAddress to = decodeAddress(r.toAddress, r.versions);
        Koinu amount = amountOf(r.amount);
        std::optional<Bytes> data = dataOf(r.data);
        Bytes toScript = outputScript(to.hash, to.kind);
        SignedPayment signedTx = buildPayment(key, r.utxos, r.rawTxs, toScript, amount, data,
                                              r.feePerByte.value_or(kDefaultFeePerByte));
        a["fee"] = std::to_string(signedTx.fee);
        a["hex"] = std::move(signedTx.hex);
        a["txid"] = std::move(signedTx.txid);
        break;
    }
    }
    return a;
}

std::string answerText(const char *request)
{
    json answer;
    if (request == nullptr) {
        // A null pointer gets an error answer instead of being read.
        answer = {{"error", "no request"}};
    } else {
        std::string_view text(request);
        // Validity is checked before any reading, so the reader and debugQuoted can assume
        // well-formed UTF-8. Exceptions other than ReadError and Failure leave this function.
        if (!isValidUtf8(text)) {
            answer = {{"error", "request is not UTF-8"}};
        } else {
            try {
                reader::Parser parser(text);
                Request r = readRequest(parser);
                answer = dispatchRequest(r);
            } catch (const reader::ReadError &e) {
                answer = {{"error", "bad request: " + e.message}};
            } catch (const Failure &f) {
                answer = {{"error", f.message}};
            }
        }
    }
    // Compact, as json::dump writes it, but into storage of our own: dump's string would leave a
    // key's text behind in each buffer it outgrew.
    std::string out;
    out.reserve(1024);
    WipingStringBuf buffer(out);
    std::ostream stream(&buffer);
    // With badbit in the exception mask, an exception from the buffer, such as bad_alloc while
    // growing, is rethrown by the stream instead of only setting the flag. It then reaches
    // wallet_core_request, which aborts.
    stream.exceptions(std::ios::badbit);
    stream << answer;
    // This wipe must come after the write: the answer's own key strings are wiped only once their
    // text has been copied into `out`.
    wipeSecrets(answer);
    return out;
}

} // namespace wallet

extern "C" char *wallet_core_request(const char *request)
{
    try {
        std::string text = wallet::answerText(request);
        // One extra byte holds the terminating NUL, which c_str() supplies to memcpy.
        char *answer = static_cast<char *>(std::malloc(text.size() + 1));
        if (answer == nullptr)
            throw std::bad_alloc();
        std::memcpy(answer, text.c_str(), text.size() + 1);
        // The caller's copy is the only one left; the local string is wiped before it goes away.
        wallet::wipe(text.data(), text.size());
        return answer;
    } catch (const std::bad_alloc &) {
        std::fputs("wallet core: out of memory\n", stderr);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "wallet core: internal fault: %s\n", e.what());
    } catch (...) {
        std::fputs("wallet core: internal fault\n", stderr);
    }
    // No partial answer leaves the core.
    std::abort();
}

extern "C" void wallet_core_free(char *answer)
{
    if (answer == nullptr)
        return;
    // The length is taken with strlen, so this expects a pointer returned by wallet_core_request.
    // That text is compact JSON, which escapes control characters, so it has no NUL before its
    // end. The terminator is wiped too.
    wallet::wipe(answer, std::strlen(answer) + 1);
    std::free(answer);
}
