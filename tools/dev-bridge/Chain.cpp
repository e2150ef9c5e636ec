/*
 * Keeps one simulated network in memory. It holds every transaction by id, the mempool as an
 * ordered list of ids, the blocks as lists of ids, which transaction spends each outpoint, and
 * which transactions touch each output script. The constructor makes a first block with one
 * coinbase. submit checks a raw transaction against the node rules and queues it, add files it in
 * the indexes, and mine moves the whole mempool into a new block. summary, unspent and
 * unspentTotal read balances back out of those indexes. Nothing is ever erased, so ids stored in
 * one index always resolve in txs_.
 */
#include "Chain.h"

#include "Amounts.h"

#include "lib/script.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

namespace devbridge {

using wallet::Bytes;
using wallet::ByteView;

namespace {

// The output script's bytes as a string, which serves as the key of byScript_.
std::string key(ByteView script)
{
    return std::string(script.begin(), script.end());
}

std::string outpointText(const OutPoint &o)
{
    return o.txid + ":" + std::to_string(o.vout);
}

// Adds two amounts and throws Refusal, rather than wrapping around, when the sum would pass the
// largest Koinu.
Koinu sum(Koinu a, Koinu b)
{
    if (a > std::numeric_limits<Koinu>::max() - b)
        throw Refusal("the amounts of the transaction overflow");
    return a + b;
}

} // namespace

Chain::Chain(std::int64_t height, std::int64_t time,
             const std::vector<wallet::TxOutput> &allocation)
{
    NodeTransaction coinbase;
    NodeInput in;
    // The coinbase's one input names output 0xffffffff, which no transaction has, so add records
    // no spend for it.
    in.vout = 0xffffffff;
    // The block height, as a coinbase carries it, and a tag.
    Bytes heightBytes;
    // The height is written as four little-endian bytes, e.g. 100 gives 64 00 00 00.
    for (int i = 0; i < 4; ++i)
        heightBytes.push_back(std::uint8_t(height >> (8 * i)));
    wallet::appendPush(in.script, heightBytes);
    wallet::appendPush(in.script, wallet::view(std::string_view("orvanta dev bridge")));
    coinbase.inputs.push_back(std::move(in));
    coinbase.outputs = allocation;

    ChainTx tx;
    // The id is computed from the serialized bytes, in the same way submit computes it.
    tx.raw = writeTransaction(coinbase);
    tx.txid = wallet::txidOf(tx.raw);
    tx.tx = std::move(coinbase);
    tx.height = height;
    tx.time = time;
    // The first block is pushed before add, so height() and tip() are defined from here on. The
    // coinbase never passes through the mempool and is confirmed from the start.
    blocks_.push_back({height, time, {tx.txid}});
    add(std::move(tx));
}

std::int64_t Chain::height() const
{
    return blocks_.back().height;
}

const Block &Chain::tip() const
{
    return blocks_.back();
}

const std::string &Chain::genesisTxid() const
{
    return blocks_.front().txids.front();
}

const ChainTx *Chain::find(const std::string &txid) const
{
    const auto it = txs_.find(txid);
    return it == txs_.end() ? nullptr : &it->second;
}

std::int64_t Chain::confirmations(const ChainTx &tx) const
{
    // The block holding the transaction counts as 1: a transaction at height 100 on a chain at
    // height 102 has 3.
    return tx.height ? height() - *tx.height + 1 : 0;
}

std::int64_t Chain::confirmations(const std::string &txid) const
{
    const ChainTx *tx = find(txid);
    return tx ? confirmations(*tx) : 0;
}

std::size_t Chain::mempoolSize() const
{
    return mempool_.size();
}

const wallet::TxOutput *Chain::output(const OutPoint &outpoint) const
{
    const ChainTx *tx = find(outpoint.txid);
    if (!tx || outpoint.vout >= tx->tx.outputs.size())
        return nullptr;
    return &tx->tx.outputs[outpoint.vout];
}

std::string Chain::submit(ByteView raw, std::int64_t now)
{
    const std::string txid = wallet::txidOf(raw);
    // An id that is still in the mempool is taken again with no further checks; an id that is
    // already in a block is refused.
    if (const ChainTx *known = find(txid)) {
        if (known->height)
            throw Refusal("transaction " + txid + " is already in a block");
        return txid;
    }
    NodeTransaction tx = readTransaction(raw);

    Koinu in = 0;
    // spends catches one transaction naming the same outpoint twice; spentBy_ catches outpoints
    // that an earlier transaction spends, whether mined or waiting.
    std::set<OutPoint> spends;
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        const OutPoint outpoint{wallet::txidText(tx.inputs[i].txid), tx.inputs[i].vout};
        const std::string name = "input " + std::to_string(i);
        if (!spends.insert(outpoint).second)
            throw Refusal(name + " spends " + outpointText(outpoint) + " a second time");
        const wallet::TxOutput *spent = output(outpoint);
        if (!spent)
            throw Refusal(name + " spends an unknown output " + outpointText(outpoint));
        if (const auto by = spentBy_.find(outpoint); by != spentBy_.end()) {
            // Every id in spentBy_ was filed by add, so find does not return null here.
            const bool mined = find(by->second)->height.has_value();
            throw Refusal(
                name + " spends " + outpointText(outpoint) + ", which " +
                (mined ? "a transaction in a block" : "a transaction waiting for a block") +
                " already spends");
        }
        in = sum(in, spent->value);
    }
    Koinu out = 0;
    for (const wallet::TxOutput &o : tx.outputs)
        out = sum(out, o.value);
    // Any excess of inputs over outputs is the fee and is allowed; outputs larger than inputs are
    // refused.
    if (out > in)
        throw Refusal("the outputs (" + dogeText(out) + " DOGE) exceed the inputs (" +
                      dogeText(in) + " DOGE)");
    // Signatures are verified only after every amount check passes. output() is not null here,
    // because the first loop refused unknown outputs.
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        const OutPoint outpoint{wallet::txidText(tx.inputs[i].txid), tx.inputs[i].vout};
        verifyInput(tx, i, output(outpoint)->script);
    }

    // height stays empty, so the transaction counts as waiting until mine gives it a block.
    ChainTx accepted;
    accepted.txid = txid;
    accepted.raw.assign(raw.begin(), raw.end());
    accepted.tx = std::move(tx);
    accepted.time = now;
    mempool_.push_back(txid);
    add(std::move(accepted));
    return txid;
}

