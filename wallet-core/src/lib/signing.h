#pragma once
// Signing a plan: one SIGHASH_ALL signature per input, all inputs paying the key's own address;
// and building a payment, which plans and signs in one step.

#include "lib/keys.h"
#include "lib/planning.h"

namespace wallet {

struct SignedPayment {
    std::string hex;
    std::string txid;
    Koinu fee = 0;
};

// Plans the payment again for the key's own address and signs exactly that plan.
SignedPayment buildPayment(const SecretKey &key, const std::vector<Utxo> &utxos,
                           const RawTxs &rawTxs, ByteView toScript, Koinu amount,
                           const std::optional<Bytes> &data, Koinu feePerByte);

SignedPayment signPlan(const SecretKey &key, const Plan &plan);
// The same for a caller that has already derived the key's compressed public key, which must be
// `compressedPublicKey(key)`: deriving it costs as much as one signature.
SignedPayment signPlan(const SecretKey &key, const PublicKey &publicKey, const Plan &plan);

// The legacy SIGHASH_ALL signature hash of every input of a transaction whose inputs all spend
// outputs paying `spentScript`: input i's preimage holds `spentScript` in input i and empty
// scripts elsewhere. The common prefix of successive preimages is hashed once.
std::vector<Hash256> signatureHashes(const std::vector<PlanInput> &inputs,
                                     const std::vector<TxOutput> &outputs, ByteView spentScript);

} // namespace wallet
