#pragma once
// Requests for the benchmarks: a wallet key, its unspent outputs and their previous transactions,
// all made before anything is timed.

#include "lib/keys.h"
#include "lib/planning.h"
#include "lib/transaction.h"
#include "wallet_core.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline const char *const kKeyHex =
    "00000000000000000000000000000000000000000000000000000000c0ffee42";

inline wallet::SecretKey key()
{
    return wallet::keyFromHex(kKeyHex);
}

inline const wallet::Bytes &ownScript()
{
    static const wallet::Bytes script = wallet::payToPubkeyHashScript(key());
    return script;
}

inline std::string ownAddress()
{
    return wallet::encodeAddress(
        {wallet::hash160(wallet::compressedPublicKey(key())), wallet::AddressKind::PayToPubkeyHash},
        wallet::Versions{});
}

inline wallet::Bytes otherScript(std::uint32_t n)
{
    wallet::Hash160 h;
    for (std::size_t i = 0; i < h.size(); ++i)
        h[i] = static_cast<std::uint8_t>(n >> (8 * (i % 4)));
    return wallet::outputScript(h, wallet::AddressKind::PayToPubkeyHash);
}

// The payee: a pay-to-script-hash address.
inline std::string payeeAddress()
{
    wallet::Hash160 h;
    h.fill(0x5a);
    return wallet::encodeAddress({h, wallet::AddressKind::PayToScriptHash}, wallet::Versions{});
}

// Unspent outputs and previous transactions in request form.
struct Wallet {
    nlohmann::json utxos = nlohmann::json::array();
    nlohmann::json rawTxs = nlohmann::json::object();
    wallet::Koinu total = 0;
    std::size_t count = 0;
};

// A previous transaction of one input (with an input script of `inputScript` bytes) and the
// given outputs; `salt` makes it unique. Lists the outputs paying the wallet.
inline void addPrevious(Wallet &w, std::uint32_t salt, std::size_t inputScript,
                        const std::vector<wallet::TxOutput> &outputs)
{
    wallet::Transaction tx;
    wallet::TxInput in;
    for (std::size_t i = 0; i < in.txid.size(); ++i)
        in.txid[i] = static_cast<std::uint8_t>((salt >> (8 * (i % 4))) + i);
    in.script.assign(inputScript, 0x51);
    tx.inputs.push_back(in);
    tx.outputs = outputs;
    wallet::Bytes bytes = wallet::serializeTransaction(tx);
    std::string txid = wallet::txidOf(bytes);
    w.rawTxs[txid] = wallet::toHex(bytes);
    const std::string own = wallet::toHex(ownScript());
    for (std::size_t vout = 0; vout < outputs.size(); ++vout) {
        if (outputs[vout].script != ownScript())
            continue;
        w.utxos.push_back({{"txid", txid},
                           {"vout", vout},
                           {"value", std::to_string(outputs[vout].value)},
                           {"script", own},
                           {"confirmations", 1 + (salt + vout) % 50}});
        w.total += outputs[vout].value;
        ++w.count;
    }
}

// The fee estimate of n inputs without data, for amounts of at least 0.01 DOGE.
inline wallet::Koinu feeOf(std::size_t n, wallet::Koinu feePerByte)
{
    return (wallet::kBaseEstimateBytes + wallet::kInputEstimateBytes * n) * feePerByte;
}

// A request of the wallet's outputs paying `amount` to the payee.
inline std::string paymentRequest(const Wallet &w, const char *op, wallet::Koinu amount,
                                  wallet::Koinu feePerByte)
{
    nlohmann::json r = {{"op", op},
                        {"utxos", w.utxos},
                        {"rawTxs", w.rawTxs},
                        {"toAddress", payeeAddress()},
                        {"amount", std::to_string(amount)},
                        {"feePerByte", feePerByte}};
    if (std::string(op) == "buildPayment")
        r["key"] = kKeyHex;
    else
        r["fromAddress"] = ownAddress();
    return r.dump();
}

inline std::string ask(const std::string &request)
{
    char *answer = wallet_core_request(request.c_str());
    std::string out = answer;
    wallet_core_free(answer);
    return out;
}

// A benchmark whose setup went wrong reports it, and the program then exits with a failure, so
// that a smoke run notices.
inline bool &failed()
{
    static bool flag = false;
    return flag;
}

inline bool setupFails(benchmark::State &state, bool ok, const std::string &what)
{
    if (ok)
        return false;
    std::fprintf(stderr, "%s\n", what.c_str());
    failed() = true;
    state.SkipWithError(what.c_str());
    return true;
}

} // namespace bench

#define BENCH_MAIN()                                                                               \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                    \
            return 1;                                                                              \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return bench::failed() ? 1 : 0;                                                            \
    }
