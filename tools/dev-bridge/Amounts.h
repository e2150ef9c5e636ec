// Amounts as the bridge writes them: decimal DOGE texts with exactly eight fraction digits
// ("12.50000000"), a leading "-" on a negative one.
#pragma once

#include "lib/amount.h"

#include <cstdint>
#include <string>

namespace devbridge {

std::string dogeText(wallet::Koinu koinu);
std::string signedDogeText(std::int64_t koinu);

inline constexpr wallet::Koinu doge(std::uint64_t whole)
{
    return whole * wallet::kKoinuPerDoge;
}

} // namespace devbridge
