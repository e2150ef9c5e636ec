/*
 * Converts DOGE amounts between koinu and text. parseDoge takes a decimal typed by a person and
 * bounds its digit counts so that unchecked arithmetic cannot overflow. formatDoge writes the
 * shortest decimal. parseKoinu reads plain koinu digits and checks every step for overflow.
 */
#include "lib/amount.h"

#include "lib/text.h"

namespace wallet {

namespace {

// An empty string counts as all digits; callers rule out emptiness where it matters.
bool allDigits(std::string_view s) noexcept
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Digits only, known to fit: at most 19 of them.
std::uint64_t smallDecimal(std::string_view digits) noexcept
{
    std::uint64_t v = 0;
    for (char c : digits)
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    return v;
}

} // namespace

std::optional<Koinu> parseDoge(std::string_view text)
{
    std::string_view s = trimUnicodeSpace(text);
    std::string_view whole = s;
    std::string_view fraction;
    bool point = false;
    // Splits at the first '.'; a second '.' lands in the fraction and fails allDigits.
    if (auto dot = s.find('.'); dot != std::string_view::npos) {
        point = true;
        whole = s.substr(0, dot);
        fraction = s.substr(dot + 1);
    }
    // "12." and ".5" are refused. For "12.5", whole is 12 and fraction "5", which is padded to
    // 50,000,000 koinu, giving 1,250,000,000.
    if (whole.empty() || whole.size() > 11 || fraction.size() > 8 || (point && fraction.empty()) ||
        !allDigits(whole) || !allDigits(fraction))
        return std::nullopt;
    std::uint64_t fractionKoinu = smallDecimal(fraction);
    for (std::size_t i = fraction.size(); i < 8; ++i)
        fractionKoinu *= 10;
    // At most 99,999,999,999 * 10^8 + 99,999,999, which is below 2^64.
    return smallDecimal(whole) * kKoinuPerDoge + fractionKoinu;
}

std::string formatDoge(Koinu koinu)
{
    // 1,250,000,000 gives "12" and rest 50,000,000; the digits "50000000" lose their trailing
    // zeros to become "12.5".
    std::string out = std::to_string(koinu / kKoinuPerDoge);
    std::uint64_t rest = koinu % kKoinuPerDoge;
    if (rest != 0) {
        char digits[8];
        for (int i = 7; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        int length = 8;
        // rest is non-zero, so some digit is non-zero and the loop stops before length reaches 0.
        while (digits[length - 1] == '0')
            --length;
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(length));
    }
    return out;
}

std::optional<Koinu> parseKoinu(std::string_view text) noexcept
{
    // One leading '+' is dropped; "+" alone becomes empty and is refused.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // The GCC and Clang overflow builtins refuse 18446744073709551616 instead of wrapping it.
        if (__builtin_mul_overflow(value, 10u, &value) ||
            __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value))
            return std::nullopt;
    }
    return value;
}

} // namespace wallet
