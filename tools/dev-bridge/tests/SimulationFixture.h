// A simulation with a fixed seed and clock, asked through its HTTP API exactly as the wallet asks,
// and wallets whose payments are planned and signed by the wallet core's own functions.
#pragma once

#include "Amounts.h"
#include "NodeRules.h"
#include "Simulation.h"

#include "lib/planning.h"
#include "lib/script.h"
#include "lib/signing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <string>

namespace devbridge::test {

using nlohmann::json;

struct Reply {
    int status = 0;
    json body;
};

// A wallet of one key, as the application holds it.
struct TestWallet {
    explicit TestWallet(std::uint8_t fill)
    {
        const std::vector<std::uint8_t> bytes(32, fill);
        key = wallet::secretKeyFromBytes(bytes);
        script = wallet::payToPubkeyHashScript(key);
        address = wallet::encodeAddress({wallet::hash160(wallet::compressedPublicKey(key)),
                                         wallet::AddressKind::PayToPubkeyHash},
                                        {});
    }
    wallet::SecretKey key;
    wallet::Bytes script;
    std::string address;
};

inline wallet::Bytes scriptOf(const std::string &address)
{
    const wallet::DecodedAddress decoded = wallet::decodeAddress(address, {});
    return wallet::outputScript(decoded.hash, decoded.kind);
}

inline const std::vector<std::uint8_t> &fixedSeed()
{
    static const std::vector<std::uint8_t> seed(32, 7);
    return seed;
}

class SimulationTest : public ::testing::Test {
public:
    SimulationTest() : sim(fixedSeed(), {}, [this] { return ++clock; }) {}

    Reply call(std::string_view method, const std::string &path, const json &body = nullptr)
    {
        const HttpResult result =
            sim.handle(method, path, body.is_null() ? std::string() : body.dump());
        return {result.status, json::parse(result.body)};
    }
    json get(const std::string &path)
    {
        const Reply reply = call("GET", path);
        EXPECT_EQ(reply.status, 200) << path << ": " << reply.body.dump();
        return reply.body;
    }
    json view(const TestWallet &w, bool dogecoin)
    {
        return get((dogecoin ? "/api/doge/address/" : "/api/address/") + w.address);
    }
    Reply broadcast(const std::string &hex, bool dogecoin)
    {
        return call("POST", dogecoin ? "/api/doge/tx" : "/api/tx", {{"hex", hex}});
    }
    // Watches the wallet's Dogecoin address and confirms the faucet's payment.
    void fund(const TestWallet &w)
    {
        ASSERT_EQ(call("POST", "/api/doge/watch", {{"address", w.address}}).status, 200);
        sim.mineDogecoin();
    }

    // A payment planned and signed by the wallet core from the wallet's confirmed outputs, as the
    // wallet makes it; the previous transactions come from the bridge.
    std::string pay(const TestWallet &w, bool dogecoin, const wallet::Bytes &to,
                    wallet::Koinu amount, const std::optional<wallet::Bytes> &data = std::nullopt)
    {
        const json v = view(w, dogecoin);
        std::deque<std::string> texts; // what the core's string views point into
        const auto keep = [&](std::string s) -> std::string_view {
            return texts.emplace_back(std::move(s));
        };
        std::vector<wallet::Utxo> utxos;
        wallet::RawTxs raw;
        for (const json &u : v["utxos"]) {
            wallet::Utxo utxo;
            utxo.txid = keep(u["txid"]);
            utxo.vout = u["vout"];
            utxo.value = keep(u["value"]);
            utxo.script = keep(u["script"]);
            utxo.confirmations = u["confirmations"];
            utxos.push_back(utxo);
            if (!raw.contains(utxo.txid)) {
                const json tx =
                    get((dogecoin ? "/api/doge/rawtx/" : "/api/rawtx/") + std::string(utxo.txid));
                raw.emplace(utxo.txid, keep(tx["hex"]));
            }
        }
        return wallet::buildPayment(w.key, utxos, raw, to, amount, data,
                                    dogecoin ? wallet::kDefaultFeePerByte : 100)
            .hex;
    }
    std::string send(const TestWallet &w, bool dogecoin, const wallet::Bytes &to,
                     wallet::Koinu amount, const std::optional<wallet::Bytes> &data = std::nullopt)
    {
        const Reply reply = broadcast(pay(w, dogecoin, to, amount, data), dogecoin);
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        return reply.body.value("txid", "");
    }

    // Every output that an address view lists comes from a served transaction that hashes to
    // its id and pays the view's address that value.
    void expectServedOutputsReal(const TestWallet &w, bool dogecoin)
    {
        const json v = view(w, dogecoin);
        for (const json &u : v["utxos"]) {
            const std::string txid = u["txid"];
            const json tx = get((dogecoin ? "/api/doge/rawtx/" : "/api/rawtx/") + txid);
            const auto bytes = wallet::fromHex(tx["hex"].get<std::string>());
            ASSERT_TRUE(bytes);
            EXPECT_EQ(wallet::txidOf(*bytes), txid);
            const wallet::DecodedTransaction decoded = wallet::decodeTransaction(*bytes);
            const std::size_t vout = u["vout"];
            ASSERT_LT(vout, decoded.outputs.size());
            EXPECT_EQ(wallet::toHex(decoded.outputs[vout].script), u["script"].get<std::string>());
            EXPECT_EQ(wallet::toHex(decoded.outputs[vout].script), wallet::toHex(w.script));
            EXPECT_EQ(std::to_string(decoded.outputs[vout].value), u["value"].get<std::string>());
        }
    }

    std::int64_t clock = 1'700'000'000;
    Simulation sim;
};

} // namespace devbridge::test
