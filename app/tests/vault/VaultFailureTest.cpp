// How platform errors become the five failure kinds, and the texts a user reads.

#include "vault/PlatformError.h"
#include "vault/VaultStore.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace {

using orvanta::PlatformError;
using orvanta::VaultFailure;
namespace pc = orvanta::presence_code;
namespace ks = orvanta::key_status;

// Wraps a presence-domain PlatformError with the given code, and optionally an inner error, in an
// exception_ptr, which is the form VaultFailure::fromError classifies.
std::exception_ptr presenceError(std::int64_t code, std::exception_ptr underlying = nullptr)
{
    return std::make_exception_ptr(
        PlatformError(orvanta::kPresenceErrorDomain, code, "presence", std::move(underlying)));
}

// Same as presenceError, but in the key-status domain. The table below shows that codes in this
// domain that it does not map are passed over, and the walk goes on to the inner error.
std::exception_ptr statusError(std::int64_t code, std::exception_ptr underlying = nullptr)
{
    return std::make_exception_ptr(
        PlatformError(orvanta::kKeyStatusErrorDomain, code, "status", std::move(underlying)));
}

// Builds an error in a domain that is neither presence nor key status, so the classifier only goes
// on to its inner error. It is used to pad chains.
std::exception_ptr otherError(std::exception_ptr underlying = nullptr)
{
    return std::make_exception_ptr(
        PlatformError("org.example.other", 7, "other", std::move(underlying)));
}

// `links` errors of another domain, the last of which wraps `inner`.
std::exception_ptr chainOfOthers(int links, std::exception_ptr inner)
{
    std::exception_ptr current = std::move(inner);
    for (int i = 0; i < links; ++i)
        current = otherError(current);
    return current;
}

// One row of the table. The name is streamed into the failure message so the failing row can be
// identified.
struct Case {
    const char *name;
    std::exception_ptr error;
    VaultFailure::Kind expected;
};

TEST(VaultFailureClassification, Table)
{
    // The rows pin these rules. Cancel-like presence codes give cancelled, and
    // authenticationFailed gives authFailed. Any other presence code gives invalidated and stops
    // the walk. Status codes with no mapping, and other domains, descend to the inner error. Null,
    // non-PlatformError values and chains longer than eight give invalidated.
    const Case cases[] = {
        {"presence userCancel", presenceError(pc::userCancel), VaultFailure::cancelled},
        {"presence userFallback", presenceError(pc::userFallback), VaultFailure::cancelled},
        {"presence systemCancel", presenceError(pc::systemCancel), VaultFailure::cancelled},
        {"presence appCancel", presenceError(pc::appCancel), VaultFailure::cancelled},
        {"presence notInteractive", presenceError(pc::notInteractive), VaultFailure::cancelled},
        {"presence authenticationFailed", presenceError(pc::authenticationFailed),
         VaultFailure::authFailed},
        {"presence -5", presenceError(pc::passcodeNotSet), VaultFailure::invalidated},
        {"presence other code", presenceError(-6), VaultFailure::invalidated},
        // The presence domain ends the walk: its underlying error is not looked at.
        {"presence -5 over cancel", presenceError(-5, presenceError(pc::userCancel)),
         VaultFailure::invalidated},
        {"status userCanceled", statusError(ks::userCanceled), VaultFailure::cancelled},
        {"status authFailed", statusError(ks::authFailed), VaultFailure::authFailed},
        {"status -1 alone", statusError(-1), VaultFailure::invalidated},
        {"status beyond 32 bits", statusError(std::int64_t(1) << 40), VaultFailure::invalidated},
        {"status over presence cancel",
         statusError(ks::interactionRefused, presenceError(pc::userCancel)),
         VaultFailure::cancelled},
        {"status beyond 32 bits over presence failure",
         statusError(-(std::int64_t(1) << 40), presenceError(pc::authenticationFailed)),
         VaultFailure::authFailed},
        {"other domain alone", otherError(), VaultFailure::invalidated},
        {"other over status authFailed", otherError(statusError(ks::authFailed)),
         VaultFailure::authFailed},
        {"underlying is not an error", otherError(std::make_exception_ptr(42)),
         VaultFailure::invalidated},
        {"underlying is a string", statusError(-1, std::make_exception_ptr(std::string("x"))),
         VaultFailure::invalidated},
        {"a standard exception", std::make_exception_ptr(std::runtime_error("boom")),
         VaultFailure::invalidated},
        {"not an exception at all", std::make_exception_ptr(3.5), VaultFailure::invalidated},
        {"no error", std::exception_ptr(), VaultFailure::invalidated},
        // Eight errors are examined: seven of another domain and the presence error as the eighth.
        {"seven others then authenticationFailed",
         chainOfOthers(7, presenceError(pc::authenticationFailed)), VaultFailure::authFailed},
        // Eight of another domain: the ninth, underneath, is not examined.
        {"eight others then authenticationFailed",
         chainOfOthers(8, presenceError(pc::authenticationFailed)), VaultFailure::invalidated},
    };
    // EXPECT rather than ASSERT, so every row is checked and reported even after one fails.
    for (const Case &c : cases)
        EXPECT_EQ(VaultFailure::fromError(c.error).kind(), c.expected) << c.name;
}

