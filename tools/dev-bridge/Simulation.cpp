/*
 * Runs the bridge over two simulated chains. It routes HTTP requests to JSON answers, spots
 * Dogecoin payments to registered deposit scripts, credits them from the Orvanta reserve and pays
 * Orvanta withdrawals with the Dogecoin payout key. Deposits and withdrawals move through string
 * statuses: a deposit from confirming or held to crediting, waiting_for_capacity, credited or
 * refunded, and a withdrawal from unknown to pending to paid. advance() moves them after each
 * block, resume, end of sync or limit change. walletAddress must register an address's deposit
 * script before payments to it count as deposits.
 */
#include "Simulation.h"

#include "Amounts.h"

#include "lib/failure.h"
#include "lib/script.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace devbridge {

using nlohmann::json;
using wallet::Bytes;

namespace {

// A refusal with an HTTP status of its own.
struct HttpError {
    // Defaults to 400. This file also throws 404, 405 and 503, and handle() turns each into a JSON
    // error body with its own status.
    int status = 400;
    std::string message;
};

// Raw script bytes as the map key, so a deposit script matches only on exact byte equality.
std::string scriptKey(wallet::ByteView script)
{
    return std::string(script.begin(), script.end());
}

std::string dump(const json &value)
{
    // Invalid UTF-8, for example in an error message built from the request, is replaced instead
    // of throwing, so every answer can still be serialized.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The path of a request target, without query or fragment, percent-decoded.
std::string pathOf(std::string_view target)
{
    // The cut happens before decoding, so an encoded %3F stays part of the path.
    target = target.substr(0, target.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < target.size(); ++i) {
        // Only % followed by two hex digits is decoded: "a%2Fb" becomes "a/b", while a lone "%" or
        // "%zz" is copied as it is.
        if (target[i] == '%' && i + 2 < target.size() && wallet::hexDigit(target[i + 1]) >= 0 &&
            wallet::hexDigit(target[i + 2]) >= 0) {
            path.push_back(
                char(wallet::hexDigit(target[i + 1]) * 16 + wallet::hexDigit(target[i + 2])));
            i += 2;
        } else {
            path.push_back(target[i]);
        }
    }
    return path;
}

// The text of one field of a JSON object body.
std::string field(std::string_view body, const char *name)
{
    // Parsing with exceptions off gives a discarded value for bad JSON, which is_object rejects.
    // Malformed bodies and missing or non-text fields therefore all get the same 400.
    const json parsed = json::parse(body, nullptr, false);
    if (!parsed.is_object() || !parsed.contains(name) || !parsed[name].is_string())
        throw HttpError{400, std::string("the body must be a JSON object with the text \"") + name +
                                 "\""};
    return parsed[name].get<std::string>();
}

std::string transactionId(std::string_view text)
{
    if (text.size() != 64 || !wallet::isHex(text))
        throw HttpError{400, "a transaction id is 64 hexadecimal characters"};
    std::string id(text);
    // Lower case, so the lookup does not depend on how the client capitalised the hex.
    std::ranges::transform(id, id.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return id;
}

// The default Clock: Unix time in whole seconds.
std::int64_t systemNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The opening Dogecoin outputs: the faucet that funds watched addresses and the payout key that
// pays withdrawals.
std::vector<wallet::TxOutput> dogecoinAllocation(const BridgeKeys &keys)
{
    return {{wallet::payToPubkeyHashScript(keys.faucet), 100'000'000 * wallet::kKoinuPerDoge},
            {wallet::payToPubkeyHashScript(keys.payout), 400'000 * wallet::kKoinuPerDoge}};
}

std::vector<wallet::TxOutput> orvantaAllocation(const BridgeKeys &keys)
{
    return {{wallet::payToPubkeyHashScript(keys.reserve), 5'000'000 * wallet::kKoinuPerDoge},
            {wallet::payToPubkeyHashScript(keys.others), 250'000 * wallet::kKoinuPerDoge}};
}

std::vector<std::string> signerTexts(const BridgeKeys &keys)
{
    std::vector<std::string> texts;
    for (const wallet::PublicKey &key : keys.signerKeys())
        texts.push_back(wallet::toHex(key));
    return texts;
}

// The first 12 characters and an ellipsis for log lines. A shorter id is kept whole.
std::string shortId(const std::string &txid)
{
    return txid.substr(0, 12) + "…";
}

} // namespace

// The chains read settings_, clock_() and keys_, so those members must be set up before the
// chains. A Clock that is empty falls back to system time.
Simulation::Simulation(wallet::ByteView seed, BridgeSettings settings, Clock clock)
    : settings_(std::move(settings)), clock_(clock ? std::move(clock) : Clock(systemNow)),
      keys_(seed), signerHex_(signerTexts(keys_)),
      reserveScript_(wallet::payToPubkeyHashScript(keys_.reserve)),
      payoutScript_(wallet::payToPubkeyHashScript(keys_.payout)),
      dogecoin_(settings_.dogecoinStartHeight, clock_(), dogecoinAllocation(keys_)),
      orvanta_(settings_.orvantaStartHeight, clock_(), orvantaAllocation(keys_))
{
}

std::int64_t Simulation::now() const
{
    return clock_();
}

// Both callbacks are optional, and a Simulation without them runs silently.
void Simulation::changed()
{
    if (changed_)
        changed_();
}

void Simulation::log(const std::string &line)
{
    if (log_)
        log_(line);
}

// Built afresh from the cached hex keys each time. The same set goes into every deposit redeem
// script and the info answer.
wallet::Signers Simulation::signers() const
{
    wallet::Signers signers;
    signers.required = BridgeKeys::requiredSignatures;
    for (const std::string &key : signerHex_)
        signers.publicKeys.push_back(key);
    return signers;
}

std::string Simulation::reserveAddress() const
{
    return wallet::encodeAddress({wallet::hash160(wallet::compressedPublicKey(keys_.reserve)),
                                  wallet::AddressKind::PayToPubkeyHash},
                                 {});
}

// Validates an address and re-encodes it to one canonical spelling, which watched_ and the deposit
// records compare against. It also registers the deposit script derived from the address and the
// signers, so a later payment to that script becomes a deposit for the address. try_emplace leaves
// an existing entry unchanged on repeated calls.
std::string Simulation::walletAddress(std::string_view text)
{
    wallet::DecodedAddress decoded;
    try {
        decoded = wallet::decodeAddress(text, {});
    } catch (const wallet::Failure &failure) {
        throw HttpError{400, "invalid address: " + failure.message};
    }
    const std::string canonical = wallet::encodeAddress(decoded, {});
    Bytes redeem = wallet::depositRedeemScript(decoded, signers());
    const Bytes script =
        wallet::outputScript(wallet::hash160(redeem), wallet::AddressKind::PayToScriptHash);
    depositScripts_.try_emplace(scriptKey(script), DepositScript{canonical, std::move(redeem)});
    return canonical;
}

// walletAddress runs first, so the address handed out is backed by a registered deposit script.
std::string Simulation::depositAddressOf(const std::string &address)
{
    const std::string canonical = walletAddress(address);
    return wallet::depositAddress(wallet::decodeAddress(canonical, {}), signers(), {});
}

json Simulation::info() const
{
    json tiers = json::array();
    for (const BridgeSettings::Tier &tier : settings_.confirmationTiers)
        tiers.push_back({{"upTo", dogeText(tier.upTo)}, {"confirmations", tier.confirmations}});
    // The peg address is the pay-to-script-hash of the plain multisignature script, with no
    // deposit prefix.
    const Bytes peg = multisigScript(BridgeKeys::requiredSignatures, keys_.signerKeys());
    return {
        {"dogecoinNetwork", "dogecoin-local"},
        {"orvantaNetwork", "orvanta-local"},
        {"pegAddress",
         wallet::encodeAddress({wallet::hash160(peg), wallet::AddressKind::PayToScriptHash}, {})},
        {"reserveAddress", reserveAddress()},
        {"signers", {{"required", BridgeKeys::requiredSignatures}, {"publicKeys", signerHex_}}},
        {"depositConfirmations", settings_.depositConfirmations},
        {"vmFee", dogeText(settings_.vmFee)},
        {"dogeFee", dogeText(settings_.dogeFee)},
        {"minDeposit", dogeText(settings_.minDeposit)},
        {"minPegOut", dogeText(settings_.minPegOut)},
        {"maxDeposit", dogeText(settings_.maxDeposit)},
        {"maxCirculating", dogeText(settings_.maxCirculating)},
        {"dogeWallet", true},
        {"confirmationTiers", tiers},
    };
}

Koinu Simulation::circulating() const
{
    return orvanta_.unspentTotal(reserveScript_, true);
}

// What backs the Orvanta supply: the payout key's unspent Dogecoin plus each deposit that is
// crediting or credited. Held, confirming, waiting and refunded deposits do not count.
Koinu Simulation::locked() const
{
    Koinu total = dogecoin_.unspentTotal(payoutScript_);
    for (const Deposit &d : deposits_) {
        if (d.status == "crediting" || d.status == "credited")
            total += d.amount;
    }
    return total;
}

json Simulation::status() const
{
    const std::int64_t height = dogecoin_.height();
    // While syncing, headers run ahead of the height by (1 - progress) * 2000, rounded, with a
    // minimum of 1. Progress 0.25 shows 1500 blocks behind, and 0.9996 still shows 1.
    const std::int64_t behind =
        syncing_ ? std::max<std::int64_t>(1, std::llround((1.0 - syncProgress_) * 2000)) : 0;
    json answer = {
        {"orvantaHeight", orvanta_.height()},
        {"dogecoinHeight", height},
        {"dogecoinSync",
         {{"headers", height + behind}, {"progress", syncProgress_}, {"syncing", syncing_}}},
        {"audit",
         {{"locked", dogeText(locked())},
          {"circulating", dogeText(circulating())},
          {"solvent", locked() >= circulating()}}},
        {"dogecoinBlockTime", dogecoin_.tip().time},
    };
    // The pause reason appears only while paused, so a client can take its absence to mean
    // running.
    if (paused_)
        answer["paused"] = {{"reason", *paused_}};
    return answer;
}

// Strips /api/, then an optional doge/ that selects the Dogecoin chain. Each route checks its
// method only after its path has matched, so a wrong method on a known path gives 405 and an
// unknown path 404. Refusal and library Failure become 400 with an "error" body.
HttpResult Simulation::handle(std::string_view method, std::string_view target,
                              std::string_view body)
{
    try {
        const std::string path = pathOf(target);
        if (!path.starts_with("/api/"))
            throw HttpError{404, "not found"};
        std::string_view rest = std::string_view(path).substr(5);
        const bool doge = rest.starts_with("doge/");
        if (doge)
            rest.remove_prefix(5);
        const auto allow = [&](std::string_view wanted) {
            if (method != wanted)
                throw HttpError{405, "method not allowed"};
        };
        // The one segment after a prefix, or nothing when the path is not of that form.
        const auto after = [&](std::string_view prefix) -> std::optional<std::string> {
            // With rest "address/abc" and prefix "address/" this gives "abc". "address/" alone and
            // "address/a/b" give nothing.
            if (!rest.starts_with(prefix) || rest.size() == prefix.size())
                return std::nullopt;
            const std::string_view segment = rest.substr(prefix.size());
            if (segment.find('/') != std::string_view::npos)
                return std::nullopt;
            return std::string(segment);
        };

        json answer;
        // info, status, deposits, pegout and deposit-address exist only without doge/, and watch
        // only with it. address, rawtx and tx serve both chains.
        if (!doge && rest == "info") {
            allow("GET");
            answer = info();
        } else if (!doge && rest == "status") {
            allow("GET");
            answer = status();
        } else if (const auto address = after("address/")) {
            allow("GET");
            answer = addressView(*address, doge);
        } else if (doge && rest == "watch") {
            allow("POST");
            answer = watch(body);
        } else if (const auto address = after("deposits/"); address && !doge) {
            allow("GET");
            answer = deposits(*address);
        } else if (const auto txid = after("pegout/"); txid && !doge) {
            allow("GET");
            answer = pegOut(transactionId(*txid));
        } else if (const auto txid = after("rawtx/")) {
            allow("GET");
            answer = rawTransaction(transactionId(*txid), doge);
        } else if (rest == "tx") {
            allow("POST");
            answer = broadcast(body, doge);
        } else if (!doge && rest == "deposit-address") {
            allow("POST");
            answer = depositAddress(body);
        } else {
            throw HttpError{404, "not found"};
        }
        return {200, dump(answer)};
    } catch (const HttpError &error) {
        return {error.status, dump({{"error", error.message}})};
    } catch (const Refusal &refusal) {
        return {400, dump({{"error", refusal.what()}})};
    } catch (const wallet::Failure &failure) {
        return {400, dump({{"error", failure.message}})};
    }
}

json Simulation::addressView(const std::string &text, bool dogecoin)
{
    // walletAddress runs before the checks, so even a 503 or 404 answer registers the address's
    // deposit script. Only Dogecoin views need the address to be watched and the node to be caught
    // up.
    const std::string address = walletAddress(text);
    if (dogecoin && syncing_)
        throw HttpError{503, "the bridge's Dogecoin node is catching up"};
    if (dogecoin && !watched_.contains(address))
        throw HttpError{404, "this address is not watched yet"};
    const wallet::DecodedAddress decoded = wallet::decodeAddress(address, {});
    const ScriptSummary summary =
        (dogecoin ? dogecoin_ : orvanta_).summary(wallet::outputScript(decoded.hash, decoded.kind));
    json utxos = json::array();
    for (const UnspentOutput &o : summary.unspent) {
        // The value is in koinu as a decimal string, while the balances and history are DOGE text.
        utxos.push_back({{"txid", o.outpoint.txid},
                         {"vout", o.outpoint.vout},
                         {"value", std::to_string(o.value)},
                         {"script", wallet::toHex(o.script)},
                         {"confirmations", o.confirmations}});
    }
    json history = json::array();
    for (const HistoryItem &item : summary.history) {
        history.push_back({{"txid", item.txid},
                           {"net", signedDogeText(item.net)},
                           {"confirmations", item.confirmations},
                           {"time", item.time}});
    }
    return {{"address", address},
            {"confirmed", signedDogeText(summary.confirmed)},
            {"pending", signedDogeText(summary.pending)},
            {"utxos", utxos},
            {"history", history}};
}

json Simulation::watch(std::string_view body)
{
    const std::string address = walletAddress(field(body, "address"));
    // Only the first watch of an address pays the faucet: insert().second is false on a repeat,
    // which just echoes the address. The faucet pays one output per configured amount.
    if (watched_.insert(address).second) {
        const wallet::DecodedAddress decoded = wallet::decodeAddress(address, {});
        const Bytes script = wallet::outputScript(decoded.hash, decoded.kind);
        std::vector<wallet::TxOutput> outputs;
        Koinu total = 0;
        for (const Koinu value : settings_.faucetOutputs) {
            outputs.push_back({script, value});
            total += value;
        }
        try {
            const std::string txid = payFrom(dogecoin_, keys_.faucet, std::move(outputs),
                                             settings_.dogecoinFeePerByte, now());
            log("faucet: " + dogeText(total) + " DOGE to " + address + " in " + txid);
            noticeDogecoin(txid);
        } catch (const Refusal &refusal) {
            log(std::string("faucet: nothing for ") + address + ": " + refusal.what());
        }
        changed();
    }
    return {{"address", address}, {"watching", true}};
}

json Simulation::deposits(const std::string &text)
{
    const std::string address = walletAddress(text);
    json list = json::array();
    // Reverse order lists the newest deposit first. Confirmations are read live from the chain.
    for (auto it = deposits_.rbegin(); it != deposits_.rend(); ++it) {
        const Deposit &d = *it;
        if (d.walletAddress != address)
            continue;
        json entry = {{"txid", d.outpoint.txid},
                      {"vout", d.outpoint.vout},
                      {"amount", dogeText(d.amount)},
                      {"confirmations", dogecoin_.confirmations(d.outpoint.txid)},
                      {"required", d.required},
                      {"status", d.status}};
        if (d.reason)
            entry["reason"] = *d.reason;
        if (d.credited)
            entry["credited"] = dogeText(*d.credited);
        if (d.creditTxid)
            entry["creditTxid"] = *d.creditTxid;
        if (d.refundTxid)
            entry["refundTxid"] = *d.refundTxid;
        list.push_back(std::move(entry));
    }
    return list;
}

json Simulation::pegOut(const std::string &txid) const
{
    const auto it = pegOutByTxid_.find(txid);
    // Unknown ids and withdrawals not yet in an Orvanta block both report unknown. From pending
    // on, the answer adds the DOGE to be paid.
    if (it == pegOutByTxid_.end())
        return {{"status", "unknown"}};
    const PegOut &p = pegOuts_[it->second];
    json answer = {{"status", p.status}};
    if (p.status != "unknown")
        answer["pays"] = dogeText(p.amount - settings_.dogeFee);
    if (p.paymentTxid) {
        answer["paymentTxid"] = *p.paymentTxid;
        answer["paymentConfirmations"] = dogecoin_.confirmations(*p.paymentTxid);
    }
    return answer;
}

json Simulation::rawTransaction(const std::string &txid, bool dogecoin) const
{
    const ChainTx *tx = (dogecoin ? dogecoin_ : orvanta_).find(txid);
    if (!tx)
        throw HttpError{404, "no transaction " + txid};
    return {{"hex", wallet::toHex(tx->raw)}};
}

json Simulation::broadcast(std::string_view body, bool dogecoin)
{
    const std::string hex = field(body, "hex");
    // The body is read before the sync check, so a bad body gives 400 even while the node catches
    // up.
    if (dogecoin && syncing_)
        throw HttpError{503, "the bridge's Dogecoin node is catching up"};
    const std::optional<Bytes> raw = wallet::fromHex(hex);
    if (!raw)
        throw Refusal("the transaction is not hexadecimal");
    Chain &chain = dogecoin ? dogecoin_ : orvanta_;
    const std::size_t before = chain.mempoolSize();
    const std::string txid = chain.submit(*raw, now());
    // Noticing depends on the mempool growing, not on the returned txid. A submit that adds
    // nothing records no deposit or withdrawal and writes no log line.
    if (chain.mempoolSize() != before) {
        log(std::string(dogecoin ? "dogecoin" : "orvanta") + ": took " + txid +
            " into the mempool");
        if (dogecoin)
            noticeDogecoin(txid);
        else
            noticeOrvanta(txid);
        changed();
    }
    return {{"txid", txid}};
}

json Simulation::depositAddress(std::string_view body)
{
    return {{"depositAddress", depositAddressOf(field(body, "address"))}};
}

// The first tier in listed order whose upTo covers the amount wins. Tiers (100 DOGE, 1) and (1000
// DOGE, 6) give 6 for 500 DOGE, and an amount above every tier falls back to depositConfirmations.
int Simulation::requiredConfirmations(Koinu amount) const
{
    for (const BridgeSettings::Tier &tier : settings_.confirmationTiers) {
        if (tier.upTo >= amount)
            return tier.confirmations;
    }
    return settings_.depositConfirmations;
}

void Simulation::noticeDogecoin(const std::string &txid)
{
    const ChainTx *tx = dogecoin_.find(txid);
    // Each output paying a registered deposit script becomes its own Deposit, so one transaction
    // can create several.
    for (std::uint32_t vout = 0; vout < tx->tx.outputs.size(); ++vout) {
        const wallet::TxOutput &o = tx->tx.outputs[vout];
        const auto script = depositScripts_.find(scriptKey(o.script));
        if (script == depositScripts_.end())
            continue;
        Deposit d;
        d.outpoint = {txid, vout};
        d.amount = o.value;
        d.walletAddress = script->second.walletAddress;
        d.required = requiredConfirmations(o.value);
        d.status = "confirming";
        // A maxDeposit of zero means no upper limit. Deposits outside the limits are held for
        // refundHeld, not refused.
        if (settings_.maxDeposit != 0 && o.value > settings_.maxDeposit) {
            d.status = "held";
            d.reason =
                "larger than the beta maximum of " + dogeText(settings_.maxDeposit) + " DOGE";
        } else if (o.value < settings_.minDeposit) {
            d.status = "held";
            d.reason = "smaller than the minimum of " + dogeText(settings_.minDeposit) + " DOGE";
        }
        log("deposit " + shortId(txid) + ":" + std::to_string(vout) + " of " + dogeText(o.value) +
            " DOGE for " + d.walletAddress + ": " +
            (d.reason ? "held, " + *d.reason
                      : std::to_string(d.required) + " confirmations needed"));
        deposits_.push_back(std::move(d));
    }
}

// A withdrawal pays the reserve and carries a data output naming a Dogecoin payout address. The
// amount is the sum of all reserve outputs, and the first such data output sets the payee.
void Simulation::noticeOrvanta(const std::string &txid)
{
    const ChainTx *tx = orvanta_.find(txid);
    Koinu amount = 0;
    std::optional<wallet::DecodedAddress> payout;
    for (const wallet::TxOutput &o : tx->tx.outputs) {
        if (o.script == reserveScript_) {
            amount += o.value;
            continue;
        }
        const wallet::OutputClass output = wallet::classifyOutput(o.script);
        if (output.kind == wallet::OutputClass::Kind::Data && output.pegOut && !payout)
            payout = output.pegOut;
    }
    if (amount == 0 || !payout)
        return;
    // No record is kept, so pegOut answers unknown for this transaction.
    if (amount < settings_.minPegOut) {
        log("withdrawal " + shortId(txid) + " of " + dogeText(amount) +
            " DOGE is below the minimum; not paid");
        return;
    }
    PegOut p;
    p.txid = txid;
    p.payoutScript = wallet::outputScript(payout->hash, payout->kind);
    p.payoutAddress = wallet::encodeAddress(*payout, {});
    p.amount = amount;
    p.status = "unknown";
    log("withdrawal " + shortId(txid) + " of " + dogeText(amount) + " DOGE to " + p.payoutAddress +
        ": waiting for an Orvanta block");
    // The stored index stays valid because records are only ever appended to pegOuts_.
    pegOutByTxid_[txid] = pegOuts_.size();
    pegOuts_.push_back(std::move(p));
}

void Simulation::credit(Deposit &d)
{
    // The credit is the deposit minus vmFee, floored at zero: 100 DOGE with a 1 DOGE fee credits
    // 99. If it would lift circulation past maxCirculating, the deposit waits and advance()
    // retries it later. The log line is written only on the first wait.
    const Koinu net = d.amount > settings_.vmFee ? d.amount - settings_.vmFee : 0;
    if (circulating() + net > settings_.maxCirculating) {
        if (d.status != "waiting_for_capacity")
            log("deposit " + shortId(d.outpoint.txid) +
                ": waiting for room under the circulation limit");
        d.status = "waiting_for_capacity";
        return;
    }
    const wallet::DecodedAddress to = wallet::decodeAddress(d.walletAddress, {});
    try {
        const std::string txid =
            payFrom(orvanta_, keys_.reserve, {{wallet::outputScript(to.hash, to.kind), net}},
                    settings_.orvantaFeePerByte, now());
        d.status = "crediting";
        d.credited = net;
        d.creditTxid = txid;
        log("deposit " + shortId(d.outpoint.txid) + ": crediting " + dogeText(net) + " DOGE in " +
            txid);
        noticeOrvanta(txid);
    } catch (const Refusal &refusal) {
        log("deposit " + shortId(d.outpoint.txid) + ": cannot credit: " + refusal.what());
    }
}

void Simulation::payOut(PegOut &p)
{
    // Pays the amount minus dogeFee, floored at zero. A failed payment leaves the withdrawal
    // pending, so the next advance retries it.
    const Koinu pays = p.amount > settings_.dogeFee ? p.amount - settings_.dogeFee : 0;
    try {
        const std::string txid = payFrom(dogecoin_, keys_.payout, {{p.payoutScript, pays}},
                                         settings_.dogecoinFeePerByte, now());
        p.status = "paid";
        p.paymentTxid = txid;
        log("withdrawal " + shortId(p.txid) + ": paid " + dogeText(pays) + " DOGE to " +
            p.payoutAddress + " in " + txid);
        noticeDogecoin(txid);
    } catch (const Refusal &refusal) {
        log("withdrawal " + shortId(p.txid) + ": cannot pay: " + refusal.what());
    }
}

void Simulation::advance()
{
    // Deposits turn credited once the credit has one Orvanta confirmation, even while paused. New
    // credits and payouts wait while the bridge is paused or the node is syncing. A deposit
    // credited in this pass is marked credited only on a later pass.
    const bool moving = !paused_ && !syncing_;
    for (Deposit &d : deposits_) {
        if (d.status == "crediting" && orvanta_.confirmations(*d.creditTxid) >= 1) {
            d.status = "credited";
            log("deposit " + shortId(d.outpoint.txid) + ": credited");
        }
        const bool confirmed =
            d.status == "confirming" && dogecoin_.confirmations(d.outpoint.txid) >= d.required;
        if (moving && (confirmed || d.status == "waiting_for_capacity"))
            credit(d);
    }
    for (PegOut &p : pegOuts_) {
        if (p.status == "unknown") {
            const ChainTx *tx = orvanta_.find(p.txid);
            if (tx->height) {
                p.status = "pending";
                p.finalHeight = *tx->height;
                log("withdrawal " + shortId(p.txid) + ": final on Orvanta, pending");
            }
        } else if (p.status == "pending" && moving && orvanta_.height() > p.finalHeight) {
            payOut(p);
        }
    }
}

void Simulation::mineDogecoin()
{
    // Only non-empty blocks are logged, but every block runs advance, so confirmation counts move
    // even on empty blocks.
    const Block &block = dogecoin_.mine(now());
    if (!block.txids.empty())
        log("dogecoin block " + std::to_string(block.height) + ": " +
            std::to_string(block.txids.size()) + " transactions");
    advance();
    changed();
}

void Simulation::mineOrvanta()
{
    const Block &block = orvanta_.mine(now());
    if (!block.txids.empty())
        log("orvanta block " + std::to_string(block.height) + ": " +
            std::to_string(block.txids.size()) + " transactions");
    advance();
    changed();
}

void Simulation::pause(std::string reason)
{
    // A second pause replaces the reason.
    paused_ = std::move(reason);
    log("paused: " + *paused_);
    changed();
}

void Simulation::resume()
{
    if (!paused_)
        return;
    paused_.reset();
    log("resumed");
    // Runs advance at once, so work that came due while paused moves without waiting for a block.
    advance();
    changed();
}

void Simulation::setDogecoinSync(double progress)
{
    // Progress of 1 or more ends syncing. The stored value is clamped to 0 to 1, and the log line
    // is written only when the state changes. Ending sync runs advance at once.
    const bool syncing = progress < 1.0;
    syncProgress_ = std::clamp(progress, 0.0, 1.0);
    if (syncing != syncing_)
        log(syncing ? "the Dogecoin node is catching up" : "the Dogecoin node has caught up");
    syncing_ = syncing;
    if (!syncing_)
        advance();
    changed();
}

void Simulation::setMaxCirculating(Koinu limit)
{
    settings_.maxCirculating = limit;
    log("circulation limit: " + dogeText(limit) + " DOGE (now " + dogeText(circulating()) +
        " DOGE circulate)");
    // Raising the limit lets waiting_for_capacity deposits be credited in this very advance.
    advance();
    changed();
}

int Simulation::refundHeld()
{
    // Sends each held deposit back to its wallet address, signed with signer keys 0 and 1, and
    // returns how many succeeded. Failures are logged and stay held for a later call.
    int refunded = 0;
    for (Deposit &d : deposits_) {
        if (d.status != "held")
            continue;
        const wallet::DecodedAddress to = wallet::decodeAddress(d.walletAddress, {});
        // The redeem script is found by the deposit's wallet address. That address's registered
        // script is the one the deposit paid.
        const auto script = std::ranges::find_if(depositScripts_, [&](const auto &entry) {
            return entry.second.walletAddress == d.walletAddress;
        });
        // A signed multisignature input is about 300 bytes; the fee is counted for 400.
        const Koinu fee = 400 * settings_.dogecoinFeePerByte;
        try {
            const std::string txid =
                spendMultisig(dogecoin_, d.outpoint, script->second.redeemScript,
                              {&keys_.signers[0], &keys_.signers[1]},
                              wallet::outputScript(to.hash, to.kind), fee, now());
            d.status = "refunded";
            d.refundTxid = txid;
            ++refunded;
            log("deposit " + shortId(d.outpoint.txid) + ": refunded in " + txid);
        } catch (const Refusal &refusal) {
            log("deposit " + shortId(d.outpoint.txid) + ": cannot refund: " + refusal.what());
        }
    }
    if (refunded > 0)
        changed();
    return refunded;
}

} // namespace devbridge
