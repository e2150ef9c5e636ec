// The bridge's own keys and the payments it makes with them. Every key comes from one 32-byte
// seed, so a bridge started again from the same demo folder has the same signers and addresses.
// Keys never leave this object except into signatures; nothing here writes or logs them.
#pragma once

#include "Chain.h"

#include "lib/keys.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace devbridge {

struct BridgeKeys {
    explicit BridgeKeys(wallet::ByteView seed);

    std::array<wallet::SecretKey, 3> signers; // the 2-of-3 signer set
    wallet::SecretKey reserve;                // Orvanta: credits deposits, receives withdrawals
    wallet::SecretKey payout;                 // Dogecoin: pays withdrawals out
    wallet::SecretKey faucet;                 // Dogecoin: gives new addresses their first DOGE
    wallet::SecretKey others;                 // Orvanta: what other users of the bridge hold

    static constexpr int requiredSignatures = 2;
    std::vector<wallet::PublicKey> signerKeys() const;
};

// Pays outputs from the unspent outputs of key's own address (the mempool's included), largest
// first, with the change back to that address and a fee of feePerByte for the estimated size;
// the transaction goes through the chain's node rules like any other. Returns its id. Throws
// Refusal when the address holds too little.
std::string payFrom(Chain &chain, const wallet::SecretKey &key,
                    std::vector<wallet::TxOutput> outputs, Koinu feePerByte, std::int64_t now);

// Spends one output of a pay-to-script-hash multisignature address with the signatures of the
// first `required` signers, paying its value less fee to one script. Returns the id.
std::string spendMultisig(Chain &chain, const OutPoint &outpoint, const wallet::Bytes &redeemScript,
                          const std::vector<const wallet::SecretKey *> &signers,
                          const wallet::Bytes &to, Koinu fee, std::int64_t now);

} // namespace devbridge
