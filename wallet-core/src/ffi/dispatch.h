#pragma once
// Running one request and writing its answer.

#include "ffi/request.h"

#include <nlohmann/json.hpp>

namespace wallet {

// Runs the request's operation; throws Failure with the message of the first step that fails.
nlohmann::json dispatchRequest(const Request &request);

// The whole exchange on a request text (NUL-free, any bytes): the answer as compact JSON.
// Answers that hold a key are wiped by the caller.
std::string answerText(const char *request);

} // namespace wallet
