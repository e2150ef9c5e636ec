#pragma once
// Text helpers: UTF-8 validation and trimming of Unicode white space.

#include <string_view>

namespace wallet {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool isValidUtf8(std::string_view text) noexcept;

// The text without leading and trailing characters that have the Unicode White_Space property.
std::string_view trimUnicodeSpace(std::string_view text) noexcept;

} // namespace wallet
