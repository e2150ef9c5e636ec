/*
 * Wraps OpenSSL 3 libcrypto calls for P-256 keys, HKDF-SHA256, scrypt, AES-256-GCM and getrandom.
 * Each OpenSSL object lives in a unique_ptr with a matching deleter, so every early return or
 * throw frees it. Setup and library failures raise a PlatformError through internalFailure. Input
 * that is simply not valid, such as a bad point, a wrong key pair or a failed tag, instead gives
 * an empty optional.
 */
#include "vault/VaultCrypto.h"

#include "vault/PlatformError.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <memory>
#include <string>

#include <sys/random.h>

namespace orvanta::crypto {

namespace {

// Every failed library call in this file ends here, with a message naming the step so that the
// failures can be told apart.
[[noreturn]] void internalFailure(const char *what)
{
    throw PlatformError(kKeyStatusErrorDomain, key_status::internal,
                        std::string("cryptography failed: ") + what);
}

struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX *ctx) const noexcept { EVP_PKEY_CTX_free(ctx); }
};
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

// One deleter type with two overloads serves both the algorithm handle and its context.
struct KdfDeleter {
    void operator()(EVP_KDF *kdf) const noexcept { EVP_KDF_free(kdf); }
    void operator()(EVP_KDF_CTX *ctx) const noexcept { EVP_KDF_CTX_free(ctx); }
};

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX *ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// The array is not const because OSSL_PARAM_construct_utf8_string takes a char pointer. Passing a
// size of 0 there lets OpenSSL take the length from the terminator.
char groupName[] = "prime256v1";

// The cast is needed because OSSL_PARAM holds a plain pointer, but these parameters are only
// passed in as inputs.
OSSL_PARAM octets(const char *key, ByteView bytes)
{
    return OSSL_PARAM_construct_octet_string(key, const_cast<std::uint8_t *>(bytes.data()),
                                             bytes.size());
}

// Fetches the algorithm by name from the default library context and hands `params` to the derive
// call. A refused parameter therefore raises instead of giving a shorter or empty output.
SecureBytes deriveKdf(const char *name, OSSL_PARAM *params, std::size_t length)
{
    std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, name, nullptr));
    if (!kdf)
        internalFailure(name);
    std::unique_ptr<EVP_KDF_CTX, KdfDeleter> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        internalFailure(name);
    SecureBytes out(length);
    if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) <= 0)
        internalFailure(name);
    return out;
}

} // namespace

// getrandom may return fewer bytes than asked, so the loop continues from `done` until the span is
// full. With flags 0 it waits until the system pool is ready, and EINTR is retried.
void randomBytes(std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw PlatformError(kKeyStatusErrorDomain, key_status::internal,
                                "the system's random source failed");
        }
        done += static_cast<std::size_t>(n);
    }
}

P256Key &P256Key::operator=(P256Key &&other) noexcept
{
    // The self-move check keeps the key from being freed while it is still held.
    if (this != &other) {
        EVP_PKEY_free(key_);
        key_ = other.key_;
        other.key_ = nullptr;
    }
    return *this;
}

P256Key::~P256Key()
{
    EVP_PKEY_free(key_);
}

P256Key P256Key::generate()
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!key)
        internalFailure("P-256 key generation");
    return P256Key(key);
}

// The size and 0x04 prefix check rejects compressed (0x02/0x03) encodings before OpenSSL sees
// them. A failed context is an internal failure, but a refused point only yields no value.
std::optional<P256Key> P256Key::fromPublic(ByteView x963)
{
    if (x963.size() != kP256PublicKeySize || x963[0] != 0x04)
        return std::nullopt;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, groupName, 0),
        octets(OSSL_PKEY_PARAM_PUB_KEY, x963),
        OSSL_PARAM_construct_end(),
    };
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0)
        internalFailure("P-256 public key");
    EVP_PKEY *raw = nullptr;
    if (EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params) <= 0 || !raw)
        return std::nullopt;
    // The raw key is wrapped before the check, so it is freed on the no-value path too.
    P256Key key(raw);
    PkeyCtx check(EVP_PKEY_CTX_new_from_pkey(nullptr, raw, nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) <= 0)
        return std::nullopt;
    return key;
}

