/*
 * Reads legacy transactions and checks each input's signature script against the output it spends.
 * A Reader walks the bytes with a length check before every read and turns any shortfall or bad
 * compact size into a Refusal. appendTransaction writes the same layout back; given a signing
 * index, it builds the SIGHASH_ALL preimage that signatureHash double-hashes. verifyInput
 * classifies the spent script and hands off to the pay-to-pubkey-hash check or the multisignature
 * check; both split the signature script with readPushes and verify against that hash.
 * multisigScript builds the plain form that readMultisig also accepts.
 */
#include "NodeRules.h"

#include "lib/failure.h"
#include "lib/script.h"

#include <secp256k1.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace devbridge {

using wallet::Bytes;
using wallet::ByteView;

namespace {

// The hash type is the last byte of every signature and, widened to four little-endian bytes, ends
// every preimage. OP_1 to OP_16 encode a count n as kOp1 + n - 1.
constexpr std::uint8_t kSighashAll = 0x01;
constexpr std::uint8_t kOpDrop = 0x75;
constexpr std::uint8_t kOp1 = 0x51;
constexpr std::uint8_t kOp16 = 0x60;
constexpr std::uint8_t kOpCheckMultisig = 0xae;

// A cursor over a byte view. Every read checks the remaining length first, so a short transaction
// ends in a Refusal instead of a read past the end.
class Reader {
public:
    explicit Reader(ByteView bytes) : bytes_(bytes) {}

    // The loop starts at the last byte and shifts left, so the bytes 01 02 read with size 2 give
    // 0x0201.
    std::uint64_t little(int size)
    {
        need(std::size_t(size));
        std::uint64_t v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = v << 8 | bytes_[position_ + std::size_t(i)];
        position_ += std::size_t(size);
        return v;
    }
    // The library's Failure is rethrown as a Refusal, so callers of readTransaction see one error
    // type with the library's message.
    std::uint64_t compactSize()
    {
        try {
            return wallet::readCompactSize(bytes_, position_);
        } catch (const wallet::Failure &failure) {
            throw Refusal(failure.message);
        }
    }
    Bytes take(std::uint64_t size)
    {
        need(size);
        Bytes out(bytes_.begin() + std::ptrdiff_t(position_),
                  bytes_.begin() + std::ptrdiff_t(position_ + size));
        position_ += std::size_t(size);
        return out;
    }
    bool atEnd() const { return position_ == bytes_.size(); }

private:
    // The size is compared with the remaining count instead of computing position_ + size. A huge
    // length taken from a compact size therefore cannot wrap the sum.
    void need(std::uint64_t size) const
    {
        if (size > bytes_.size() - position_)
            throw Refusal("truncated transaction");
    }

