// The local bridge's simulation: a Dogecoin and an Orvanta chain in memory, the bridge between
// them, and the bridge's HTTP API over both. It keeps no clock of its own: blocks come when its
// owner mines them (the server on timers, a test by hand), and every answer is computed from the
// chains as they stand.
//
// - A Dogecoin address gets a few outputs from a faucet the first time it is watched.
// - A Dogecoin payment to a wallet's deposit address becomes a deposit that counts confirmations up
//   to its tier, is then credited on Orvanta less the bridge's fee ("crediting", then "credited"),
//   or waits for room under the circulation limit, or is held when it is outside the limits.
// - An Orvanta payment to the reserve address with peg-out data becomes a withdrawal that is
//   "pending" once in a block and "paid" one block later by a Dogecoin payment less the fee.
//
// Not thread-safe: one thread owns it.
#pragma once

#include "BridgeWallet.h"
#include "Chain.h"

#include "lib/script.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace devbridge {

struct BridgeSettings {
    Koinu vmFee = 1'000'000;    // 0.01 DOGE, kept from each deposit
    Koinu dogeFee = 10'000'000; // 0.1 DOGE, kept from each withdrawal
    Koinu minDeposit = 100'000'000;
    Koinu minPegOut = 200'000'000;
    Koinu maxDeposit = 10'000 * wallet::kKoinuPerDoge;
    Koinu maxCirculating = 1'000'000 * wallet::kKoinuPerDoge;
    int depositConfirmations = 40;
    struct Tier {
        Koinu upTo = 0;
        int confirmations = 0;
    };
    std::vector<Tier> confirmationTiers{{1'000 * wallet::kKoinuPerDoge, 6},
                                        {10'000 * wallet::kKoinuPerDoge, 20}};
    // What the faucet gives a newly watched Dogecoin address, one output each.
    std::vector<Koinu> faucetOutputs{500 * wallet::kKoinuPerDoge, 2'500 * wallet::kKoinuPerDoge,
                                     12'000 * wallet::kKoinuPerDoge};
    // Miners' fee rates of the bridge's own payments, koinu per byte.
    Koinu dogecoinFeePerByte = 1'000;
    Koinu orvantaFeePerByte = 100;
    std::int64_t dogecoinStartHeight = 5'120'000;
    std::int64_t orvantaStartHeight = 1'200'000;
};

struct HttpResult {
    int status = 200;
    std::string body; // JSON
};

class Simulation {
public:
    using Clock = std::function<std::int64_t()>; // seconds since 1970

    // seed: 32 bytes from which every key of the bridge is made.
    Simulation(wallet::ByteView seed, BridgeSettings settings = {}, Clock clock = {});

    // One request of the bridge's API ("GET", "/api/info", ""), answered from the chains.
    HttpResult handle(std::string_view method, std::string_view target, std::string_view body);

    void mineDogecoin();
    void mineOrvanta();

    // While paused, deposits are not credited and withdrawals are not paid; both go on after.
    void pause(std::string reason);
    void resume();
    const std::optional<std::string> &pausedReason() const { return paused_; }

    // The Dogecoin node falls behind and catches up: while it syncs, the Dogecoin address views
    // and broadcasts answer 503 and deposits wait. A progress of 1 or more ends the sync.
    void setDogecoinSync(double progress);
    bool dogecoinSyncing() const { return syncing_; }
    double dogecoinSyncProgress() const { return syncProgress_; }

    void setMaxCirculating(Koinu limit);
    // Pays every held deposit back to its wallet's address; returns how many.
    int refundHeld();

    const Chain &dogecoin() const { return dogecoin_; }
    const Chain &orvanta() const { return orvanta_; }
    const BridgeSettings &settings() const { return settings_; }
    std::string depositAddressOf(const std::string &walletAddress);
    std::string reserveAddress() const;

    nlohmann::json info() const;
    nlohmann::json status() const;
    // Orvanta DOGE outside the bridge's reserve, and what the bridge holds on Dogecoin for them.
    Koinu circulating() const;
    Koinu locked() const;

    // Told after every change that a client would want to refresh for.
    void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }
    // Told what the bridge did, one line at a time; never a key.
    void setLogger(std::function<void(const std::string &)> logger) { log_ = std::move(logger); }

private:
    struct Deposit {
        OutPoint outpoint;
        Koinu amount = 0;
        std::string walletAddress;
        int required = 0;
        std::string status; // "confirming", "waiting_for_capacity", "crediting", "credited",
                            // "held", "refunded"
        std::optional<std::string> reason;
        std::optional<Koinu> credited;
        std::optional<std::string> creditTxid;
        std::optional<std::string> refundTxid;
    };
    struct PegOut {
        std::string txid;
        wallet::Bytes payoutScript;
        std::string payoutAddress;
        Koinu amount = 0;
        std::string status; // "unknown" until in a block, then "pending", then "paid"
        std::int64_t finalHeight = 0;
        std::optional<std::string> paymentTxid;
    };
    struct DepositScript {
        std::string walletAddress;
        wallet::Bytes redeemScript;
    };

    std::int64_t now() const;
    wallet::Signers signers() const;
    void changed();
    void log(const std::string &line);

    // Routes: each returns the JSON body of a good answer or throws an HttpError or Refusal.
    nlohmann::json addressView(const std::string &address, bool dogecoin);
    nlohmann::json watch(std::string_view body);
    nlohmann::json deposits(const std::string &address);
    nlohmann::json pegOut(const std::string &txid) const;
    nlohmann::json rawTransaction(const std::string &txid, bool dogecoin) const;
    nlohmann::json broadcast(std::string_view body, bool dogecoin);
    nlohmann::json depositAddress(std::string_view body);

    // A wallet address in its canonical text; registers its deposit address.
    std::string walletAddress(std::string_view text);
    int requiredConfirmations(Koinu amount) const;
    void noticeDogecoin(const std::string &txid);
    void noticeOrvanta(const std::string &txid);
    // Moves deposits and withdrawals on as far as the chains and the options allow.
    void advance();
    void credit(Deposit &deposit);
    void payOut(PegOut &pegOut);

    BridgeSettings settings_;
    Clock clock_;
    BridgeKeys keys_;
    std::vector<std::string> signerHex_;
    wallet::Bytes reserveScript_;
    wallet::Bytes payoutScript_;
    Chain dogecoin_;
    Chain orvanta_;

    std::set<std::string> watched_;
    std::map<std::string, DepositScript> depositScripts_; // by deposit output script bytes
    std::vector<Deposit> deposits_;
    std::vector<PegOut> pegOuts_;
    std::map<std::string, std::size_t> pegOutByTxid_;

    std::optional<std::string> paused_;
    bool syncing_ = false;
    double syncProgress_ = 1.0;

    std::function<void()> changed_;
    std::function<void(const std::string &)> log_;
};

} // namespace devbridge