std::optional<P256Key> P256Key::fromPrivate(ByteView scalar, ByteView x963)
{
    if (scalar.size() != kP256ScalarSize || x963.size() != kP256PublicKeySize || x963[0] != 0x04)
        return std::nullopt;
    // OSSL_PARAM carries integers in the machine's byte order.
    SecureBytes native(scalar.begin(), scalar.end());
    // On a little-endian host the big-endian scalar 00…01 is reversed to 01 00…00, which
    // OSSL_PARAM_construct_BN then reads natively as 1. The copy lives in SecureBytes, so the
    // reversed scalar is wiped as well.
    if constexpr (std::endian::native == std::endian::little)
        std::reverse(native.begin(), native.end());
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, groupName, 0),
        octets(OSSL_PKEY_PARAM_PUB_KEY, x963),
        OSSL_PARAM_construct_BN(OSSL_PKEY_PARAM_PRIV_KEY, native.data(), native.size()),
        OSSL_PARAM_construct_end(),
    };
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0)
        internalFailure("P-256 key pair");
    EVP_PKEY *raw = nullptr;
    if (EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_KEYPAIR, params) <= 0 || !raw)
        return std::nullopt;
    P256Key key(raw);
    // The private scalar in range and the public key its multiple of the generator.
    PkeyCtx check(EVP_PKEY_CTX_new_from_pkey(nullptr, raw, nullptr));
    if (!check || EVP_PKEY_check(check.get()) <= 0)
        return std::nullopt;
    return key;
}

Bytes P256Key::publicX963() const
{
    Bytes out(kP256PublicKeySize);
    std::size_t length = 0;
    // The buffer is exactly 65 bytes, so a longer encoding makes the call fail. The length and
    // prefix check makes sure only the uncompressed form is returned.
    if (!key_ ||
        EVP_PKEY_get_octet_string_param(key_, OSSL_PKEY_PARAM_PUB_KEY, out.data(), out.size(),
                                        &length) <= 0 ||
        length != kP256PublicKeySize || out[0] != 0x04)
        internalFailure("P-256 public key encoding");
    return out;
}

SecureBytes P256Key::privateScalar() const
{
    BIGNUM *bn = nullptr;
    if (!key_ || EVP_PKEY_get_bn_param(key_, OSSL_PKEY_PARAM_PRIV_KEY, &bn) <= 0)
        internalFailure("P-256 private key");
    SecureBytes out(kP256ScalarSize);
    // BN_bn2binpad left-pads with zeros, so a scalar whose top byte is zero still fills 32 bytes.
    // A value that does not fit returns -1, which the check below catches. BN_clear_free wipes the
    // BIGNUM copy.
    int written = BN_bn2binpad(bn, out.data(), static_cast<int>(out.size()));
    BN_clear_free(bn);
    if (written != static_cast<int>(kP256ScalarSize))
        internalFailure("P-256 private key");
    return out;
}

SecureBytes P256Key::agree(const P256Key &peer) const
{
    if (!key_ || !peer.key_)
        internalFailure("key agreement");
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr));
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 ||
        EVP_PKEY_derive_set_peer(ctx.get(), peer.key_) <= 0)
        internalFailure("key agreement");
    // Two-step derive: the first call only reports the size, and the second writes the secret. For
    // P-256 the secret must be the 32-byte X coordinate.
    std::size_t length = 0;
    if (EVP_PKEY_derive(ctx.get(), nullptr, &length) <= 0)
        internalFailure("key agreement");
    SecureBytes out(length);
    if (EVP_PKEY_derive(ctx.get(), out.data(), &length) <= 0 || length != kP256ScalarSize)
        internalFailure("key agreement");
    out.resize(length);
    return out;
}

SecureBytes hkdfSha256(ByteView ikm, ByteView salt, ByteView info, std::size_t length)
{
    // Holds at most five entries: digest, key, salt, info and the terminator. An empty salt or
    // info is left out rather than passed as a zero-length string.
    char digest[] = "SHA256";
    OSSL_PARAM params[5];
    std::size_t n = 0;
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = octets(OSSL_KDF_PARAM_KEY, ikm);
    if (!salt.empty())
        params[n++] = octets(OSSL_KDF_PARAM_SALT, salt);
    if (!info.empty())
        params[n++] = octets(OSSL_KDF_PARAM_INFO, info);
    params[n] = OSSL_PARAM_construct_end();
    return deriveKdf("HKDF", params, length);
}