    ByteView bytes_;
    std::size_t position_ = 0;
};

// Writes the low `size` bytes, least significant first: value 1 with size 4 gives 01 00 00 00.
void appendLittle(Bytes &out, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// With no signing index, each input keeps its own script, which is the plain serialization. With
// an index, that input carries scriptCode and every other input an empty script, which is the
// legacy SIGHASH_ALL layout. The txid is written reversed because NodeInput keeps it in display
// order.
void appendTransaction(Bytes &out, const NodeTransaction &tx, std::optional<std::size_t> signing,
                       ByteView scriptCode)
{
    appendLittle(out, tx.version, 4);
    wallet::writeCompactSize(tx.inputs.size(), out);
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        const NodeInput &in = tx.inputs[i];
        out.insert(out.end(), in.txid.rbegin(), in.txid.rend());
        appendLittle(out, in.vout, 4);
        const ByteView script = !signing        ? ByteView(in.script)
                                : i == *signing ? scriptCode
                                                : ByteView();
        wallet::writeCompactSize(script.size(), out);
        out.insert(out.end(), script.begin(), script.end());
        appendLittle(out, in.sequence, 4);
    }
    wallet::writeCompactSize(tx.outputs.size(), out);
    for (const wallet::TxOutput &o : tx.outputs) {
        appendLittle(out, o.value, 8);
        wallet::writeCompactSize(o.script.size(), out);
        out.insert(out.end(), o.script.begin(), o.script.end());
    }
    appendLittle(out, tx.lockTime, 4);
}

std::string inputName(std::size_t index)
{
    return "input " + std::to_string(index);
}

// One signature (DER and the hash type byte) by one public key over the input's hash.
bool signatureMatches(ByteView signature, ByteView publicKey, const wallet::Hash256 &hash)
{
    // The last byte is the hash type and is cut off before DER parsing. Any other type counts as a
    // mismatch, not an error.
    if (signature.empty() || signature.back() != kSighashAll)
        return false;
    const secp256k1_context *ctx = wallet::secpContext();
    secp256k1_ecdsa_signature sig;
    // The empty case returned above, so size() - 1 cannot wrap.
    if (secp256k1_ecdsa_signature_parse_der(ctx, &sig, signature.data(), signature.size() - 1) != 1)
        return false;
    secp256k1_pubkey key;
    if (secp256k1_ec_pubkey_parse(ctx, &key, publicKey.data(), publicKey.size()) != 1)
        return false;
    // Verification takes only low S, as the networks' relay rules do.
    return secp256k1_ecdsa_verify(ctx, &sig, hash.data(), &key) == 1;
}

// Makes the same hash type test as signatureMatches, but throws, so a wrong hash type is reported
// as such and not as a failed signature.
void requireSigHashAll(ByteView signature, std::size_t index)
{
    if (signature.empty() || signature.back() != kSighashAll)
        throw Refusal(inputName(index) + " is not signed with SIGHASH_ALL");
}

// The script must be exactly <signature> <public key>. The key must hash to the address in the
// spent output, and the spent script itself is the script code of the hash.
void verifyPayToPubkeyHash(const NodeTransaction &tx, std::size_t index,
                           const wallet::Hash160 &hash, ByteView spentScript)
{
    const auto pushes = readPushes(tx.inputs[index].script);
    if (!pushes || pushes->size() != 2)
        throw Refusal(inputName(index) + " must push a signature and a public key");
    const Bytes &signature = (*pushes)[0];
    const Bytes &publicKey = (*pushes)[1];
    if (wallet::hash160(publicKey) != hash)
        throw Refusal(inputName(index) + "'s public key does not match the address it spends");
    requireSigHashAll(signature, index);
    if (!signatureMatches(signature, publicKey, signatureHash(tx, index, spentScript)))
        throw Refusal(inputName(index) + "'s signature does not verify");
}

// The keys are views into the redeem script given to readMultisig and are valid only while that
// buffer lives.
struct Multisig {
    int required = 0;
    std::vector<ByteView> keys;
};

// A redeem script of the form [push of 21 bytes, OP_DROP] OP_m <keys> OP_n OP_CHECKMULTISIG.
std::optional<Multisig> readMultisig(ByteView s)
{
    std::size_t p = 0;
    // The optional prefix is a push of 21 bytes (opcode 21 at index 0, data at indices 1 to 21)
    // and OP_DROP at index 22, so the OP_m byte is then at index 23.
    if (s.size() >= 23 && s[0] == 21 && s[22] == kOpDrop)
        p = 23;
    if (p >= s.size() || s[p] < kOp1 || s[p] > kOp16)
        return std::nullopt;
    Multisig m;
    // OP_2 (0x52) gives 0x52 - 0x51 + 1 = 2 required signatures.
    m.required = s[p++] - kOp1 + 1;
    // Only 33-byte pushes are taken as keys, so only compressed keys count.
    while (p < s.size() && s[p] == 33) {
        if (p + 34 > s.size())
            return std::nullopt;
        m.keys.push_back(s.subspan(p + 1, 33));
        p += 34;
    }
    // After the keys, exactly OP_n and OP_CHECKMULTISIG must remain, with n equal to the number of
    // keys read. Three keys, for example, need 0x53.
    if (p + 2 != s.size() || s[p] != kOp1 + m.keys.size() - 1 || s[p + 1] != kOpCheckMultisig)
        return std::nullopt;
    // Also rejects a script with no keys and one whose m exceeds n.
    if (m.keys.empty() || std::size_t(m.required) > m.keys.size())
        return std::nullopt;
    return m;
}

// The last push is the redeem script. It must hash to the spent address and parse as a
// multisignature script, and the items before it must be the empty dummy and exactly m signatures.
void verifyPayToScriptHash(const NodeTransaction &tx, std::size_t index,
                           const wallet::Hash160 &hash)
{
    const auto pushes = readPushes(tx.inputs[index].script);
    if (!pushes || pushes->size() < 2)
        throw Refusal(inputName(index) + " must push its signatures and its redeem script");
    const Bytes &redeem = pushes->back();
    if (wallet::hash160(redeem) != hash)
        throw Refusal(inputName(index) + "'s redeem script does not match the address it spends");
    const auto multisig = readMultisig(redeem);
    if (!multisig)
        throw Refusal(inputName(index) + "'s redeem script is not a multisignature script");
    // OP_CHECKMULTISIG takes one item more than it needs; it must be empty.
    if (!pushes->front().empty() || pushes->size() != std::size_t(multisig->required) + 2)
        throw Refusal(inputName(index) + " must push an empty item, " +
                      std::to_string(multisig->required) + " signatures and the redeem script");
    // The redeem script, not the spent output script, is the script code for every signature of
    // this input.
    const wallet::Hash256 sighash = signatureHash(tx, index, redeem);
    // Signatures in the order of the keys, each key used at most once.
    std::size_t key = 0;
    // s runs from 1 to size - 2, which skips the dummy and the redeem script. For 2-of-3 with keys
    // A, B, C and signatures by A then C: the first matches at key 0, the second fails B and
    // matches C. The order C, A fails, because the key index never moves back.
    for (std::size_t s = 1; s + 1 < pushes->size(); ++s) {
        requireSigHashAll((*pushes)[s], index);
        while (key < multisig->keys.size() &&
               !signatureMatches((*pushes)[s], multisig->keys[key], sighash))
            ++key;
        if (key == multisig->keys.size())
            throw Refusal(inputName(index) + "'s signatures do not verify");
        ++key;
    }
}

} // namespace

