/*
 * SHA-256, RIPEMD-160 and their compositions through OpenSSL's EVP interface. Each algorithm is
 * fetched once and kept in a function-local static for the rest of the process. Any libcrypto
 * failure prints to stderr and aborts rather than throwing. Sha256 owns one EVP_MD_CTX, which
 * copying duplicates so that a shared prefix can be hashed once.
 */
#include "lib/hash.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace wallet {

namespace {

[[noreturn]] void hashFault(const char *what)
{
    // Hashing only fails when libcrypto itself is broken or out of memory; no answer built from a
    // wrong hash may leave the core.
    std::fprintf(stderr, "wallet core: %s failed\n", what);
    std::abort();
}

const EVP_MD *fetched(const char *name)
{
    // Fetches from the default library context; the result is never freed.
    const EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
    if (md == nullptr)
        hashFault(name);
    return md;
}

const EVP_MD *sha256Md()
{
    static const EVP_MD *md = fetched("SHA256");
    return md;
}

const EVP_MD *ripemd160Md()
{
    static const EVP_MD *md = fetched("RIPEMD160");
    return md;
}

template <std::size_t N>
std::array<std::uint8_t, N> digest(const EVP_MD *md, const void *data, std::size_t size)
{
    std::array<std::uint8_t, N> out;
    unsigned int length = 0;
    // A digest of an unexpected length is treated like a failed call.
    if (EVP_Digest(data, size, out.data(), &length, md, nullptr) != 1 || length != N)
        hashFault("digest");
    return out;
}

} // namespace

Hash256 sha256(ByteView data)
{
    return digest<32>(sha256Md(), data.data(), data.size());
}

Hash256 sha256d(ByteView data)
{
    Hash256 first = sha256(data);
    // Double SHA-256: the second pass hashes the 32-byte first digest.
    return sha256(first);
}

Hash160 ripemd160(ByteView data)
{
    return digest<20>(ripemd160Md(), data.data(), data.size());
}

Hash160 hash160(ByteView data)
{
    Hash256 first = sha256(data);
    return ripemd160(first);
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new())
{
    if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, sha256Md(), nullptr) != 1)
        hashFault("SHA256 init");
}

// The copy gets a fresh context that carries the source's state, so both go on independently.
Sha256::Sha256(const Sha256 &other) : ctx_(EVP_MD_CTX_new())
{
    if (ctx_ == nullptr || EVP_MD_CTX_copy_ex(ctx_, other.ctx_) != 1)
        hashFault("SHA256 copy");
}

Sha256 &Sha256::operator=(const Sha256 &other)
{
    // Copies into the existing context; self-assignment is skipped.
    if (this != &other && EVP_MD_CTX_copy_ex(ctx_, other.ctx_) != 1)
        hashFault("SHA256 copy");
    return *this;
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(ctx_);
}

Sha256 &Sha256::update(const void *data, std::size_t size)
{
    // An empty update never reaches OpenSSL, so data may be null when size is 0.
    if (size != 0 && EVP_DigestUpdate(ctx_, data, size) != 1)
        hashFault("SHA256 update");
    return *this;
}

Sha256 &Sha256::update(ByteView data)
{
    return update(data.data(), data.size());
}

Hash256 Sha256::finish()
{
    Hash256 out;
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_, out.data(), &length) != 1 || length != 32)
        hashFault("SHA256 final");
    return out;
}

} // namespace wallet
