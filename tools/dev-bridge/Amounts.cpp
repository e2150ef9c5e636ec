/*
 * Formats koinu amounts as DOGE text by splitting a value into whole coins and a remainder by
 * kKoinuPerDoge; a negative signed value is formatted by its magnitude with a leading minus.
 */
#include "Amounts.h"

#include <cstdio>

namespace devbridge {

std::string dogeText(wallet::Koinu koinu)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%08llu",
                  static_cast<unsigned long long>(koinu / wallet::kKoinuPerDoge),
                  static_cast<unsigned long long>(koinu % wallet::kKoinuPerDoge));
    return text;
}

std::string signedDogeText(std::int64_t koinu)
{
    if (koinu >= 0)
        return dogeText(wallet::Koinu(koinu));
    // The magnitude of the most negative value too.
    return "-" + dogeText(wallet::Koinu(0) - wallet::Koinu(koinu));
}

} // namespace devbridge
