/*
 * Hexadecimal encoding and decoding, plus memory wiping through OPENSSL_cleanse. Encoding indexes
 * kDigits by nibble. Decoding looks each byte up in kNibble, which maps any byte to a nibble or
 * -1, so every character is checked with one table read.
 */
#include "lib/bytes.h"

#include <openssl/crypto.h>

namespace wallet {

void wipe(void *data, std::size_t size) noexcept
{
    // Null or empty ranges never reach OPENSSL_cleanse.
    if (data != nullptr && size != 0)
        OPENSSL_cleanse(data, size);
}

namespace {

constexpr char kDigits[] = "0123456789abcdef";

// 0-15 for a hexadecimal digit of either case, -1 for anything else.
constexpr signed char kNibble[256] = {
#define X -1
    X, X, X, X, X, X, X, X,  X,  X,  X,  X,  X,  X,  X,  X,  X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,  X,  X,  X,  X,  X,  X,  X,  X,  X, X, X, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
    X, X, X, X, X, X, X, 10, 11, 12, 13, 14, 15, X,  X,  X,  X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,  X,  X,  10, 11, 12, 13, 14, 15, X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,  X,  X,  X,  X,  X,  X,  X,  X,  X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,  X,  X,  X,  X,  X,  X,  X,  X,  X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,  X,  X,  X,  X,  X,  X,  X,  X,  X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,  X,  X,  X,  X,  X,  X,  X,  X,  X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,  X,  X,  X,  X,  X,  X,  X,  X,  X, X, X, X, X, X, X, X,
#undef X
};

} // namespace

int hexDigit(unsigned char c) noexcept
{
    // The table has one entry for every unsigned char, so no bounds check is needed.
    return kNibble[c];
}

void appendHex(std::string &out, ByteView bytes)
{
    std::size_t at = out.size();
    // Grows the string once, then writes two digits per byte, high nibble first: 0xab becomes
    // "ab".
    out.resize(at + bytes.size() * 2);
    char *p = out.data() + at;
    for (std::uint8_t b : bytes) {
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 15];
    }
}

std::string toHex(ByteView bytes)
{
    std::string out;
    appendHex(out, bytes);
    return out;
}

bool isHex(std::string_view text) noexcept
{
    if (text.size() % 2 != 0)
        return false;
    for (char c : text)
        if (kNibble[static_cast<unsigned char>(c)] < 0)
            return false;
    return true;
}

bool decodeHexInto(std::string_view text, std::uint8_t *out) noexcept
{
    if (text.size() % 2 != 0)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = kNibble[p[i]];
        int lo = kNibble[p[i + 1]];
        // A negative value sets the sign bit, so one test refuses a bad digit in either position.
        if ((hi | lo) < 0)
            return false;
        *out++ = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

std::optional<Bytes> fromHex(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    // The output is sized before decoding; on a bad digit the partly filled vector is dropped.
    Bytes out(text.size() / 2);
    if (!decodeHexInto(text, out.data()))
        return std::nullopt;
    return out;
}

} // namespace wallet
