/*
 * Chooses which of the wallet's confirmed outputs pay for a payment, takes them in order of
 * largest listed value, and settles the fee and any change. PreviousTxs decodes each candidate's
 * previous transaction once per id and keeps it, including any failure. A stored failure is raised
 * again for every candidate with that id. The value spent comes from the decoded transaction, not
 * from the listing. FeeRule prices a given number of inputs, checking for overflow, and the loop
 * stops at the first run of candidates whose total covers the payment plus that price.
 */
#include "lib/planning.h"

#include "lib/failure.h"
#include "lib/script.h"

#include <algorithm>
#include <memory>

namespace wallet {

namespace {

[[noreturn]] void tooLarge()
{
    fail("the amount and the fee are too large");
}

// The sort key of a candidate: its value text as a number, 0 when it does not read.
Koinu sortKey(std::string_view text) noexcept
{
    // The listed value only orders the candidates. An unreadable one sorts as zero, at the end,
    // but can still be spent at its real value.
    return parseKoinu(text).value_or(0);
}

// A previous transaction, read once per request however many candidates it serves.
struct PreviousTx {
    Bytes bytes;
    TxId id{};
    DecodedTransaction tx;
    std::optional<std::string> failure;
};

class PreviousTxs {
public:
    explicit PreviousTxs(const RawTxs &raw) : raw_(raw) {}

    // The checked transaction of the candidate's id, or the candidate's failure.
    const PreviousTx &get(std::string_view txid)
    {
        // Outputs of one transaction often follow each other: no lookup for those.
        if (last_ == nullptr || txid != lastTxid_) {
            // Map keys are views of the ids passed in, so the texts they point into must outlive
            // this object.
            auto [it, inserted] = seen_.try_emplace(txid);
            if (inserted)
                it->second = load(txid);
            last_ = it->second.get();
            lastTxid_ = txid;
        }
        // A stored failure is raised again on every request for that id, not only on the first.
        if (last_->failure)
            fail(*last_->failure);
        return *last_;
    }

private:
    std::unique_ptr<PreviousTx> load(std::string_view txid)
    {
        auto prev = std::make_unique<PreviousTx>();
        try {
            auto entry = raw_.find(txid);
            if (entry == raw_.end())
                fail("no transaction " + std::string(txid));
            std::string_view hex = entry->second;
            prev->bytes.resize(hex.size() / 2);
            if (!decodeHexInto(hex, prev->bytes.data()))
                fail("transaction is not hex");
            prev->id = txidBytesOf(prev->bytes);
            // The decoded bytes must hash to the requested id, so a different transaction sent
            // under that id is refused.
            if (txidText(prev->id) != txid)
                fail("the server sent the wrong transaction for " + std::string(txid));
            prev->tx = decodeTransaction(prev->bytes);
        } catch (Failure &f) {
            prev->failure = std::move(f.message);
        }
        return prev;
    }

    const RawTxs &raw_;
    std::unordered_map<std::string_view, std::unique_ptr<PreviousTx>> seen_;
    const PreviousTx *last_ = nullptr;
    std::string_view lastTxid_;
};

// fee(n) = extra + (base + kInputEstimateBytes * n) * feePerByte, or nothing when it does not
// fit in 64 bits.
struct FeeRule {
    Koinu extra;
    std::uint64_t base;
    Koinu feePerByte;

