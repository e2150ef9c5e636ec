// Feeds arbitrary bytes to the request interface: no input may crash the core, read out of
// bounds, leak, or produce an answer that is not one JSON object.
#include "wallet_core.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string request(reinterpret_cast<const char *>(data), size); // NUL-terminated copy
    char *answer = wallet_core_request(request.c_str());
    if (answer == nullptr)
        std::abort();
    auto parsed = nlohmann::json::parse(answer, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || parsed.empty()) {
        std::fprintf(stderr, "not a JSON object: %s\n", answer);
        std::abort();
    }
    if (parsed.contains("error") && (parsed.size() != 1 || !parsed["error"].is_string()))
        std::abort();
    wallet_core_free(answer);
    return 0;
}
