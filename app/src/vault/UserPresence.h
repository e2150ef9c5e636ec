#pragma once
// Asking the person at the computer to show that they are there, by typing the device password.
// The secure element asks before every use of a key (or once per authentication context), showing
// the reason that the caller gave, and once to choose the password when the device key is made.

#include "common/SecureBytes.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace orvanta {

class UserPresence {
public:
    enum class Request {
        confirm,        // type the device password to allow the use of a key
        choosePassword, // choose the device password (the first time a key is made)
    };
    enum class Outcome {
        approved,  // the user answered; `password` holds what they typed
        cancelled, // the user dismissed the prompt
        failed,    // the prompt could not be shown or was shut down
    };
    struct Answer {
        Outcome outcome = Outcome::failed;
        SecureString password;
    };

    virtual ~UserPresence() = default;

    // Blocks until the user has answered. Safe to call from any thread that may block.
    virtual Answer ask(Request request, const std::string &reason) = 0;

    // Told, from the asking thread, whether the password of the last confirmation matched, so
    // that the next prompt after a wrong one can offer a way out.
    virtual void passwordChecked(bool matched) { static_cast<void>(matched); }
};

// A device password that is chosen has at least this many characters. Device keys made before
// keep opening with their own.
inline constexpr std::size_t kMinDevicePasswordLength = 8;

// The characters (Unicode code points) of a UTF-8 text.
inline std::size_t characterCount(std::string_view utf8)
{
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A password in wiping storage. The storage is always on the heap, where the allocator wipes it: a
// short text would otherwise sit in the string object itself.
inline SecureString securePassword(std::string_view text)
{
    SecureString out;
    out.reserve(std::max<std::size_t>(text.size(), 32));
    out.assign(text.data(), text.size());
    return out;
}

} // namespace orvanta