// A zero input count is how the witness marker byte reads here, so refusing it also refuses that
// layout.
NodeTransaction readTransaction(ByteView bytes)
{
    Reader r(bytes);
    NodeTransaction tx;
    tx.version = std::uint32_t(r.little(4));
    const std::uint64_t inputs = r.compactSize();
    if (inputs == 0)
        throw Refusal("a transaction needs inputs (the witness layout is not taken)");
    for (std::uint64_t i = 0; i < inputs; ++i) {
        NodeInput in;
        const Bytes id = r.take(32);
        // The 32 bytes on the wire are reversed into display order.
        std::copy(id.rbegin(), id.rend(), in.txid.begin());
        in.vout = std::uint32_t(r.little(4));
        in.script = r.take(r.compactSize());
        in.sequence = std::uint32_t(r.little(4));
        tx.inputs.push_back(std::move(in));
    }
    const std::uint64_t outputs = r.compactSize();
    if (outputs == 0)
        throw Refusal("a transaction needs outputs");
    for (std::uint64_t i = 0; i < outputs; ++i) {
        wallet::TxOutput out;
        out.value = r.little(8);
        out.script = r.take(r.compactSize());
        tx.outputs.push_back(std::move(out));
    }
    tx.lockTime = std::uint32_t(r.little(4));
    // Leftover bytes are refused, so that writeTransaction gives back exactly the bytes that were
    // read.
    if (!r.atEnd())
        throw Refusal("bytes after the end of the transaction");
    return tx;
}

Bytes writeTransaction(const NodeTransaction &tx)
{
    Bytes out;
    appendTransaction(out, tx, std::nullopt, {});
    return out;
}

