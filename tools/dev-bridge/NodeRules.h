// How a simulated node reads a transaction and checks its signatures before it takes it: the whole
// legacy layout down to the lock time, and each input's signature script against the output it
// spends (pay-to-pubkey-hash, and pay-to-script-hash of an m-of-n multisignature script with or
// without the deposit prefix), over the legacy SIGHASH_ALL signature hash.
#pragma once

#include "lib/bytes.h"
#include "lib/hash.h"
#include "lib/keys.h"
#include "lib/transaction.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace devbridge {

// Why a node refuses something; the message is what the bridge answers in "error".
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NodeInput {
    wallet::TxId txid{}; // display order, as in the core
    std::uint32_t vout = 0;
    wallet::Bytes script;
    std::uint32_t sequence = 0xffffffff;
};

struct NodeTransaction {
    std::uint32_t version = 1;
    std::vector<NodeInput> inputs;
    std::vector<wallet::TxOutput> outputs;
    std::uint32_t lockTime = 0;
};

// Reads every byte: a transaction with bytes missing or left over, without inputs or outputs, or
// in the witness layout is refused.
NodeTransaction readTransaction(wallet::ByteView bytes);
wallet::Bytes writeTransaction(const NodeTransaction &tx);

// The legacy signature hash of input `index` for SIGHASH_ALL: that input carries scriptCode,
// every other input an empty script.
wallet::Hash256 signatureHash(const NodeTransaction &tx, std::size_t index,
                              wallet::ByteView scriptCode);

// A DER signature with low S over hash, followed by the SIGHASH_ALL byte.
wallet::Bytes signHash(const wallet::SecretKey &key, const wallet::Hash256 &hash);

// The pushed byte strings of a script made of pushes only; nothing when another opcode is in it.
std::optional<std::vector<wallet::Bytes>> readPushes(wallet::ByteView script);

// Checks the signature script of input `index` against the script of the output it spends.
// Refuses outputs that cannot be spent (data) or whose form the node does not know.
void verifyInput(const NodeTransaction &tx, std::size_t index, wallet::ByteView spentScript);

// A plain m-of-n multisignature redeem script over compressed keys.
wallet::Bytes multisigScript(int required, const std::vector<wallet::PublicKey> &keys);

} // namespace devbridge
