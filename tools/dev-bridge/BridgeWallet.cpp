/*
 * Derives every bridge key from one seed by hashing the seed with a role label, and builds the
 * bridge's own payments on a Chain. payFrom picks the key's largest unspent outputs, adds change
 * and signs a pay-to-pubkey-hash plan. spendMultisig builds a one-input, one-output spend of a
 * multisignature output and signs it with the given signers. Both hand the raw bytes to
 * Chain::submit, so the node rules decide whether the transaction is taken.
 */
#include "BridgeWallet.h"

#include "Amounts.h"

#include "lib/failure.h"
#include "lib/script.h"
#include "lib/signing.h"

#include <algorithm>

namespace devbridge {

namespace {

// Hashes the seed followed by "orvanta dev bridge key: <role>/<attempt>" with SHA-256 and takes
// the digest as a secret key, counting attempt up from 0 until the digest is a valid key. The same
// seed and role therefore give the same key on every run. The digest is wiped on both paths, so no
// copy of the key bytes stays behind.
wallet::SecretKey roleKey(wallet::ByteView seed, const std::string &role)
{
    for (int attempt = 0;; ++attempt) {
        wallet::SecureBytes material(seed.begin(), seed.end());
        const std::string label = "orvanta dev bridge key: " + role + "/" + std::to_string(attempt);
        material.insert(material.end(), label.begin(), label.end());
        wallet::Hash256 digest = wallet::sha256(material);
        try {
            wallet::SecretKey key = wallet::secretKeyFromBytes(digest);
            wallet::wipe(digest.data(), digest.size());
            return key;
        } catch (const wallet::Failure &) {
            // Outside the curve's range: practically never; the next attempt differs.
            wallet::wipe(digest.data(), digest.size());
        }
    }
}

// Turns a hex transaction id into the fixed-size TxId that plan inputs and node inputs carry.
wallet::TxId txidBytes(const std::string &text)
{
    wallet::TxId id{};
    wallet::decodeHexInto(text, id.data());
    return id;
}

// A signed pay-to-pubkey-hash input is at most 148 bytes, an output 34, the rest 10.
constexpr std::uint64_t inputSize = 148;
constexpr std::uint64_t outputSize = 34;
constexpr std::uint64_t baseSize = 10;

} // namespace

// Each role has its own label, so the seven keys differ from one another and come back unchanged
// for the same seed.
BridgeKeys::BridgeKeys(wallet::ByteView seed)
    : signers{roleKey(seed, "signer 1"), roleKey(seed, "signer 2"), roleKey(seed, "signer 3")},
      reserve(roleKey(seed, "reserve")), payout(roleKey(seed, "payout")),
      faucet(roleKey(seed, "faucet")), others(roleKey(seed, "others"))
{
}

std::vector<wallet::PublicKey> BridgeKeys::signerKeys() const
{
    std::vector<wallet::PublicKey> keys;
    for (const wallet::SecretKey &key : signers)
        keys.push_back(wallet::compressedPublicKey(key));
    return keys;
}

std::string payFrom(Chain &chain, const wallet::SecretKey &key,
                    std::vector<wallet::TxOutput> outputs, Koinu feePerByte, std::int64_t now)
{
    const wallet::PublicKey publicKey = wallet::compressedPublicKey(key);
    wallet::Plan plan;
    plan.fromScript =
        wallet::outputScript(wallet::hash160(publicKey), wallet::AddressKind::PayToPubkeyHash);
    Koinu amount = 0;
    for (const wallet::TxOutput &o : outputs)
        amount += o.value;

    std::vector<UnspentOutput> candidates = chain.unspent(plan.fromScript);
    // Largest first, so the fewest inputs cover the amount; stable_sort keeps the chain's order
    // among equal values.
    std::ranges::stable_sort(candidates, [](const UnspentOutput &a, const UnspentOutput &b) {
        return a.value > b.value;
    });
    // The fee always counts a change output.
    const auto feeFor = [&](std::size_t inputs) {
        // Example: one input and one payment output at 1 koinu per byte gives 10 + 148 + 34 × 2 =
        // 226 koinu.
        return (baseSize + inputSize * inputs + outputSize * (outputs.size() + 1)) * feePerByte;
    };
    // Adds candidates until the inputs so far cover the amount plus the fee for that many inputs.
    // Each added input raises the fee by 148 bytes' worth, so the check is repeated with the new
    // count. At least one input is taken whenever any candidate exists.
    for (const UnspentOutput &candidate : candidates) {
        if (plan.totalIn >= amount + feeFor(plan.inputs.size()) && !plan.inputs.empty())
            break;
        plan.inputs.push_back(
            {txidBytes(candidate.outpoint.txid), candidate.outpoint.vout, candidate.value});
        plan.totalIn += candidate.value;
    }
    plan.fee = feeFor(plan.inputs.size());
    // This is also reached when the candidates run out before covering the amount and fee.
    if (plan.inputs.empty() || plan.totalIn < amount + plan.fee)
        throw Refusal("the bridge's address holds " + dogeText(plan.totalIn) +
                      " DOGE, too little to pay " + dogeText(amount) + " DOGE");
    plan.outputs = std::move(outputs);
    // A change of zero adds no output, even though the fee was reckoned with one.
    if (const Koinu change = plan.totalIn - amount - plan.fee; change > 0)
        plan.outputs.push_back({plan.fromScript, change});

    const wallet::SignedPayment signedPayment = wallet::signPlan(key, publicKey, plan);
    const auto raw = wallet::fromHex(signedPayment.hex);
    return chain.submit(*raw, now);
}

std::string spendMultisig(Chain &chain, const OutPoint &outpoint, const wallet::Bytes &redeemScript,
                          const std::vector<const wallet::SecretKey *> &signers,
                          const wallet::Bytes &to, Koinu fee, std::int64_t now)
{
    const ChainTx *previous = chain.find(outpoint.txid);
    if (!previous || outpoint.vout >= previous->tx.outputs.size())
        throw Refusal("no output " + outpoint.txid + ":" + std::to_string(outpoint.vout));
    // The value comes from the chain's record of the earlier transaction, and the fee must leave a
    // positive amount to pay on.
    const Koinu value = previous->tx.outputs[outpoint.vout].value;
    if (value <= fee)
        throw Refusal("the output is too small to pay its fee");

    NodeTransaction tx;
    // Sequence 0xffffffff is the final value. The input script stays empty while the signature
    // hash is computed.
    tx.inputs.push_back({txidBytes(outpoint.txid), outpoint.vout, {}, 0xffffffff});
    tx.outputs.push_back({to, value - fee});
    // Input 0 is signed against the redeem script, as pay-to-script-hash signing requires, before
    // the input script is filled in.
    const wallet::Hash256 hash = signatureHash(tx, 0, redeemScript);
    wallet::Bytes script{0x00}; // the extra item OP_CHECKMULTISIG takes
    // Signatures go in the order of signers, which must follow the order of the keys in the redeem
    // script for OP_CHECKMULTISIG to match them.
    for (const wallet::SecretKey *signer : signers)
        wallet::appendPush(script, signHash(*signer, hash));
    // The redeem script is pushed last, so the node can check it against the address's script hash
    // and then run it.
    wallet::appendPush(script, redeemScript);
    tx.inputs[0].script = std::move(script);
    return chain.submit(writeTransaction(tx), now);
}

} // namespace devbridge
