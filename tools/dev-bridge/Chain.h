// One simulated network: its blocks, the transactions in them, a mempool and the unspent outputs,
// kept in memory. Every transaction is real: its id is the double SHA-256 of its bytes, and a
// transaction is taken only when the node rules pass (its inputs exist and are unspent, also by
// the mempool; its signatures verify; its outputs do not exceed its inputs). Blocks come only when
// the owner mines one, which takes every transaction of the mempool.
#pragma once

#include "NodeRules.h"

#include "lib/amount.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace devbridge {

using wallet::Koinu;

struct OutPoint {
    std::string txid;
    std::uint32_t vout = 0;
    auto operator<=>(const OutPoint &) const = default;
};

struct ChainTx {
    std::string txid;
    wallet::Bytes raw;
    NodeTransaction tx;
    std::optional<std::int64_t> height; // the block that holds it
    std::int64_t time = 0;              // when the node first saw it; the block's time once mined
    std::uint64_t arrival = 0;          // order in which the node took it
};

struct Block {
    std::int64_t height = 0;
    std::int64_t time = 0;
    std::vector<std::string> txids;
};

struct UnspentOutput {
    OutPoint outpoint;
    Koinu value = 0;
    wallet::Bytes script;
    std::int64_t confirmations = 0; // 0 while its transaction waits in the mempool
};

struct HistoryItem {
    std::string txid;
    std::int64_t net = 0; // koinu; negative when the transaction took some away
    std::int64_t confirmations = 0;
    std::int64_t time = 0;
};

// One output script as the network sees it.
struct ScriptSummary {
    std::int64_t confirmed = 0;         // koinu: the effect of the transactions in blocks
    std::int64_t pending = 0;           // koinu: the effect of those in the mempool
    std::vector<UnspentOutput> unspent; // not spent by any transaction, the mempool's included
    std::vector<HistoryItem> history;   // newest first: the mempool, then by block, latest first
};

class Chain {
public:
    // A chain whose first block, at `height`, holds one coinbase transaction paying allocation.
    Chain(std::int64_t height, std::int64_t time, const std::vector<wallet::TxOutput> &allocation);

    std::int64_t height() const;
    const Block &tip() const;
    const std::string &genesisTxid() const;

    // Checks a transaction as a node does and puts it into the mempool; returns its id. A
    // transaction that is already in the mempool is taken again and gives its id. Throws Refusal.
    std::string submit(wallet::ByteView raw, std::int64_t now);
    // A new block holding every transaction of the mempool, in the order the node took them.
    const Block &mine(std::int64_t time);

    const ChainTx *find(const std::string &txid) const;
    // 0 while in the mempool, 1 in the latest block, and so on.
    std::int64_t confirmations(const ChainTx &tx) const;
    std::int64_t confirmations(const std::string &txid) const;
    std::size_t mempoolSize() const;

    ScriptSummary summary(wallet::ByteView script) const;
    // Unspent outputs paying script, the mempool's included, in the order their transactions came.
    std::vector<UnspentOutput> unspent(wallet::ByteView script) const;
    // The value of every unspent output, the mempool's included; only those paying `script`, or
    // all but those when `except` is set.
    Koinu unspentTotal(wallet::ByteView script, bool except = false) const;

private:
    // The output an outpoint names, or null.
    const wallet::TxOutput *output(const OutPoint &outpoint) const;
    void add(ChainTx tx);

    std::unordered_map<std::string, ChainTx> txs_;
    std::vector<std::string> mempool_;
    std::vector<Block> blocks_;
    std::map<OutPoint, std::string> spentBy_;
    // Transactions that pay or spend each output script (the script's bytes as the key).
    std::unordered_map<std::string, std::vector<std::string>> byScript_;
    std::uint64_t arrivals_ = 0;
};

} // namespace devbridge
