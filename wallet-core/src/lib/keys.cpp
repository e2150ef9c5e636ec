/*
 * Creates, reads and writes secp256k1 secret keys, derives their compressed public keys, converts
 * Base58Check addresses and WIF keys to and from bytes, and builds the two standard output
 * scripts. Key bytes come only from getrandom, and a failing source aborts the process.
 * secpContext makes one randomised context on first use, and public-key derivation uses it; key
 * checks and serialisation use the library's static context. Every secret key returned has passed
 * validKey, so later derivation treats a library failure as impossible and aborts.
 */
#include "lib/keys.h"

#include "lib/failure.h"
#include "lib/text.h"

#include <secp256k1.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wallet {

namespace {

[[noreturn]] void randomFault()
{
    // No key may come from bytes that the random source did not deliver.
    std::fprintf(stderr, "wallet core: the system random source failed\n");
    std::abort();
}

// getrandom may return fewer bytes than asked, so the loop advances by what arrived until size
// reaches zero. An interrupted call is retried, and any other error aborts.
void randomBytes(std::uint8_t *out, std::size_t size)
{
    while (size > 0) {
        ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            randomFault();
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
}

secp256k1_context *makeContext()
{
    secp256k1_context *ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    if (ctx == nullptr)
        std::abort();
    // The seed randomises the context to blind its internal computations against side channels. It
    // is wiped once applied, so no copy stays on the stack.
    std::uint8_t seed[32];
    randomBytes(seed, sizeof seed);
    if (secp256k1_context_randomize(ctx, seed) != 1)
        std::abort();
    wipe(seed, sizeof seed);
    return ctx;
}

// Accepts exactly the 32-byte values 1 <= k < n, where n is the curve order. The static context is
// enough for this check.
bool validKey(const std::uint8_t *bytes) noexcept
{
    return secp256k1_ec_seckey_verify(secp256k1_context_static, bytes) == 1;
}

} // namespace

const secp256k1_context *secpContext()
{
    // A function-local static is initialised once, even when first calls run concurrently. The
    // context is never destroyed.
    static const secp256k1_context *ctx = makeContext();
    return ctx;
}

SecretKey newKey()
{
    SecretKey key;
    // Rejection sampling: a draw of zero, or one at least the curve order, is discarded and
    // redrawn rather than reduced. That happens with probability about 2^-128.
    do {
        randomBytes(key.data(), key.size());
    } while (!validKey(key.data()));
    return key;
}

SecretKey secretKeyFromBytes(ByteView bytes)
{
    if (bytes.size() != 32)
        fail("a private key is 32 bytes");
    SecretKey key;
    std::memcpy(key.data(), bytes.data(), 32);
    if (!validKey(key.data()))
        fail("not a valid private key");
    return key;
}

SecretKey keyFromHex(std::string_view text)
{
    if (!isHex(text))
        fail("key is not hex");
    SecureBytes bytes(text.size() / 2);
    decodeHexInto(text, bytes.data());
    return secretKeyFromBytes(bytes);
}

SecretKey parseKey(std::string_view text)
{
    std::string_view s = trimUnicodeSpace(text);
    // Exactly 64 hex characters are read as a raw key. Anything else must be a Base58Check WIF
    // whose payload is the 32 key bytes plus a trailing 0x01 marking a compressed key, 33 bytes in
    // all.
    if (s.size() == 64 && isHex(s))
        return keyFromHex(s);
    Base58CheckData decoded = base58CheckDecode(s);
    if (decoded.payload.size() == 32)
        fail("this is an uncompressed-key WIF; export a compressed one");
    if (decoded.payload.size() != 33 || decoded.payload[32] != 0x01)
        fail("not a private key");
    return secretKeyFromBytes(ByteView(decoded.payload.data(), 32));
}

PublicKey compressedPublicKey(const SecretKey &key)
{
    secp256k1_pubkey point;
    if (secp256k1_ec_pubkey_create(secpContext(), &point, key.data()) != 1)
        std::abort(); // a validated key always has a public key
    PublicKey out;
    // length is in-out: it goes in as 33 and comes back as the size written.
    std::size_t length = out.size();
    secp256k1_ec_pubkey_serialize(secp256k1_context_static, out.data(), &length, &point,
                                  SECP256K1_EC_COMPRESSED);
    return out;
}

std::string encodeWif(const SecretKey &key, std::uint8_t version)
{
    std::uint8_t payload[33];
    std::memcpy(payload, key.data(), 32);
    payload[32] = 0x01;
    std::string text = base58CheckEncode(version, ByteView(payload, sizeof payload));
    // The stack copy holds the secret key, so it is wiped before returning.
    wipe(payload, sizeof payload);
    return text;
}

DecodedAddress decodeAddress(std::string_view text, const Versions &versions)
{
    Base58CheckData decoded = base58CheckDecode(text);
    if (decoded.payload.size() != 20)
        fail("not a pay-to-hash address");
    DecodedAddress address;
    std::memcpy(address.hash.data(), decoded.payload.data(), 20);
    // Only a 20-byte payload reaches here, and its version byte decides the kind. A version
    // matching neither of the network's two is refused.
    if (decoded.version == versions.p2pkh)
        address.kind = AddressKind::PayToPubkeyHash;
    else if (decoded.version == versions.p2sh)
        address.kind = AddressKind::PayToScriptHash;
    else
        fail("address is for a different network");
    return address;
}

std::string encodeAddress(const DecodedAddress &address, const Versions &versions)
{
    std::uint8_t version =
        address.kind == AddressKind::PayToScriptHash ? versions.p2sh : versions.p2pkh;
    return base58CheckEncode(version, address.hash);
}

Bytes outputScript(const Hash160 &hash, AddressKind kind)
{
    Bytes script;
    // Pay-to-script-hash is OP_HASH160, a 20-byte push and OP_EQUAL, 23 bytes. Any other kind gets
    // OP_DUP OP_HASH160, the push, OP_EQUALVERIFY and OP_CHECKSIG, 25 bytes.
    if (kind == AddressKind::PayToScriptHash) {
        script.reserve(23);
        script.push_back(0xa9);
        script.push_back(0x14);
        script.insert(script.end(), hash.begin(), hash.end());
        script.push_back(0x87);
    } else {
        script.reserve(25);
        script.push_back(0x76);
        script.push_back(0xa9);
        script.push_back(0x14);
        script.insert(script.end(), hash.begin(), hash.end());
        script.push_back(0x88);
        script.push_back(0xac);
    }
    return script;
}

Bytes payToPubkeyHashScript(const SecretKey &key)
{
    PublicKey pub = compressedPublicKey(key);
    return outputScript(hash160(pub), AddressKind::PayToPubkeyHash);
}

} // namespace wallet
