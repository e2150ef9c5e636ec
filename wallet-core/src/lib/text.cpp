/*
 * Checks UTF-8 and trims Unicode white space from both ends of a string without copying it.
 * decodeOne is the single decoder behind both: it reads one character and rejects overlong forms,
 * surrogates and values above U+10FFFF. lastCharStart uses it to step backward from the end. Bytes
 * that do not decode stop the trimming on that side.
 */
#include "lib/text.h"

#include <cstdint>
#include <cstring>

namespace wallet {

namespace {

bool isWhiteSpace(char32_t c) noexcept
{
    // These are the code points of the Unicode White_Space property.
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
           c == 0x205f || c == 0x3000;
}

// Length of the well-formed UTF-8 sequence at p (at most n bytes), its code point in *cp;
// 0 when the bytes there are not well-formed.
std::size_t decodeOne(const unsigned char *p, std::size_t n, char32_t *cp) noexcept
{
    unsigned char b0 = p[0];
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t value;
    char32_t min;
    // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5 and above would exceed
    // U+10FFFF, so they fall to the final branch.
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        len = 2, value = b0 & 0x1f, min = 0x80;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        len = 3, value = b0 & 0x0f, min = 0x800;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        len = 4, value = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        value = value << 6 | (p[i] & 0x3f);
    }
    // Example: E2 80 A8 builds 0x2, then 0x80, then 0x2028, a three-byte character. E0 80 80
    // builds 0 and fails the 0x800 minimum as overlong.
    if (value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    *cp = value;
    return len;
}

// Start of the last well-formed character that ends at `end`, or `end` when there is none.
std::size_t lastCharStart(const unsigned char *p, std::size_t end, char32_t *cp) noexcept
{
    // Continuation bytes are skipped going back. The first lead byte found must start a sequence
    // that ends exactly at end; otherwise end is returned, meaning no character.
    for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
        std::size_t at = end - back;
        if ((p[at] & 0xc0) == 0x80)
            continue;
        if (decodeOne(p + at, back, cp) == back)
            return at;
        return end;
    }
    return end;
}

} // namespace

bool isValidUtf8(std::string_view text) noexcept
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Fast path over ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t chunk;
            // memcpy avoids an unaligned load, and the mask tests the top bit of all eight bytes
            // at once.
            std::memcpy(&chunk, p + i, 8);
            if (chunk & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        char32_t cp;
        std::size_t len = decodeOne(p + i, n - i, &cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string_view trimUnicodeSpace(std::string_view text) noexcept
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        char32_t cp;
        std::size_t len = decodeOne(p + begin, end - begin, &cp);
        if (len == 0 || !isWhiteSpace(cp))
            break;
        begin += len;
    }
    while (end > begin) {
        char32_t cp = 0;
        // p is offset by begin, so the backward scan never reaches into characters already trimmed
        // from the front.
        std::size_t at = lastCharStart(p + begin, end - begin, &cp);
        if (at == end - begin || !isWhiteSpace(cp))
            break;
        end = begin + at;
    }
    return text.substr(begin, end - begin);
}

} // namespace wallet