TEST(VaultFailureClassification, MessagesAreExact)
{
    // These are the exact texts a user reads. Changing any wording in VaultFailure means changing
    // it here as well.
    const std::pair<VaultFailure::Kind, const char *> messages[] = {
        {VaultFailure::cancelled, "The password prompt was cancelled, so nothing was signed."},
        {VaultFailure::authFailed,
         "The device password didn't match, so nothing was signed. Try again."},
        {VaultFailure::invalidated,
         "This computer can no longer unlock the wallet key: the device key protecting it no "
         "longer works "
         "(it was replaced, or the computer was reset). Restore it from your backup key."},
        {VaultFailure::missing,
         "The wallet's key files are missing from this computer. Restore it from your backup key."},
        {VaultFailure::corrupt,
         "The wallet's key file is damaged. Restore it from your backup key."},
    };
    for (const auto &[kind, text] : messages) {
        EXPECT_STREQ(VaultFailure(kind).what(), text);
        // Reads what() again through a std::exception reference, so code that catches the base
        // class gets the same text.
        const std::exception &asError = VaultFailure(kind);
        EXPECT_STREQ(asError.what(), text);
    }

    // Paired by index with the constants below. The two arrays must stay in the same order and
    // have the same length.
    const char *errors[] = {
        "This computer can't keep a device key, which the wallet needs to protect your key.",
        "invalid key",
        "This computer already has a wallet. Remove it first.",
        "could not protect the key",
        "the new vault files weren't written",
        "the new vault didn't give back the same wallet",
    };
    const char *constants[] = {orvanta::kNoSecureElementMessage, orvanta::kInvalidKeyMessage,
                               orvanta::kWalletExistsMessage,    orvanta::kCannotProtectMessage,
                               orvanta::kNewFilesMissingMessage, orvanta::kNewVaultDiffersMessage};
    // Six is the length of both arrays. Adding a message means extending both and raising this
    // bound.
    for (int i = 0; i < 6; ++i) {
        orvanta::VaultError error(constants[i]);
        EXPECT_EQ(error.message(), errors[i]);
        EXPECT_STREQ(error.what(), errors[i]);
    }
}

TEST(VaultFailureClassification, ComparesAndHashesByKind)
{
    // Three values are inserted but two are stored, because the duplicate cancelled hashes and
    // compares equal by kind. Building the set relies on the implicit conversion from Kind.
    std::unordered_set<VaultFailure> seen{VaultFailure::cancelled, VaultFailure::missing,
                                          VaultFailure::cancelled};
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen.count(VaultFailure::missing));
    // Compares an optional with a VaultFailure. Equality is by kind alone, so corrupt matches
    // corrupt and missing does not.
    std::optional<VaultFailure> problem = VaultFailure::corrupt;
    EXPECT_TRUE(problem == VaultFailure(VaultFailure::corrupt));
    EXPECT_FALSE(problem == VaultFailure(VaultFailure::missing));
}

} // namespace
