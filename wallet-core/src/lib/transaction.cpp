/*
 * Writes and reads legacy transactions byte by byte, with every integer little-endian.
 * serializeTransaction lays out version 1, the counted inputs and outputs through appendInput and
 * appendOutput, and lock time 0. decodeTransaction walks the same layout with one cursor that
 * readCompactSize moves forward, and it fails through truncated() as soon as a field would run
 * past the end. An id is the double SHA-256 of the bytes, reversed into display order.
 */
#include "lib/transaction.h"

#include "lib/failure.h"

#include <algorithm>
#include <cstring>

namespace wallet {

namespace {

[[noreturn]] void truncated()
{
    fail("truncated transaction");
}

// Reads `size` bytes as little-endian by folding from the last byte down, so bytes 01 02 give
// 0x0201; the caller makes sure the bytes exist.
std::uint64_t readLittle(const std::uint8_t *p, int size) noexcept
{
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

void appendLittle(Bytes &out, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The fewest bytes an input and an output take, each with an empty script and its one-byte
// length: a declared count never reserves room for more records than the bytes can hold.
constexpr std::size_t kMinInput = kInputFixedBytes + 1;
constexpr std::size_t kMinOutput = kOutputValueBytes + 1;

} // namespace

// Matches the three forms writeCompactSize writes: 252 takes 1 byte, 253 and 65535 take 3, and
// 65536 takes 5.
std::size_t compactSizeLength(std::uint64_t value) noexcept
{
    return value < 253 ? 1 : value < 0x10000 ? 3 : 5;
}

void writeCompactSize(std::uint64_t value, Bytes &out)
{
    if (value < 253) {
        out.push_back(static_cast<std::uint8_t>(value));
    } else if (value < 0x10000) {
        out.push_back(0xfd);
        appendLittle(out, value, 2);
    } else {
        out.push_back(0xfe);
        appendLittle(out, value, 4);
    }
}

std::uint64_t readCompactSize(ByteView bytes, std::size_t &p)
{
    const std::size_t n = bytes.size();
    if (p + 1 > n)
        truncated();
    std::uint8_t b = bytes[p];
    // The payload is read from the marker's position, so moving `p` past the marker first does not
    // shift it.
    std::size_t old = p;
    p += 1;
    if (b < 0xfd)
        return b;
    if (b == 0xfd) {
        if (old + 3 > n)
            truncated();
        p += 2;
        return readLittle(bytes.data() + old + 1, 2);
    }
    if (b == 0xfe) {
        if (old + 5 > n)
            truncated();
        p += 4;
        return readLittle(bytes.data() + old + 1, 4);
    }
    // The ff marker, which introduces an eight-byte count, is refused outright.
    fail("transaction too large");
}

void appendUint32(Bytes &out, std::uint32_t value)
{
    appendLittle(out, value, 4);
}

void appendInput(Bytes &out, const TxId &txid, std::uint32_t vout, ByteView script)
{
    // TxId is kept in display order, and the wire carries it reversed.
    out.insert(out.end(), txid.rbegin(), txid.rend());
    appendLittle(out, vout, 4);
    writeCompactSize(script.size(), out);
    out.insert(out.end(), script.begin(), script.end());
    out.insert(out.end(), {0xff, 0xff, 0xff, 0xff});
}

void appendOutput(Bytes &out, Koinu value, ByteView script)
{
    appendLittle(out, value, 8);
    writeCompactSize(script.size(), out);
    out.insert(out.end(), script.begin(), script.end());
}

Bytes serializeTransaction(const Transaction &tx)
{
    // The exact length is summed first so that the single reserve below covers every append.
    std::size_t size = kVersionBytes + compactSizeLength(tx.inputs.size()) +
                       compactSizeLength(tx.outputs.size()) + kLockTimeBytes;
    for (const TxInput &in : tx.inputs)
        size += kInputFixedBytes + compactSizeLength(in.script.size()) + in.script.size();
    for (const TxOutput &out : tx.outputs)
        size += kOutputValueBytes + compactSizeLength(out.script.size()) + out.script.size();
    Bytes bytes;
    bytes.reserve(size);
    appendUint32(bytes, 1);
    writeCompactSize(tx.inputs.size(), bytes);
    for (const TxInput &in : tx.inputs)
        appendInput(bytes, in.txid, in.vout, in.script);
    writeCompactSize(tx.outputs.size(), bytes);
    for (const TxOutput &out : tx.outputs)
        appendOutput(bytes, out.value, out.script);
    appendUint32(bytes, 0);
    return bytes;
}

DecodedTransaction decodeTransaction(ByteView bytes)
{
    const std::size_t n = bytes.size();
    const std::uint8_t *b = bytes.data();
    DecodedTransaction tx;
    // The version is skipped unread; with fewer than four bytes, the first readCompactSize fails
    // because p + 1 exceeds n.
    std::size_t p = 4;

    std::uint64_t inputs = readCompactSize(bytes, p);
    // The reservation is capped by what the remaining bytes could hold: with 100 bytes left and a
    // declared count of 4294967295, 100 / 41 reserves only 2.
    tx.inputs.reserve(std::min<std::uint64_t>(inputs, (n > p ? n - p : 0) / kMinInput));
    for (std::uint64_t i = 0; i < inputs; ++i) {
        if (p + 36 > n)
            truncated();
        DecodedInput &in = tx.inputs.emplace_back();
        // The wire order is reversed back into display order.
        std::reverse_copy(b + p, b + p + 32, in.txid.begin());
        in.vout = static_cast<std::uint32_t>(readLittle(b + p + 32, 4));
        p += 36;
        std::uint64_t scriptLength = readCompactSize(bytes, p);
        // Checking scriptLength against n first keeps p + scriptLength + 4 from wrapping when the
        // declared length is huge.
        if (scriptLength > n || p + scriptLength + 4 > n)
            truncated();
        // The input's script and its sequence are skipped, because DecodedInput keeps neither.
        p += scriptLength + 4;
    }

    std::uint64_t outputs = readCompactSize(bytes, p);
    tx.outputs.reserve(std::min<std::uint64_t>(outputs, (n > p ? n - p : 0) / kMinOutput));
    for (std::uint64_t i = 0; i < outputs; ++i) {
        if (p + 8 > n)
            truncated();
        DecodedOutput &out = tx.outputs.emplace_back();
        out.value = readLittle(b + p, 8);
        p += 8;
        std::uint64_t scriptLength = readCompactSize(bytes, p);
        if (scriptLength > n || p + scriptLength > n)
            truncated();
        // The view points into `bytes`, which must outlive the decoded transaction.
        out.script = ByteView(b + p, scriptLength);
        p += scriptLength;
    }
    return tx;
}

TxId txidBytesOf(ByteView bytes)
{
    Hash256 h = sha256d(bytes);
    TxId id;
    // The digest is reversed so that the id reads in display order, matching TxId.
    std::reverse_copy(h.begin(), h.end(), id.begin());
    return id;
}

std::string txidText(const TxId &txid)
{
    return toHex(txid);
}

std::string txidOf(ByteView bytes)
{
    return txidText(txidBytesOf(bytes));
}

} // namespace wallet
