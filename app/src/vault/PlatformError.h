#pragma once
// Errors of the platform layers under the vault (files, the secure element, the presence prompt).
// Each carries a domain, an integer code and optionally the error that caused it, so that a
// caller can walk the chain and recognise a cancelled prompt or a wrong password however deeply
// it was wrapped. The text is what a user reads when the error reaches a view unchanged.

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvanta {

// The user-presence prompt: its codes say how asking the user ended.
inline constexpr std::string_view kPresenceErrorDomain = "org.orvanta.presence";
// Status of a secure-element operation.
inline constexpr std::string_view kKeyStatusErrorDomain = "org.orvanta.keystatus";
// A file operation; the code is the errno value.
inline constexpr std::string_view kPosixErrorDomain = "org.orvanta.posix";

namespace presence_code {
inline constexpr std::int64_t authenticationFailed = -1;
inline constexpr std::int64_t userCancel = -2;
inline constexpr std::int64_t userFallback = -3;
inline constexpr std::int64_t systemCancel = -4;
inline constexpr std::int64_t passcodeNotSet = -5;
inline constexpr std::int64_t appCancel = -9;
inline constexpr std::int64_t notInteractive = -1004;
} // namespace presence_code

namespace key_status {
inline constexpr std::int64_t userCanceled = -128;
inline constexpr std::int64_t authFailed = -25293;
// The operation needed the user and the user did not approve it (the presence error is underlying).
inline constexpr std::int64_t interactionRefused = -25308;
// No device key on this computer (never made, or reset).
inline constexpr std::int64_t itemNotFound = -25300;
// A key blob or device key file that cannot be read, or that belongs to another device key.
inline constexpr std::int64_t decode = -26275;
inline constexpr std::int64_t param = -50;
inline constexpr std::int64_t io = -36;
inline constexpr std::int64_t internal = -26276;
} // namespace key_status

class PlatformError : public std::runtime_error {
public:
    PlatformError(std::string_view domain, std::int64_t code, const std::string &message,
                  std::exception_ptr underlying = nullptr)
        : std::runtime_error(message), domain_(domain), code_(code),
          underlying_(std::move(underlying))
    {
    }

    const std::string &domain() const noexcept { return domain_; }
    std::int64_t code() const noexcept { return code_; }
    // The error that caused this one, if any. It may hold any thrown value.
    const std::exception_ptr &underlying() const noexcept { return underlying_; }

private:
    std::string domain_;
    std::int64_t code_;
    std::exception_ptr underlying_;
};

} // namespace orvanta
