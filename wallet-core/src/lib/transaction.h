#pragma once
// Legacy (non-witness) transactions: layout, CompactSize, decoding and the transaction id.

#include "lib/amount.h"
#include "lib/bytes.h"
#include "lib/hash.h"

#include <string>
#include <vector>

namespace wallet {

// 32 bytes in display order: the bytes of the id's hexadecimal text in reading order.
using TxId = std::array<std::uint8_t, 32>;

struct TxInput {
    TxId txid{};
    std::uint32_t vout = 0;
    Bytes script;
};

struct TxOutput {
    Bytes script;
    Koinu value = 0;
};

// Written with version 1, sequences ff ff ff ff and lock time 0.
struct Transaction {
    std::vector<TxInput> inputs;
    std::vector<TxOutput> outputs;
};

// The fixed fields of the layout, in bytes: the version and the lock time, an input's outpoint
// (txid 32, vout 4) with its sequence (4), and an output's value. The input and output counts and
// each script's length are CompactSizes: 1 byte below 253, and at most kCountMaxBytes for a
// number that fits in 32 bits.
inline constexpr std::size_t kVersionBytes = 4;
inline constexpr std::size_t kLockTimeBytes = 4;
inline constexpr std::size_t kInputFixedBytes = 32 + 4 + 4;
inline constexpr std::size_t kOutputValueBytes = 8;
inline constexpr std::size_t kCountMaxBytes = 5;

void writeCompactSize(std::uint64_t value, Bytes &out);
std::size_t compactSizeLength(std::uint64_t value) noexcept;
// Reads at `position` and moves it past what it read; fails with "truncated transaction" or
// "transaction too large".
std::uint64_t readCompactSize(ByteView bytes, std::size_t &position);

Bytes serializeTransaction(const Transaction &tx);
void appendInput(Bytes &out, const TxId &txid, std::uint32_t vout, ByteView script);
void appendOutput(Bytes &out, Koinu value, ByteView script);
void appendUint32(Bytes &out, std::uint32_t value);

// What the decoder reads; the scripts point into the decoded bytes.
struct DecodedInput {
    TxId txid{};
    std::uint32_t vout = 0;
};
struct DecodedOutput {
    Koinu value = 0;
    ByteView script;
};
struct DecodedTransaction {
    std::vector<DecodedInput> inputs;
    std::vector<DecodedOutput> outputs;
};

// Fails with "truncated transaction" or "transaction too large"; checks nothing else.
DecodedTransaction decodeTransaction(ByteView bytes);

// The id as 64 lower-case hexadecimal characters.
std::string txidOf(ByteView bytes);
TxId txidBytesOf(ByteView bytes);
std::string txidText(const TxId &txid);

} // namespace wallet
