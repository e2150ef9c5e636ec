#include "ffi/dispatch.h"

#include "lib/failure.h"
#include "lib/signing.h"
#include "lib/text.h"
#include "wallet_core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace wallet {

namespace {

using nlohmann::json;

json outputObject(const OutputDescription &d)
{
    json o = json::object();
    o["kind"] = d.kind == OutputClass::Kind::Address ? "address"
                : d.kind == OutputClass::Kind::Data  ? "data"
                                                     : "other";
    o["script"] = d.script;
    o["value"] = std::to_string(d.value);
    if (d.kind == OutputClass::Kind::Address)
        o["address"] = d.address;
    if (d.kind == OutputClass::Kind::Data) {
        o["data"] = d.data;
        o["withdrawalTo"] = d.withdrawalTo ? json(*d.withdrawalTo) : json(nullptr);
    }
    return o;
}

Koinu amountOf(std::string_view text)
{
    std::optional<Koinu> amount = parseKoinu(text);
    if (!amount)
        fail("amount must be koinu");
    return *amount;
}

std::optional<Bytes> dataOf(const std::optional<std::string_view> &text)
{
    if (!text || text->empty())
        return std::nullopt;
    std::optional<Bytes> bytes = fromHex(*text);
    if (!bytes)
        fail("data is not hex");
    return bytes;
}

// The key texts of an answer (moved into it, never copied) are wiped once it has been written out.
void wipeSecrets(json &answer)
{
    for (const char *name : {"key", "wif"}) {
        auto it = answer.find(name);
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
        answer = {{"error", "no request"}};
    } else {
        std::string_view text(request);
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
    // Written into storage reserved up front, so that a key's text is never left behind in a
    // buffer the string outgrew.
    std::string out;
    out.reserve(1024);
    nlohmann::detail::serializer<json> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                              nlohmann::detail::error_handler_t::strict);
    writer.dump(answer, false, false, 0);
    wipeSecrets(answer);
    return out;
}

} // namespace wallet

extern "C" char *wallet_core_request(const char *request)
{
    try {
        std::string text = wallet::answerText(request);
        char *answer = static_cast<char *>(std::malloc(text.size() + 1));
        if (answer == nullptr)
            throw std::bad_alloc();
        std::memcpy(answer, text.c_str(), text.size() + 1);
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
    wallet::wipe(answer, std::strlen(answer) + 1);
    std::free(answer);
}
