#pragma once
// Hexadecimal text: bytes written as lower-case digit pairs, and texts of either letter case read
// back. The one set of hexadecimal helpers of the application; secrets go through the wiping forms.

#include "common/SecureBytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvanta {

inline constexpr char kHexDigits[] = "0123456789abcdef";

// The value of one hexadecimal digit of either case, or -1.
constexpr int hexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whether `text` is made only of lower-case hexadecimal digits, as the writers below write them
// (the empty text is).
constexpr bool isLowerHex(std::string_view text) noexcept
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Appends each byte as two lower-case digits.
template <typename Text>
void appendHex(Text &out, std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t b : bytes) {
        out.push_back(kHexDigits[b >> 4]);
        out.push_back(kHexDigits[b & 15]);
    }
}

// Each byte as two lower-case digits, in storage that is wiped when released.
inline SecureString hexString(std::span<const std::uint8_t> bytes)
{
    SecureString out;
    out.reserve(bytes.size() * 2);
    appendHex(out, bytes);
    return out;
}

// The same for bytes that are not secret.
inline std::string plainHexString(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    appendHex(out, bytes);
    return out;
}

// The bytes a hexadecimal text spells (either letter case, even length), or no value.
inline std::optional<SecureBytes> dataFromHex(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    SecureBytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigitValue(text[i]);
        const int lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

} // namespace orvanta