// The preimage is the modified transaction, then 01 00 00 00, hashed twice with SHA-256.
wallet::Hash256 signatureHash(const NodeTransaction &tx, std::size_t index, ByteView scriptCode)
{
    Bytes preimage;
    appendTransaction(preimage, tx, index, scriptCode);
    appendLittle(preimage, kSighashAll, 4);
    return wallet::sha256d(preimage);
}

// libsecp256k1 signs with low S, which the verification in signatureMatches requires.
Bytes signHash(const wallet::SecretKey &key, const wallet::Hash256 &hash)
{
    secp256k1_ecdsa_signature signature;
    if (secp256k1_ecdsa_sign(wallet::secpContext(), &signature, hash.data(), key.data(), nullptr,
                             nullptr) != 1)
        std::abort(); // cannot happen for a valid key
    // 72 bytes is the largest DER ECDSA signature. The serializer writes the actual length back,
    // and the buffer is cut to it before the hash type byte is added.
    Bytes der(72);
    std::size_t length = der.size();
    secp256k1_ecdsa_signature_serialize_der(wallet::secpContext(), der.data(), &length, &signature);
    der.resize(length);
    der.push_back(kSighashAll);
    return der;
}

// Takes OP_0, direct pushes of 1 to 75 bytes, OP_PUSHDATA1 and OP_PUSHDATA2 with a little-endian
// length. Any other opcode, including OP_PUSHDATA4 and OP_1 to OP_16, gives nothing. An empty
// script gives an empty list.
std::optional<std::vector<Bytes>> readPushes(ByteView s)
{
    std::vector<Bytes> pushes;
    std::size_t p = 0;
    while (p < s.size()) {
        const std::uint8_t op = s[p++];
        std::size_t size = 0;
        if (op == 0) {
            size = 0;
        } else if (op < 0x4c) {
            size = op;
        } else if (op == 0x4c && p + 1 <= s.size()) {
            size = s[p];
            p += 1;
        } else if (op == 0x4d && p + 2 <= s.size()) {
            size = s[p] | std::size_t(s[p + 1]) << 8;
            p += 2;
        } else {
            return std::nullopt;
        }
        // The length is compared with the remaining count, so a push cannot reach past the end of
        // the script.
        if (size > s.size() - p)
            return std::nullopt;
        pushes.emplace_back(s.begin() + std::ptrdiff_t(p), s.begin() + std::ptrdiff_t(p + size));
        p += size;
    }
    return pushes;
}

// Only data and address outputs are told apart here. An address that is not pay-to-pubkey-hash
// goes to the pay-to-script-hash check.
void verifyInput(const NodeTransaction &tx, std::size_t index, ByteView spentScript)
{
    const wallet::OutputClass spent = wallet::classifyOutput(spentScript);
    if (spent.kind == wallet::OutputClass::Kind::Data)
        throw Refusal(inputName(index) + " spends a data output, which cannot be spent");
    if (spent.kind != wallet::OutputClass::Kind::Address)
        throw Refusal(inputName(index) + " spends an output of a form this node does not check");
    if (spent.address.kind == wallet::AddressKind::PayToPubkeyHash)
        verifyPayToPubkeyHash(tx, index, spent.address.hash, spentScript);
    else
        verifyPayToScriptHash(tx, index, spent.address.hash);
}

// Gives OP_m, one 33-byte push per key, OP_n, OP_CHECKMULTISIG, with no prefix. For example, 2 of
// 3 gives 0x52, three pushes, 0x53, 0xae.
Bytes multisigScript(int required, const std::vector<wallet::PublicKey> &keys)
{
    Bytes script;
    script.push_back(std::uint8_t(kOp1 + required - 1));
    for (const wallet::PublicKey &key : keys) {
        script.push_back(33);
        script.insert(script.end(), key.begin(), key.end());
    }
    script.push_back(std::uint8_t(kOp1 + keys.size() - 1));
    script.push_back(kOpCheckMultisig);
    return script;
}

} // namespace devbridge
