#pragma once
// Helpers shared by the core's tests.

#include "lib/bytes.h"
#include "lib/failure.h"
#include "wallet_core.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace wallet::test {

// The message of the failure a call raises, or "(no failure)".
template <typename Call>
std::string failureOf(Call &&call)
{
    try {
        call();
    } catch (const Failure &f) {
        return f.message;
    }
    return "(no failure)";
}

inline Bytes hex(std::string_view text)
{
    return fromHex(text).value();
}

// One exchange through the C interface, with the request as text.
inline std::string askText(const std::string &request)
{
    char *answer = wallet_core_request(request.c_str());
    std::string text = answer;
    wallet_core_free(answer);
    return text;
}

inline std::string ask(const nlohmann::json &request)
{
    return askText(request.dump());
}

inline nlohmann::json answerOf(const nlohmann::json &request)
{
    return nlohmann::json::parse(ask(request));
}

// The "error" of an answer, or what was answered instead.
inline std::string errorIn(const std::string &answerText)
{
    auto answer = nlohmann::json::parse(answerText);
    if (!answer.contains("error"))
        return "(answered " + answer.dump() + ")";
    return answer["error"].get<std::string>();
}

inline std::string errorOf(const nlohmann::json &request)
{
    return errorIn(ask(request));
}

inline std::string errorOfText(const std::string &request)
{
    return errorIn(askText(request));
}

} // namespace wallet::test