// Files a transaction in the indexes. It stamps an arrival number, marks each known outpoint it
// spends as spent by it, and lists it once under each distinct script it pays or spends from; the
// set prevents duplicate entries.
void Chain::add(ChainTx tx)
{
    tx.arrival = ++arrivals_;
    const std::string txid = tx.txid;
    std::set<std::string> scripts;
    for (const NodeInput &in : tx.tx.inputs) {
        const OutPoint outpoint{wallet::txidText(in.txid), in.vout};
        if (const wallet::TxOutput *spent = output(outpoint)) {
            spentBy_[outpoint] = txid;
            scripts.insert(key(spent->script));
        }
    }
    for (const wallet::TxOutput &o : tx.tx.outputs)
        scripts.insert(key(o.script));
    for (const std::string &script : scripts)
        byScript_[script].push_back(txid);
    txs_.emplace(txid, std::move(tx));
}

const Block &Chain::mine(std::int64_t time)
{
    Block block;
    block.height = height() + 1;
    // A block's time never falls before the tip's time.
    block.time = std::max(time, tip().time);
    // Takes the whole mempool in arrival order and leaves it empty; each of its transactions then
    // gets this block's height and time.
    block.txids = std::exchange(mempool_, {});
    for (const std::string &txid : block.txids) {
        ChainTx &tx = txs_.at(txid);
        tx.height = block.height;
        tx.time = block.time;
    }
    blocks_.push_back(std::move(block));
    return blocks_.back();
}

// For each transaction filed under the script, net is what it pays to the script minus what it
// spends from the script's outputs. For example, spending a 10 DOGE output and paying 3 DOGE
// change back gives −7 DOGE. The net goes to confirmed or pending depending on whether the
// transaction is in a block.
ScriptSummary Chain::summary(ByteView script) const
{
    ScriptSummary s;
    const auto it = byScript_.find(key(script));
    if (it == byScript_.end())
        return s;
    std::vector<const ChainTx *> txs;
    for (const std::string &txid : it->second)
        txs.push_back(&txs_.at(txid));
    for (const ChainTx *tx : txs) {
        std::int64_t net = 0;
        for (const NodeInput &in : tx->tx.inputs) {
            const wallet::TxOutput *spent = output({wallet::txidText(in.txid), in.vout});
            if (spent && std::ranges::equal(spent->script, script))
                net -= std::int64_t(spent->value);
        }
        for (std::uint32_t vout = 0; vout < tx->tx.outputs.size(); ++vout) {
            const wallet::TxOutput &o = tx->tx.outputs[vout];
            if (!std::ranges::equal(o.script, script))
                continue;
            net += std::int64_t(o.value);
        }
        (tx->height ? s.confirmed : s.pending) += net;
        s.history.push_back({tx->txid, net, confirmations(*tx), tx->time});
    }
    s.unspent = unspent(script);
    // Newest first: what waits for a block, then the blocks from the latest down.
    std::vector<std::size_t> order(txs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto newer = [&](std::size_t a, std::size_t b) {
        const auto rank = [&](const ChainTx *tx) {
            // Mempool transactions rank at the largest height and so come first; within one
            // height, the later arrival comes first.
            return std::pair(tx->height.value_or(std::numeric_limits<std::int64_t>::max()),
                             tx->arrival);
        };
        return rank(txs[a]) > rank(txs[b]);
    };
    std::ranges::sort(order, newer);
    std::vector<HistoryItem> history;
    for (const std::size_t i : order)
        history.push_back(s.history[i]);
    s.history = std::move(history);
    return s;
}

// Walks only the transactions filed under the script, in the order add filed them, and keeps the
// outputs that pay the script and that no transaction, mined or waiting, spends.
std::vector<UnspentOutput> Chain::unspent(ByteView script) const
{
    std::vector<UnspentOutput> out;
    const auto it = byScript_.find(key(script));
    if (it == byScript_.end())
        return out;
    for (const std::string &txid : it->second) {
        const ChainTx &tx = txs_.at(txid);
        for (std::uint32_t vout = 0; vout < tx.tx.outputs.size(); ++vout) {
            const wallet::TxOutput &o = tx.tx.outputs[vout];
            const OutPoint outpoint{txid, vout};
            if (std::ranges::equal(o.script, script) && !spentBy_.contains(outpoint))
                out.push_back({outpoint, o.value, o.script, confirmations(tx)});
        }
    }
    return out;
}

// Walks every transaction rather than the script index, because with except set it must count all
// other scripts. txs_ is unordered, but only the sum is returned.
Koinu Chain::unspentTotal(ByteView script, bool except) const
{
    Koinu total = 0;
    for (const auto &[txid, tx] : txs_) {
        for (std::uint32_t vout = 0; vout < tx.tx.outputs.size(); ++vout) {
            const wallet::TxOutput &o = tx.tx.outputs[vout];
            if (std::ranges::equal(o.script, script) != except && !spentBy_.contains({txid, vout}))
                total += o.value;
        }
    }
    return total;
}

} // namespace devbridge
