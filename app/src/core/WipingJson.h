// JSON for texts that may hold a secret key: the requests written for the wallet core and the
// answers read back from it.
//
// A general JSON reader or writer keeps copies of the texts it handles in buffers of its own, so a
// key would stay behind in memory that is never wiped. Here every text, array and object is a
// CoreJson value or a SecureString, allocated through the wiping allocator, and nothing is
// written or read anywhere else.
#pragma once

#include "common/SecureBytes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace orvanta {

// A JSON value whose strings, objects and arrays are all allocated through the wiping allocator.
using CoreJson = nlohmann::basic_json<std::map, std::vector, SecureString, bool, std::int64_t,
                                      std::uint64_t, double, orvanta::WipingAllocator>;

// The value as compact JSON: no white space, object keys in byte order, texts as UTF-8 with only
// '"', '\\' and the control characters escaped (\b \f \n \r \t, else \u00XX), numbers in their
// shortest exact form. None when a text (or key) of the value is not well-formed UTF-8. A value
// that JSON cannot carry (a number that is not finite, binary data) raises std::invalid_argument.
std::optional<SecureString> writeJson(const CoreJson &value);

// Reads one JSON text strictly (RFC 8259): one value with only white space around it, UTF-8
// throughout (no overlong forms, no surrogates, escapes included), no key twice in one object,
// arrays and objects nested at most 128 deep. Integers that fit are kept exactly as signed or
// unsigned 64-bit numbers; other numbers become doubles (none when out of range). None when the
// text does not read; nothing is repaired.
std::optional<CoreJson> readJson(std::string_view text);

} // namespace orvanta