    std::optional<Koinu> fee(std::uint64_t inputs) const noexcept
    {
        std::uint64_t size, fee;
        // Example: 2 inputs without data at 1000 koinu per byte give (149 * 2 + 78) * 1000 =
        // 376,000. A payment below 1,000,000 koinu adds 1,000,000 extra.
        if (__builtin_mul_overflow(kInputEstimateBytes, inputs, &size) ||
            __builtin_add_overflow(size, base, &size) ||
            __builtin_mul_overflow(size, feePerByte, &fee) ||
            __builtin_add_overflow(fee, extra, &fee))
            return std::nullopt;
        return fee;
    }
};

std::optional<Koinu> add(Koinu a, std::optional<Koinu> b) noexcept
{
    Koinu sum;
    if (!b || __builtin_add_overflow(a, *b, &sum))
        return std::nullopt;
    return sum;
}

} // namespace

Plan planPayment(ByteView fromScript, const std::vector<Utxo> &utxos, const RawTxs &rawTxs,
                 ByteView toScript, Koinu amount, const std::optional<Bytes> &data,
                 Koinu feePerByte)
{
    if (amount < kSmallestPayment)
        fail("the smallest payment is " + formatDoge(kSmallestPayment) + " DOGE");

    const std::string ownScript = toHex(fromScript);
    struct Candidate {
        const Utxo *utxo;
        Koinu key;
    };
    std::vector<Candidate> candidates;
    // A candidate needs at least one confirmation, and its listed script text must equal toHex of
    // the wallet's script. The comparison is on text, so the listing must spell the script in that
    // same hex form.
    for (const Utxo &u : utxos)
        if (u.confirmations >= 1 && u.script == ownScript)
            candidates.push_back({&u, sortKey(u.value)});
    // The sort is stable, so outputs of equal listed value keep the listing's order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.key > b.key; });

    Plan plan;
    plan.outputs.push_back({Bytes(toScript.begin(), toScript.end()), amount});
    if (data) {
        // The data output is OP_RETURN followed by one push of the data, worth 0 koinu. It follows
        // the payment output, and any change comes last.
        Bytes script{0x6a};
        appendPush(script, *data);
        plan.outputs.push_back({std::move(script), 0});
    }

    const FeeRule rule{amount < kSmallPaymentLimit ? kSmallPaymentExtra : 0,
                       data ? kBaseEstimateBytesWithData + data->size() : kBaseEstimateBytes,
                       feePerByte};

    PreviousTxs previous(rawTxs);
    Koinu totalIn = 0;
    Koinu need = amount; // no candidate, no fee
    // The fee is recomputed after each input, since each input adds to the size. Example at 1000
    // per byte, paying 5,000,000 from candidates of 4,000,000 and 3,000,000: after one input the
    // need is 5,227,000 and not met. After two it is 5,376,000 against 7,000,000, which leaves
    // change of 1,624,000.
    for (const Candidate &c : candidates) {
        const Utxo &u = *c.utxo;
        const PreviousTx &prev = previous.get(u.txid);
        const DecodedTransaction &tx = prev.tx;
        if (u.vout >= tx.outputs.size())
            fail("transaction " + std::string(u.txid) + " has no output " + std::to_string(u.vout));
        const DecodedOutput &spent = tx.outputs[u.vout];
        if (!std::equal(spent.script.begin(), spent.script.end(), fromScript.begin(),
                        fromScript.end()))
            fail("output " + std::string(u.txid) + ":" + std::to_string(u.vout) + " is not yours");
        PlanInput &in = plan.inputs.emplace_back();
        in.txid = prev.id; // the candidate's id text, which the transaction hashes to
        in.vout = u.vout;
        in.value = spent.value;
        if (__builtin_add_overflow(totalIn, spent.value, &totalIn))
            tooLarge();
        // A need that cannot be written down ends planning here: no later candidate is looked at.
        std::optional<Koinu> needed = add(amount, rule.fee(plan.inputs.size()));
        if (!needed)
            tooLarge();
        need = *needed;
        if (totalIn >= need)
            break;
    }

    Koinu fee = need - amount;
    // With no candidates, need stays equal to the amount, which is at least kSmallestPayment, so a
    // totalIn of 0 fails here.
    if (totalIn < need)
        fail("not enough confirmed DOGE: have " + formatDoge(totalIn) + ", need " +
             formatDoge(need) + " including the fee");

    Koinu change = totalIn - need;
    // Change below the threshold is not paid out but added to the fee. For example, change of
    // 500,000 makes the fee totalIn - amount, and the cap below counts it.
    if (change >= kChangeThreshold)
        plan.outputs.push_back({Bytes(fromScript.begin(), fromScript.end()), change});
    else
        fee = totalIn - amount;

    if (fee > kFeeCap)
        fail("the fee would be " + formatDoge(fee) + " DOGE; refusing to sign");

    plan.fromScript.assign(fromScript.begin(), fromScript.end());
    plan.fee = fee;
    plan.totalIn = totalIn;
    return plan;
}

} // namespace wallet
