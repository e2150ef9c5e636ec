#pragma once
// DOGE amounts: koinu (1/100,000,000 DOGE) and their texts. No locale: "." is the decimal point,
// there is no grouping and no sign.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wallet {

using Koinu = std::uint64_t;

inline constexpr Koinu kKoinuPerDoge = 100'000'000;

// A DOGE amount typed by a person ("12.5") to koinu; the only failure message is
// kParseDogeMessage.
std::optional<Koinu> parseDoge(std::string_view text);
inline constexpr const char *kParseDogeMessage = "enter an amount like 12.5";

// The shortest DOGE text of an amount: 12.5, 3, 0.00000001.
std::string formatDoge(Koinu koinu);

// A koinu amount as decimal digits with an optional leading "+"; at most 2^64-1.
std::optional<Koinu> parseKoinu(std::string_view text) noexcept;

} // namespace wallet