SecureBytes scrypt(ByteView password, ByteView salt, std::uint64_t n, std::uint32_t r,
                   std::uint32_t p, std::size_t length)
{
    // OpenSSL refuses an empty password buffer; callers refuse an empty password earlier.
    if (password.empty())
        internalFailure("scrypt with an empty password");
    // scrypt needs 128 * r * (n + p) bytes, plus room for OpenSSL's own accounting.
    std::uint64_t maxmem = 128ull * r * (n + p) + (1ull << 20);
    // n, r, p and maxmem are passed by address, so these locals must stay alive until deriveKdf
    // returns.
    OSSL_PARAM params[] = {
        octets(OSSL_KDF_PARAM_PASSWORD, password),
        octets(OSSL_KDF_PARAM_SALT, salt),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_N, &n),
        OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_R, &r),
        OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_P, &p),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_MAXMEM, &maxmem),
        OSSL_PARAM_construct_end(),
    };
    return deriveKdf("SCRYPT", params, length);
}

Bytes sealGcm(ByteView key, ByteView plaintext, ByteView aad)
{
    // A wrong key size is a caller error, not bad data, so it raises instead of sealing.
    if (key.size() != 32)
        internalFailure("AES-256-GCM key size");
    Bytes out(kGcmNonceSize + plaintext.size() + kGcmTagSize);
    // The random nonce is written straight into the head of the output and then used as the IV.
    // Twelve bytes is GCM's default IV length, so no IV length is set.
    randomBytes(std::span(out.data(), kGcmNonceSize));
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!ctx ||
        EVP_EncryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), key.data(), out.data(), nullptr) <= 0)
        internalFailure("AES-256-GCM");
    // The AAD goes in with a null output buffer before any plaintext, which is the order GCM
    // requires.
    if (!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &length, aad.data(),
                                          static_cast<int>(aad.size())) <= 0)
        internalFailure("AES-256-GCM");
    std::uint8_t *body = out.data() + kGcmNonceSize;
    if (EVP_EncryptUpdate(ctx.get(), body, &length, plaintext.data(),
                          static_cast<int>(plaintext.size())) <= 0)
        internalFailure("AES-256-GCM");
    int tail = 0;
    // GCM is a stream mode, so Final adds nothing. The total must equal the plaintext size for the
    // tag to land right after the body.
    if (EVP_EncryptFinal_ex(ctx.get(), body + length, &tail) <= 0 ||
        static_cast<std::size_t>(length + tail) != plaintext.size())
        internalFailure("AES-256-GCM");
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagSize),
                            body + plaintext.size()) <= 0)
        internalFailure("AES-256-GCM");
    return out;
}

std::optional<SecureBytes> openGcm(ByteView key, ByteView combined, ByteView aad)
{
    if (key.size() != 32)
        internalFailure("AES-256-GCM key size");
    // For example, 60 combined bytes give a 32-byte body between the 12-byte nonce and the 16-byte
    // tag.
    if (combined.size() < kGcmNonceSize + kGcmTagSize)
        return std::nullopt;
    const std::size_t bodySize = combined.size() - kGcmNonceSize - kGcmTagSize;
    const std::uint8_t *nonce = combined.data();
    const std::uint8_t *body = nonce + kGcmNonceSize;
    const std::uint8_t *tag = body + bodySize;

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!ctx || EVP_DecryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), key.data(), nonce, nullptr) <= 0)
        internalFailure("AES-256-GCM");
    if (!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &length, aad.data(),
                                          static_cast<int>(aad.size())) <= 0)
        return std::nullopt;
    // One spare byte so that the buffer is never empty.
    SecureBytes plain(bodySize + 1);
    if (EVP_DecryptUpdate(ctx.get(), plain.data(), &length, body, static_cast<int>(bodySize)) <= 0)
        return std::nullopt;
    // The expected tag is set before Final. Final then checks it and fails on any change to the
    // nonce, body, AAD or tag.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagSize),
                            const_cast<std::uint8_t *>(tag)) <= 0)
        return std::nullopt;
    int tail = 0;
    // Plaintext written before the tag check is dropped with `plain`, which wipes it, when the
    // check fails.
    if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + length, &tail) <= 0)
        return std::nullopt;
    // Trims the spare byte, so the result is exactly the body size.
    plain.resize(static_cast<std::size_t>(length + tail));
    return plain;
}

} // namespace orvanta::crypto
