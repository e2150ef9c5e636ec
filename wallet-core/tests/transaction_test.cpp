/*
 * Tests the transaction codec: how compact-size integers are written and read, transaction ids,
 * building a Transaction, serializing it and decoding it back, and the failures decodeTransaction
 * raises. Every test builds its byte buffers from hex text with the shared hex helper. Failures
 * are compared by the message that failureOf captures. The decoding tests pin down what the
 * decoder tolerates: it skips the version and lock time bytes and ignores trailing bytes. A count
 * larger than the remaining bytes is reported as truncation.
 */
#include "lib/failure.h"
#include "lib/transaction.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace wallet;
using namespace wallet::test;

namespace {

// The first transaction ever made, with its public id.
constexpr const char *kGenesisCoinbase =
    "01000000010000000000000000000000000000000000000000000000000000000000000000ffffffff4d04ffff00"
    "1d0104455468652054696d65732030332f4a616e2f32303039204368616e63656c6c6f72206f6e206272696e6b"
    "206f66207365636f6e64206261696c6f757420666f722062616e6b73ffffffff0100f2052a0100000043410467"
    "8afdb0fe5548271967f1a67130b7105cd6a828e03909a67962e0ea1f61deb649f6bc3f4cef38c4f35504e51ec1"
    "12de5c384df7ba0b8d578a4c702b6bf11d5fac00000000";
constexpr const char *kGenesisCoinbaseId =
    "4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b";

} // namespace

// The cases sit on the size boundaries. 252 is the largest one-byte value. 253 takes the fd marker
// plus two little-endian bytes, and 65536 takes fe plus four. compactSizeLength must agree with
// what is actually written.
TEST(CompactSize, Writes)
{
    struct Case {
        std::uint64_t value;
        const char *bytes;
    } cases[] = {
        {0, "00"},         {252, "fc"},           {253, "fdfd00"},
        {65535, "fdffff"}, {65536, "fe00000100"}, {0xffffffff, "feffffffff"},
    };
    for (const Case &c : cases) {
        Bytes out;
        writeCompactSize(c.value, out);
        EXPECT_EQ(toHex(out), c.bytes);
        EXPECT_EQ(out.size(), compactSizeLength(c.value));
    }
}

TEST(CompactSize, Reads)
{
    struct Case {
        const char *bytes;
        std::uint64_t value;
        // This is the read position after the value. For example, "fd0500" yields 5 and leaves p
        // at 3.
        std::size_t end;
    } cases[] = {{"05", 5, 1}, {"fd0500", 5, 3}, {"fdfd00", 253, 3}, {"fe00000100", 65536, 5}};
    for (const Case &c : cases) {
        Bytes b = hex(c.bytes);
        std::size_t p = 0;
        EXPECT_EQ(readCompactSize(b, p), c.value);
        EXPECT_EQ(p, c.end);
    }
    // In each of these, a marker promises more bytes than follow. For example, "fd01" gives one of
    // the two bytes that fd needs. Empty input fails the same way.
    for (const char *bytes : {"", "fd01", "fe010203", "fd"}) {
        Bytes b = hex(bytes);
        std::size_t p = 0;
        EXPECT_EQ(failureOf([&] { readCompactSize(b, p); }), "truncated transaction") << bytes;
    }
    // The ff form is refused as too large even though its eight following bytes are all zero.
    Bytes ff = hex("ff0000000000000000");
    std::size_t p = 0;
    EXPECT_EQ(failureOf([&] { readCompactSize(ff, p); }), "transaction too large");
}

