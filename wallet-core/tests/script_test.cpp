/*
 * Tests the script helpers: how pushData picks a length form, how classifyOutput sorts scripts
 * into address, data and other and finds peg-out payloads inside data, and how describeOutput
 * turns an output into addresses. It also checks how depositRedeemScript and depositAddress lay
 * out and check a signer set. The fixtures share one wallet hash, kWallet, and signer sets cut
 * from a fixed pool of sixteen made-up keys in compressed form. failureOf turns a failing call
 * into its message, and each refusal is compared with that message.
 */
#include "lib/failure.h"
#include "lib/script.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace wallet;
using namespace wallet::test;

namespace {

// Concatenates n copies of one hex byte; an n of zero or less gives an empty string.
std::string repeatHex(const char *byte, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += byte;
    return s;
}

// A wallet hash that is easy to recognise, the bytes 1 through 20, so its hex can be found inside
// redeem scripts.
const DecodedAddress kWallet{[] {
                                 Hash160 h;
                                 for (int i = 0; i < 20; ++i)
                                     h[i] = static_cast<std::uint8_t>(i + 1);
                                 return h;
                             }(),
                             AddressKind::PayToPubkeyHash};

// 33 bytes: 02 or 03, 31 bytes of a pattern, and the key's number.
std::string signerKey(int i)
{
    // i / 16 and i % 16 give the two hex digits of the last byte. For i = 5 the key is "03", 31
    // copies of "ab", then "05", 66 digits in all; even keys start with 02 and use "cd".
    static const char digits[] = "0123456789abcdef";
    return (i % 2 ? "03" : "02") + repeatHex(i % 2 ? "ab" : "cd", 31) + digits[i / 16] +
           digits[i % 16];
}

Signers signers(int required, int count)
{
    // The pool is built once, on the first call; signers takes the first count keys in pool order,
    // so equal arguments always give equal sets.
    static std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 0; i < 16; ++i)
            k.push_back(signerKey(i));
        return k;
    }();
    Signers s;
    s.required = static_cast<std::uint8_t>(required);
    for (int i = 0; i < count; ++i)
        s.publicKeys.push_back(keys[i]);
    return s;
}

} // namespace

TEST(Push, LengthForms)
{
    // Each case gives the payload size, the whole output size and the leading hex. Up to 75 bytes
    // the length takes one byte; from 76 a 4c byte comes first, so 76 bytes take 78 and 255 take
    // 257.
    struct Case {
        int size;
        std::size_t total;
        const char *prefix;
    } cases[] = {
        {0, 1, "00"}, {1, 2, "01"}, {75, 76, "4b"}, {76, 78, "4c4c"}, {255, 257, "4cff"},
    };
    for (const Case &c : cases) {
        Bytes out = pushData(Bytes(static_cast<std::size_t>(c.size), 0x11));
        EXPECT_EQ(out.size(), c.total);
        EXPECT_EQ(toHex(out).substr(0, std::string(c.prefix).size()), c.prefix);
    }
    // No longer form exists, so 256 bytes are refused.
    EXPECT_EQ(failureOf([] { pushData(Bytes(256)); }), "push too large");
}

