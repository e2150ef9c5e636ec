#include "lib/signing.h"

#include "lib/failure.h"
#include "lib/script.h"
#include "lib/transaction.h"

#include <secp256k1.h>

#include <cstdlib>

namespace wallet {

namespace {

constexpr std::uint8_t kSighashAll = 0x01;
// An input with an empty script: its fixed fields and the script's one-byte length.
constexpr std::size_t kEmptyInputSize = kInputFixedBytes + 1;
// The most a signature script of a compressed key takes: the signature's push (1 + at most 71
// bytes of DER, as a low s never needs a padding byte, + the sighash type byte) and the key's
// push (1 + 33).
constexpr std::size_t kSignatureScriptMaxBytes = 107;
// Room reserved per output of a signed transaction: an address output takes 34; a longer output
// only makes the buffer grow.
constexpr std::size_t kOutputReserveBytes = 40;

} // namespace

std::vector<Hash256> signatureHashes(const std::vector<PlanInput> &inputs,
                                     const std::vector<TxOutput> &outputs, ByteView spentScript)
{
    const std::size_t n = inputs.size();

    // Every input with an empty script, back to back.
    Bytes emptyInputs;
    emptyInputs.reserve(n * kEmptyInputSize);
    for (const PlanInput &in : inputs)
        appendInput(emptyInputs, in.txid, in.vout, {});

    Bytes head;
    appendUint32(head, 1);
    writeCompactSize(n, head);

    Bytes tail;
    writeCompactSize(outputs.size(), tail);
    for (const TxOutput &out : outputs)
        appendOutput(tail, out.value, out.script);
    appendUint32(tail, 0);           // lock time
    appendUint32(tail, kSighashAll); // hash type

    std::vector<Hash256> hashes;
    hashes.reserve(n);
    Sha256 prefix;
    prefix.update(head);
    Bytes signedInput;
    for (std::size_t i = 0; i < n; ++i) {
        signedInput.clear();
        appendInput(signedInput, inputs[i].txid, inputs[i].vout, spentScript);
        Sha256 h = prefix;
        h.update(signedInput);
        const std::size_t after = (i + 1) * kEmptyInputSize;
        h.update(emptyInputs.data() + after, emptyInputs.size() - after);
        h.update(tail);
        hashes.push_back(sha256(h.finish()));
        prefix.update(emptyInputs.data() + i * kEmptyInputSize, kEmptyInputSize);
    }
    return hashes;
}

SignedPayment signPlan(const SecretKey &key, const Plan &plan)
{
    return signPlan(key, compressedPublicKey(key), plan);
}

SignedPayment signPlan(const SecretKey &key, const PublicKey &publicKey, const Plan &plan)
{
    const Bytes ownScript = outputScript(hash160(publicKey), AddressKind::PayToPubkeyHash);
    if (ownScript != plan.fromScript)
        fail("this key does not own the plan's inputs");

    const std::vector<Hash256> hashes = signatureHashes(plan.inputs, plan.outputs, ownScript);
    const secp256k1_context *ctx = secpContext();

    Bytes tx;
    tx.reserve(kVersionBytes + kCountMaxBytes +
               plan.inputs.size() * (kEmptyInputSize + kSignatureScriptMaxBytes) + kCountMaxBytes +
               plan.outputs.size() * kOutputReserveBytes + kLockTimeBytes);
    appendUint32(tx, 1);
    writeCompactSize(plan.inputs.size(), tx);
    Bytes scriptSig;
    for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
        secp256k1_ecdsa_signature signature;
        // The default nonce function is RFC 6979 with HMAC-SHA256; the result has a low s.
        if (secp256k1_ecdsa_sign(ctx, &signature, hashes[i].data(), key.data(), nullptr, nullptr) !=
            1)
            std::abort(); // cannot happen for a validated key
        std::uint8_t der[73];
        std::size_t derLength = 72;
        secp256k1_ecdsa_signature_serialize_der(secp256k1_context_static, der, &derLength,
                                                &signature);
        der[derLength++] = kSighashAll;

        scriptSig.clear();
        appendPush(scriptSig, ByteView(der, derLength));
        scriptSig.push_back(0x21);
        scriptSig.insert(scriptSig.end(), publicKey.begin(), publicKey.end());
        appendInput(tx, plan.inputs[i].txid, plan.inputs[i].vout, scriptSig);
    }
    writeCompactSize(plan.outputs.size(), tx);
    for (const TxOutput &out : plan.outputs)
        appendOutput(tx, out.value, out.script);
    appendUint32(tx, 0);

    SignedPayment result;
    result.hex = toHex(tx);
    result.txid = txidOf(tx);
    result.fee = plan.fee;
    return result;
}

SignedPayment buildPayment(const SecretKey &key, const std::vector<Utxo> &utxos,
                           const RawTxs &rawTxs, ByteView toScript, Koinu amount,
                           const std::optional<Bytes> &data, Koinu feePerByte)
{
    const PublicKey publicKey = compressedPublicKey(key);
    const Bytes fromScript = outputScript(hash160(publicKey), AddressKind::PayToPubkeyHash);
    Plan plan = planPayment(fromScript, utxos, rawTxs, toScript, amount, data, feePerByte);
    return signPlan(key, publicKey, plan);
}

} // namespace wallet
