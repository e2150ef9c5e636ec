/*
 * Base58 with the Bitcoin alphabet, and Base58Check, which appends the first 4 bytes of double
 * SHA-256. Encoding repeatedly multiplies a little-endian base-58 digit array by 256 and adds each
 * byte. Decoding packs five digits at a time into 32-bit limbs. Leading zero bytes and leading '1'
 * characters map one to one. Decode refusals are thrown as Failure, and intermediate buffers use
 * the wiping allocator.
 */
#include "lib/base58.h"

#include "lib/failure.h"
#include "lib/hash.h"
#include "lib/text.h"

#include <algorithm>
#include <cstring>

namespace wallet {

namespace {

constexpr char kAlphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// The position in the alphabet is the digit's value; a NUL byte and any byte outside the alphabet
// give -1.
int digitOf(unsigned char c) noexcept
{
    const void *at = c == 0 ? nullptr : std::memchr(kAlphabet, c, 58);
    return at == nullptr ? -1 : static_cast<int>(static_cast<const char *>(at) - kAlphabet);
}

} // namespace

std::string base58Encode(ByteView bytes)
{
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0)
        ++zeros;
    // log(256) / log(58) is below 1.37.
    SecureBytes digits((bytes.size() - zeros) * 138 / 100 + 1);
    std::size_t used = 0;
    for (std::size_t i = zeros; i < bytes.size(); ++i) {
        unsigned carry = bytes[i];
        std::size_t j = 0;
        // Runs through the digits used so far, and further while carry remains, so `used` grows
        // only as the number does.
        for (; j < used || carry != 0; ++j) {
            carry += 256u * digits[j];
            digits[j] = static_cast<std::uint8_t>(carry % 58);
            carry /= 58;
        }
        used = j;
    }
    // Each leading zero byte becomes one '1'; the digits follow, most significant first.
    std::string out(zeros, '1');
    out.reserve(zeros + used);
    for (std::size_t j = used; j-- > 0;)
        out.push_back(kAlphabet[digits[j]]);
    return out;
}

SecureBytes base58Decode(std::string_view text)
{
    std::size_t ones = 0;
    while (ones < text.size() && text[ones] == '1')
        ++ones;
    // The number is built in 32-bit limbs, least significant first, five digits at a time
    // (58^5 < 2^32), so long texts cost a fraction of a digit-by-digit decode.
    std::vector<std::uint32_t, WipingAllocator<std::uint32_t>> limbs;
    limbs.reserve((text.size() - ones) * 733 / 4000 + 2);
    std::size_t i = ones;
    while (i < text.size()) {
        std::uint64_t multiplier = 1;
        std::uint64_t group = 0;
        // The last group may hold fewer than five digits; multiplier is 58 raised to the count
        // actually read, so the shift matches.
        for (int g = 0; g < 5 && i < text.size(); ++g, ++i) {
            int digit = digitOf(static_cast<unsigned char>(text[i]));
            if (digit < 0)
                fail("not base58");
            group = group * 58 + static_cast<std::uint64_t>(digit);
            multiplier *= 58;
        }
        std::uint64_t carry = group;
        for (auto &limb : limbs) {
            // limb and multiplier are each below 2^32, and so is carry, so the product plus carry
            // fits in 64 bits.
            std::uint64_t v = limb * multiplier + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0)
            limbs.push_back(static_cast<std::uint32_t>(carry));
    }
    std::size_t numberBytes = limbs.size() * 4;
    // Drops zero bytes at the top of the highest limb, so only the ones counted from '1'
    // characters become leading zeros.
    while (numberBytes > 0 &&
           ((limbs[(numberBytes - 1) / 4] >> (8 * ((numberBytes - 1) % 4))) & 0xff) == 0)
        --numberBytes;
    SecureBytes out(ones + numberBytes, 0);
    for (std::size_t j = 0; j < numberBytes; ++j)
        out[out.size() - 1 - j] = static_cast<std::uint8_t>(limbs[j / 4] >> (8 * (j % 4)));
    return out;
}

std::string base58CheckEncode(std::uint8_t version, ByteView payload)
{
    SecureBytes joined;
    joined.reserve(payload.size() + 5);
    joined.push_back(version);
    joined.insert(joined.end(), payload.begin(), payload.end());
    Hash256 check = sha256d(joined);
    joined.insert(joined.end(), check.begin(), check.begin() + 4);
    return base58Encode(joined);
}

Base58CheckData base58CheckDecode(std::string_view text)
{
    SecureBytes bytes = base58Decode(trimUnicodeSpace(text));
    // At least a version byte plus the 4 checksum bytes; exactly 5 gives an empty payload.
    if (bytes.size() < 5)
        fail("too short");
    std::size_t body = bytes.size() - 4;
    Hash256 check = sha256d(ByteView(bytes.data(), body));
    if (!std::equal(check.begin(), check.begin() + 4,
                    bytes.begin() + static_cast<std::ptrdiff_t>(body)))
        fail("checksum mismatch: check for a typo");
    Base58CheckData out;
    out.version = bytes[0];
    out.payload.assign(bytes.begin() + 1, bytes.begin() + static_cast<std::ptrdiff_t>(body));
    return out;
}

} // namespace wallet
