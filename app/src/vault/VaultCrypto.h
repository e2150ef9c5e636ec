#pragma once
// The cryptography of the vault and the software secure element, on OpenSSL 3 libcrypto: P-256
// key agreement, HKDF-SHA256, AES-256-GCM, scrypt and random bytes. Every key, shared secret and
// derived key is held in a wiping buffer. Internal failures are raised as PlatformError
// (kKeyStatusErrorDomain, key_status::internal).

#include "common/SecureBytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace orvanta::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::size_t kP256PublicKeySize = 65; // 0x04, X, Y
inline constexpr std::size_t kP256ScalarSize = 32;
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;

// Fills the buffer from the operating system's random source; raises when it cannot.
void randomBytes(std::span<std::uint8_t> out);

// A P-256 key: a key pair, or a public key alone.
class P256Key {
public:
    P256Key() = default;
    P256Key(P256Key &&other) noexcept : key_(other.key_) { other.key_ = nullptr; }
    P256Key &operator=(P256Key &&other) noexcept;
    P256Key(const P256Key &) = delete;
    P256Key &operator=(const P256Key &) = delete;
    ~P256Key();

    // A new key pair from OpenSSL's generator.
    static P256Key generate();
    // A public key from its uncompressed X9.63 form (65 bytes, 0x04, X, Y); no value when the
    // bytes are not a point on the curve.
    static std::optional<P256Key> fromPublic(ByteView x963);
    // A key pair from its 32-byte big-endian private scalar and its public key; no value when
    // they are not a valid pair.
    static std::optional<P256Key> fromPrivate(ByteView scalar, ByteView x963);

    explicit operator bool() const noexcept { return key_ != nullptr; }
    Bytes publicX963() const;
    SecureBytes privateScalar() const;
    // The ECDH shared secret (the X coordinate, 32 bytes) of this key pair with a peer's key.
    SecureBytes agree(const P256Key &peer) const;

private:
    explicit P256Key(EVP_PKEY *key) : key_(key) {}
    EVP_PKEY *key_ = nullptr;
};

// HKDF (extract and expand) with SHA-256.
SecureBytes hkdfSha256(ByteView ikm, ByteView salt, ByteView info, std::size_t length);

// scrypt with the given cost; raises when the parameters are refused.
SecureBytes scrypt(ByteView password, ByteView salt, std::uint64_t n, std::uint32_t r,
                   std::uint32_t p, std::size_t length);

// AES-256-GCM with a random 12-byte nonce; the result is nonce, ciphertext, tag.
Bytes sealGcm(ByteView key, ByteView plaintext, ByteView aad = {});
// Opens nonce, ciphertext, tag; no value when it is too short, altered or sealed under another
// key.
std::optional<SecureBytes> openGcm(ByteView key, ByteView combined, ByteView aad = {});

} // namespace orvanta::crypto
