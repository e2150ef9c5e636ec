#pragma once
// Base58 and Base58Check with the Bitcoin alphabet.

#include "lib/bytes.h"

#include <string>
#include <string_view>

namespace wallet {

std::string base58Encode(ByteView bytes);
// Fails with "not base58" for any character outside the alphabet.
SecureBytes base58Decode(std::string_view text);

// version byte, payload, and the first 4 bytes of SHA-256(SHA-256(version and payload)).
std::string base58CheckEncode(std::uint8_t version, ByteView payload);

struct Base58CheckData {
    std::uint8_t version = 0;
    SecureBytes payload;
};

// Trims Unicode white space, then fails with "not base58", "too short" or
// "checksum mismatch: check for a typo".
Base58CheckData base58CheckDecode(std::string_view text);

} // namespace wallet
