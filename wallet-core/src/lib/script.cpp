/*
 * Builds and recognises output scripts: pushes of up to 255 bytes, address outputs, single-push
 * OP_RETURN outputs, the peg-out payload, and the bridge's deposit redeem script with its
 * pay-to-script-hash address. classifyOutput matches exact byte layouts and leaves anything else
 * as Other. describeOutput turns that result into hex and address texts for a given network.
 * pegOutData and pegOutPayload write and read the same layout: four marker bytes, a kind byte and
 * a 20-byte hash.
 */
#include "lib/script.h"

#include "lib/failure.h"

#include <algorithm>
#include <cstring>

namespace wallet {

namespace {

constexpr std::uint8_t kOpReturn = 0x6a;
constexpr std::uint8_t kOpPushData1 = 0x4c;
constexpr std::uint8_t kOpDrop = 0x75;
constexpr std::uint8_t kOpCheckMultisig = 0xae;
constexpr std::uint8_t kOp1 = 0x51;
constexpr std::uint8_t kPegOutMagic[4] = {'O', 'R', 'N', 'O'};

// A pay-to-script-hash input cannot push a redeem script longer than this.
constexpr std::size_t kMaxRedeemScript = 520;
constexpr std::size_t kMaxSigners = 15;
// A deposit redeem script takes 26 bytes (the push of the wallet's kind and hash, 1 + 21,
// OP_DROP, the two counts and OP_CHECKMULTISIG) and 34 per signer key (1 + 33).
constexpr std::size_t kRedeemScriptFixedBytes = 26;
constexpr std::size_t kRedeemScriptBytesPerKey = 34;

std::optional<DecodedAddress> pegOutPayload(ByteView data)
{
    // The kind byte must be 0 or 1, so the cast below always names a defined AddressKind.
    if (data.size() != kPegOutSize || !std::equal(kPegOutMagic, kPegOutMagic + 4, data.begin()) ||
        data[4] > 1)
        return std::nullopt;
    DecodedAddress payout;
    payout.kind = static_cast<AddressKind>(data[4]);
    std::copy(data.begin() + 5, data.end(), payout.hash.begin());
    return payout;
}

} // namespace

void appendPush(Bytes &script, ByteView data)
{
    if (data.size() > 255)
        fail("push too large");
    // Example: 80 bytes become 4c 50 followed by the data, and 10 bytes become 0a followed by the
    // data. An empty push is the single byte 00.
    if (data.size() >= 76)
        script.push_back(kOpPushData1);
    script.push_back(static_cast<std::uint8_t>(data.size()));
    script.insert(script.end(), data.begin(), data.end());
}

Bytes pushData(ByteView data)
{
    Bytes out;
    out.reserve(data.size() + 2);
    appendPush(out, data);
    return out;
}

OutputClass classifyOutput(ByteView s)
{
    OutputClass out;
    const std::size_t L = s.size();
    // A 23- or 25-byte script with the right leading bytes but the wrong final opcodes returns
    // Other at once, without trying the data case.
    if (L == 23 && s[0] == 0xa9 && s[1] == 0x14) {
        if (s[22] == 0x87) {
            out.kind = OutputClass::Kind::Address;
            out.address.kind = AddressKind::PayToScriptHash;
            std::copy(s.begin() + 2, s.begin() + 22, out.address.hash.begin());
        }
        return out;
    }
    if (L == 25 && s[0] == 0x76 && s[1] == 0xa9 && s[2] == 0x14) {
        if (s[23] == 0x88 && s[24] == 0xac) {
            out.kind = OutputClass::Kind::Address;
            out.address.kind = AddressKind::PayToPubkeyHash;
            std::copy(s.begin() + 3, s.begin() + 23, out.address.hash.begin());
        }
        return out;
    }
    // Data needs OP_RETURN followed by exactly one push that ends the script. For example, 6a 04
    // de ad be ef is 4 bytes of data. A lone 6a, or a push shorter or longer than the rest of the
    // script, stays Other.
    if (L >= 2 && s[0] == kOpReturn) {
        std::size_t start;
        if (L >= 3 && s[1] == kOpPushData1) {
            if (L != 3u + s[2])
                return out;
            start = 3;
        } else {
            // A length byte of 76 or more here, including OP_PUSHDATA1 with no length after it,
            // leaves the output as Other.
            if (s[1] >= 76 || L != 2u + s[1])
                return out;
            start = 2;
        }
        out.kind = OutputClass::Kind::Data;
        out.data.assign(s.begin() + static_cast<std::ptrdiff_t>(start), s.end());
        out.pegOut = pegOutPayload(out.data);
    }
    return out;
}

OutputDescription describeOutput(Koinu value, ByteView script, const Versions &versions)
{
    OutputClass cls = classifyOutput(script);
    OutputDescription out;
    out.value = value;
    out.script = toHex(script);
    out.kind = cls.kind;
    if (cls.kind == OutputClass::Kind::Address)
        out.address = encodeAddress(cls.address, versions);
    if (cls.kind == OutputClass::Kind::Data) {
        out.data = toHex(cls.data);
        if (cls.pegOut)
            out.withdrawalTo = encodeAddress(*cls.pegOut, versions);
    }
    return out;
}

Bytes pegOutData(const DecodedAddress &payout)
{
    Bytes out(kPegOutMagic, kPegOutMagic + 4);
    out.push_back(static_cast<std::uint8_t>(payout.kind));
    out.insert(out.end(), payout.hash.begin(), payout.hash.end());
    return out;
}

Bytes depositRedeemScript(const DecodedAddress &wallet, const Signers &signers)
{
    const std::size_t m = signers.required;
    const std::size_t n = signers.publicKeys.size();
    // Beyond 14 keys the script no longer fits the push that spends a pay-to-script-hash output,
    // and DOGE sent to its address could never be moved again.
    const std::size_t size = kRedeemScriptFixedBytes + kRedeemScriptBytesPerKey * n;
    // The size check binds first: 14 keys take 26 + 34 * 14 = 502 bytes, within 520, while 15 keys
    // take 536.
    if (m < 1 || m > n || n > kMaxSigners || size > kMaxRedeemScript)
        fail("invalid signer set");
    Bytes script;
    script.reserve(size);
    // 0x15 pushes the next 21 bytes, the wallet's kind byte and hash. OP_DROP then discards them,
    // so they change the script's hash and address but not how it is spent.
    script.push_back(0x15);
    script.push_back(static_cast<std::uint8_t>(wallet.kind));
    script.insert(script.end(), wallet.hash.begin(), wallet.hash.end());
    script.push_back(kOpDrop);
    // The counts are small-number opcodes: m = 2 gives 0x51 - 1 + 2 = 0x52, OP_2.
    script.push_back(static_cast<std::uint8_t>(kOp1 - 1 + m));
    for (std::string_view text : signers.publicKeys) {
        if (!isHex(text))
            fail("signer key is not hex");
        // Each key must be 66 hex characters, a 33-byte compressed key, and is written after a
        // 0x21 push byte.
        if (text.size() != 66)
            fail("signer keys must be compressed");
        script.push_back(0x21);
        std::size_t at = script.size();
        script.resize(at + 33);
        decodeHexInto(text, script.data() + at);
    }
    script.push_back(static_cast<std::uint8_t>(kOp1 - 1 + n));
    script.push_back(kOpCheckMultisig);
    return script;
}

std::string depositAddress(const DecodedAddress &wallet, const Signers &signers,
                           const Versions &versions)
{
    Bytes script = depositRedeemScript(wallet, signers);
    return base58CheckEncode(versions.p2sh, hash160(script));
}

} // namespace wallet