TEST(ClassifyOutput, Templates)
{
    const std::string h = repeatHex("11", 20);
    // Address scripts must match the script-hash or pubkey-hash template byte for byte; a wrong
    // last byte or one extra byte makes Other. Data is 6a plus one push that ends the script,
    // short or 4c form, even empty; a push claiming more than follows, the 4d form, a non-push
    // byte, a bare 6a, an empty script or a 4c without a length all make Other.
    struct Case {
        std::string script;
        OutputClass::Kind kind;
        std::string data; // for data outputs
    } cases[] = {
        {"a914" + h + "87", OutputClass::Kind::Address, ""},
        {"76a914" + h + "88ac", OutputClass::Kind::Address, ""},
        {"a914" + h + "88", OutputClass::Kind::Other, ""},
        {"76a914" + h + "88ad", OutputClass::Kind::Other, ""},
        {"76a914" + h + "88ac00", OutputClass::Kind::Other, ""},
        {"a914" + h + "8700", OutputClass::Kind::Other, ""},
        {"6a00", OutputClass::Kind::Data, ""},
        {"6a4c00", OutputClass::Kind::Data, ""},
        {"6a4c050102030405", OutputClass::Kind::Data, "0102030405"},
        {"6a050102030405", OutputClass::Kind::Data, "0102030405"},
        {"6a0501020304", OutputClass::Kind::Other, ""},
        {"6a4d010001", OutputClass::Kind::Other, ""},
        {"6a4c0501020304", OutputClass::Kind::Other, ""},
        {"6a51", OutputClass::Kind::Other, ""},
        {"6a", OutputClass::Kind::Other, ""},
        {"", OutputClass::Kind::Other, ""},
        {"6a4b" + repeatHex("22", 75), OutputClass::Kind::Data, repeatHex("22", 75)},
        {"6a4c", OutputClass::Kind::Other, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        OutputClass cls = classifyOutput(hex(c.script));
        EXPECT_EQ(cls.kind, c.kind);
        // The payload is compared only for Data, since the other kinds carry none.
        if (c.kind == OutputClass::Kind::Data) {
            EXPECT_EQ(toHex(cls.data), c.data);
        }
    }
}

// A peg-out payload is the four orno bytes, a kind byte 00 or 01, and exactly 20 hash bytes. A
// kind of 02, 19 or 21 hash bytes, or a different fourth byte still makes a Data output, just
// without pegOut.
TEST(ClassifyOutput, PegOutPayloads)
{
    const std::string h = repeatHex("33", 20);
    const std::string orno = "4f524e4f";
    struct Case {
        std::string data;
        bool pegOut;
        AddressKind kind;
    } cases[] = {
        {orno + "00" + h, true, AddressKind::PayToPubkeyHash},
        {orno + "01" + h, true, AddressKind::PayToScriptHash},
        {orno + "02" + h, false, {}},
        {orno + "00" + h.substr(2), false, {}},
        {orno + "00" + h + "44", false, {}},
        {"4f524e50"
         "00" +
             h,
         false,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        // appendPush picks the push form for the payload's length, so only the payload differs
        // between cases.
        Bytes script{0x6a};
        appendPush(script, hex(c.data));
        OutputClass cls = classifyOutput(script);
        ASSERT_EQ(cls.kind, OutputClass::Kind::Data);
        EXPECT_EQ(cls.pegOut.has_value(), c.pegOut);
        if (c.pegOut) {
            EXPECT_EQ(cls.pegOut->kind, c.kind);
            EXPECT_EQ(toHex(cls.pegOut->hash), h);
        }
    }
}

TEST(DescribeOutput, AddressesDataAndOther)
{
    Hash160 h;
    h.fill(0x44);
    OutputDescription p2sh =
        describeOutput(7, outputScript(h, AddressKind::PayToScriptHash), Versions{});
    // Under the default versions, a script-hash address starts with 9 or A and a pubkey-hash
    // address with D.
    EXPECT_TRUE(p2sh.address[0] == '9' || p2sh.address[0] == 'A');
    EXPECT_EQ(p2sh.address, encodeAddress({h, AddressKind::PayToScriptHash}, Versions{}));
    OutputDescription p2pkh =
        describeOutput(7, outputScript(h, AddressKind::PayToPubkeyHash), Versions{});
    EXPECT_EQ(p2pkh.address[0], 'D');

    DecodedAddress payout{h, AddressKind::PayToScriptHash};
    // The payload is kPegOutSize bytes with the kind at index 4, 01 for script hash; its single
    // length byte 0x19 shows that it is 25 bytes.
    Bytes pegOut = pegOutData(payout);
    ASSERT_EQ(pegOut.size(), kPegOutSize);
    EXPECT_EQ(pegOut[4], 0x01);
    Bytes script{0x6a};
    appendPush(script, pegOut);
    ASSERT_EQ(script[1], 0x19);
    OutputDescription d = describeOutput(0, script, Versions{});
    EXPECT_EQ(d.kind, OutputClass::Kind::Data);
    // describeOutput reports the payload as hex and encodes the payout address named inside it.
    EXPECT_EQ(d.data, toHex(pegOut));
    EXPECT_EQ(d.withdrawalTo, encodeAddress(payout, Versions{}));
    // The payout address follows the request's versions.
    Versions other{111, 196, 239};
    EXPECT_EQ(describeOutput(0, script, other).withdrawalTo, encodeAddress(payout, other));
}

TEST(DepositScript, Layout)
{
    // A 2-of-3 script is 128 bytes: 0x15 pushes 21 bytes (the kind byte 00 and the 20-byte hash),
    // then 75 and 52, three 0x21 (33-byte) pushes of 68 hex digits each, then 53ae. That makes 1 +
    // 21 + 2 + 3 × 34 + 2 = 128.
    Signers s = signers(2, 3);
    Bytes script = depositRedeemScript(kWallet, s);
    ASSERT_EQ(script.size(), 128u);
    std::string text = toHex(script);
    EXPECT_EQ(text.substr(0, 4), "1500");
    EXPECT_EQ(text.substr(4, 40), toHex(kWallet.hash));
    EXPECT_EQ(text.substr(44, 4), "7552");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(text.substr(48 + 68 * i, 68), "21" + std::string(s.publicKeys[i]));
    EXPECT_EQ(text.substr(text.size() - 4), "53ae");

    DecodedAddress scriptWallet{kWallet.hash, AddressKind::PayToScriptHash};
    // A script-hash wallet changes only the kind byte, to 01.
    EXPECT_EQ(toHex(depositRedeemScript(scriptWallet, s)).substr(0, 4), "1501");
    // The deposit address is the version-22 base58check encoding of the redeem script's hash160.
    EXPECT_EQ(depositAddress(kWallet, s, Versions{}), base58CheckEncode(22, hash160(script)));
}

TEST(DepositScript, SignerOrderAndWalletMatter)
{
    Signers s = signers(2, 3);
    Signers swapped = s;
    // Swapping the first two keys changes the address, and so does flipping one bit of the wallet
    // hash.
    std::swap(swapped.publicKeys[0], swapped.publicKeys[1]);
    EXPECT_NE(depositAddress(kWallet, s, Versions{}), depositAddress(kWallet, swapped, Versions{}));
    DecodedAddress other = kWallet;
    other.hash[0] ^= 1;
    EXPECT_NE(depositAddress(kWallet, s, Versions{}), depositAddress(other, s, Versions{}));
}

TEST(DepositScript, SignerSetLimits)
{
    // The redeem script must fit the 520 bytes a pay-to-script-hash spend may push: 14 keys
    // (502 bytes) do, 15 (536 bytes) do not.
    EXPECT_EQ(depositRedeemScript(kWallet, signers(14, 14)).size(), 502u);
    // Each key adds 34 bytes to a fixed 26: a 1-of-1 script is 60 bytes, 14 keys make 502, and 15
    // would make 536.
    EXPECT_EQ(depositRedeemScript(kWallet, signers(1, 1)).size(), 60u);
    struct Case {
        int required, count;
    } refused[] = {{0, 3}, {3, 2}, {1, 0}, {0, 0}, {1, 15}, {15, 15}, {1, 16}};
    for (const Case &c : refused) {
        SCOPED_TRACE(std::to_string(c.required) + " of " + std::to_string(c.count));
        EXPECT_EQ(failureOf([&] { depositRedeemScript(kWallet, signers(c.required, c.count)); }),
                  "invalid signer set");
    }
    // The signer set is judged before any key is read.
    Signers bad;
    bad.required = 0;
    bad.publicKeys = {"zz", "not hex"};
    EXPECT_EQ(failureOf([&] { depositRedeemScript(kWallet, bad); }), "invalid signer set");
}

TEST(DepositScript, SignerKeyFaults)
{
    const std::string good(signers(1, 1).publicKeys[0]);
    const std::string uncompressed = "04" + repeatHex("aa", 64);
    // Keys are checked in list order, each one for hex first and then for 33 bytes, before the
    // next key; a good first key does not pass a bad second. 65 hex digits are an odd count, so
    // they are not hex; 64 digits make 32 bytes, the wrong length.
    struct Case {
        std::vector<std::string> keys;
        const char *message;
    } cases[] = {
        {{uncompressed}, "signer keys must be compressed"},
        {{good.substr(0, 64)}, "signer keys must be compressed"},
        {{good.substr(0, 30) + " " + good.substr(31)}, "signer key is not hex"},
        {{good.substr(0, 65)}, "signer key is not hex"},
        {{uncompressed, "zz"}, "signer keys must be compressed"},
        {{"zz", uncompressed}, "signer key is not hex"},
        {{good, "zz"}, "signer key is not hex"},
    };
    for (const Case &c : cases) {
        Signers s;
        s.required = 1;
        for (const std::string &k : c.keys)
            s.publicKeys.push_back(k);
        EXPECT_EQ(failureOf([&] { depositRedeemScript(kWallet, s); }), c.message);
    }
    // Upper-case keys read the same; the key bytes themselves are not examined.
    Signers upper;
    upper.required = 1;
    std::string upperKey = good;
    for (char &c : upperKey)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper.publicKeys = {upperKey};
    EXPECT_EQ(depositRedeemScript(kWallet, upper), depositRedeemScript(kWallet, signers(1, 1)));
    Signers odd;
    odd.required = 1;
    // A 33-byte key with prefix 07 is taken as it is and gives the same 60 bytes as any 1-of-1
    // script.
    const std::string oddKey = "07" + repeatHex("00", 32);
    odd.publicKeys = {oddKey};
    EXPECT_EQ(depositRedeemScript(kWallet, odd).size(), 60u);
}
