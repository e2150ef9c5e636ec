#pragma once
// SHA-256, double SHA-256, RIPEMD-160 and hash160, from OpenSSL libcrypto.

#include "lib/bytes.h"

#include <array>

struct evp_md_ctx_st;

namespace wallet {

using Hash256 = std::array<std::uint8_t, 32>;
using Hash160 = std::array<std::uint8_t, 20>;

Hash256 sha256(ByteView data);
Hash256 sha256d(ByteView data);
Hash160 ripemd160(ByteView data);
// RIPEMD-160 of the SHA-256 of the data.
Hash160 hash160(ByteView data);

// Incremental SHA-256 whose state can be copied, so that a common prefix is hashed once.
class Sha256 {
public:
    Sha256();
    Sha256(const Sha256 &other);
    Sha256 &operator=(const Sha256 &other);
    ~Sha256();

    Sha256 &update(ByteView data);
    Sha256 &update(const void *data, std::size_t size);
    Hash256 finish();

private:
    evp_md_ctx_st *ctx_;
};

} // namespace wallet
