#pragma once
// An expected failure of an operation: its message is the text the user reads.

#include <string>
#include <utility>

namespace wallet {

struct Failure {
    std::string message;
};

[[noreturn]] inline void fail(std::string message)
{
    throw Failure{std::move(message)};
}

} // namespace wallet