TEST(Transaction, KnownTransactionId)
{
    Bytes tx = hex(kGenesisCoinbase);
    EXPECT_EQ(txidOf(tx), kGenesisCoinbaseId);
    DecodedTransaction d = decodeTransaction(tx);
    ASSERT_EQ(d.inputs.size(), 1u);
    EXPECT_EQ(txidText(d.inputs[0].txid), std::string(64, '0'));
    // The single input has an all-zero id and vout ffffffff.
    EXPECT_EQ(d.inputs[0].vout, 0xffffffffu);
    ASSERT_EQ(d.outputs.size(), 1u);
    // 5,000,000,000 does not fit in 32 bits, so output values must be decoded as 64-bit.
    EXPECT_EQ(d.outputs[0].value, 5'000'000'000u);
    EXPECT_EQ(d.outputs[0].script.size(), 67u);
}

TEST(Transaction, SerializeThenDecode)
{
    Transaction tx;
    TxInput a;
    a.txid[0] = 0x00;
    std::fill(a.txid.begin() + 1, a.txid.end(), 0x11);
    a.vout = 7;
    a.script = hex("0102");
    TxInput b;
    b.txid.fill(0xee);
    b.vout = 0x01020304;
    tx.inputs = {a, b};
    // The 300-byte script needs a three-byte fd length prefix, and UINT64_MAX fills the whole
    // value field, so the widest encodings are exercised.
    tx.outputs = {{hex("76a914" + std::string(40, 'a') + "88ac"), 123'456'789},
                  {hex("6a00"), 0},
                  {Bytes(300, 0x51), UINT64_MAX}};
    Bytes bytes = serializeTransaction(tx);
    std::string text = toHex(bytes);
    // Version 1, the first input's id written reversed, sequences ff ff ff ff, lock time 0.
    EXPECT_EQ(text.substr(0, 10), "0100000002");
    // a.txid holds 00 followed by 31 bytes of 11, yet the serialized bytes start with 11 and end
    // with 00. Serialization therefore reverses the array, while txidText, checked below, keeps
    // array order.
    EXPECT_EQ(text.substr(10, 64), std::string(62, '1') + "00");
    EXPECT_EQ(text.substr(text.size() - 8), "00000000");
    // Input a's two-byte script is followed directly by its sequence.
    EXPECT_NE(text.find("0102ffffffff"), std::string::npos);

    DecodedTransaction d = decodeTransaction(bytes);
    ASSERT_EQ(d.inputs.size(), 2u);
    EXPECT_EQ(d.inputs[0].txid, a.txid);
    EXPECT_EQ(txidText(d.inputs[0].txid), "00" + std::string(62, '1'));
    EXPECT_EQ(d.inputs[0].vout, 7u);
    EXPECT_EQ(d.inputs[1].vout, 0x01020304u);
    ASSERT_EQ(d.outputs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.outputs[i].value, tx.outputs[i].value);
        EXPECT_TRUE(std::equal(d.outputs[i].script.begin(), d.outputs[i].script.end(),
                               tx.outputs[i].script.begin(), tx.outputs[i].script.end()));
    }
    // Only the hex length of the id is checked here; its value is checked in KnownTransactionId.
    EXPECT_EQ(txidOf(bytes).size(), 64u);
}

TEST(Transaction, DecodesLeniently)
{
    // Version bytes are never read; the lock time and anything after it are not either.
    for (const char *version : {"01000000", "02000000", "ffffffff"}) {
        // Each buffer is a version, a zero input count, a zero output count and a lock time.
        DecodedTransaction d = decodeTransaction(hex(std::string(version) + "0000" + "00000000"));
        EXPECT_TRUE(d.inputs.empty());
        EXPECT_TRUE(d.outputs.empty());
    }
    // The lock time is missing entirely here, which is accepted because it is never read.
    EXPECT_NO_THROW(decodeTransaction(hex("010000000000")));
    EXPECT_NO_THROW(decodeTransaction(hex("010000000000"
                                          "00000000"
                                          "deadbeef")));
    // An output whose script ends exactly at the end of the bytes.
    DecodedTransaction d = decodeTransaction(hex("0100000000"
                                                 "01"
                                                 "0500000000000000"
                                                 "02abcd"));
    ASSERT_EQ(d.outputs.size(), 1u);
    EXPECT_EQ(d.outputs[0].value, 5u);
    // Non-minimal counts read as their value.
    EXPECT_EQ(decodeTransaction(hex("01000000"
                                    "fd0000"
                                    "fd0000"))
                  .outputs.size(),
              0u);
    // A witness-form transaction: marker 00 is an input count of zero, flag 01 an output count.
    DecodedTransaction w = decodeTransaction(hex("01000000"
                                                 "0001"
                                                 "0100000000000000"
                                                 "00"
                                                 "00000000"));
    // The witness form is not recognized. Its 01 flag starts one output with value 1 and an empty
    // script, and the trailing 00000000 is ignored as the lock time.
    EXPECT_TRUE(w.inputs.empty());
    EXPECT_EQ(w.outputs.size(), 1u);
}

TEST(Transaction, DecodeFaults)
{
    // This is a 32-byte id of aa bytes and vout 0, without the script length or sequence that must
    // follow.
    const std::string input = std::string(64, 'a') + "00000000";
    struct Case {
        std::string bytes;
        const char *message;
    } cases[] = {
        {"", "truncated transaction"},
        {"01000000", "truncated transaction"},
        {"010000", "truncated transaction"},
        {"0100000001" + std::string(60, 'a'), "truncated transaction"},
        // The script length reaches past the end once the sequence is counted.
        {"0100000001" + input +
             "02abcd"
             "ffffff",
         "truncated transaction"},
        {"0100000001" + input + "00ffffffff", "truncated transaction"}, // no output count
        {"0100000000"
         "01"
         "05000000000000",
         "truncated transaction"},
        {"0100000000"
         "01"
         "0500000000000000"
         "03abcd",
         "truncated transaction"},
        {"01000000"
         "ff",
         "transaction too large"},
        {"0100000000"
         "01"
         "0500000000000000"
         "ff",
         "transaction too large"},
        // Four billion inputs declared, a few bytes given: no room is reserved for them.
        {"01000000"
         "feffffffff"
         "0011223344",
         "truncated transaction"},
        {"01000000"
         "00"
         "feffffffff"
         "0011223344",
         "truncated transaction"},
    };
    for (const Case &c : cases) {
        // This prints the hex of whichever case fails.
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(failureOf([&] { decodeTransaction(hex(c.bytes)); }), c.message);
    }
}
