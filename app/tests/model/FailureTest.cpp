// Where a failure came from, as callers of the model tell it: every error type that reaches a
// view has its kind, and its text beside it.
#include "model/Failure.h"
#include "bridge/API.h"
#include "core/CoreClient.h"
#include "support/Printing.h"
#include "vault/PlatformError.h"
#include "vault/VaultStore.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvanta;

// Each case throws from inside its lambda, so the value is caught as a real exception_ptr, just as
// a model call would hold it. Both failureOf and errorText are then checked against the same
// expected text, so the two must agree for every error type.
TEST(Failure, EachErrorHasItsKindAndKeepsItsText)
{
    using Kind = Failure::Kind;
    // One row of the table: a name shown by SCOPED_TRACE when a check fails, a thrower, and the
    // kind and text that failureOf must give for what it throws.
    struct Case {
        const char *name;
        std::function<void()> raise;
        Kind kind;
        QString text;
    };
    // The three VaultFailure rows take their expected text from VaultFailure::message, so a change
    // to that text does not break them. Only `cancelled` is expected as Kind::cancelled; `corrupt`
    // and `authFailed` stay vault failures.
    const Case cases[] = {
        {"the core's refusal", [] { throw CoreError("bad amount"); }, Kind::core, "bad amount"},
        {"the bridge's answer", [] { throw APIError(500, "node down"); }, Kind::bridge,
         "node down"},
        {"a bridge answer that does not read",
         [] { throw BridgeReadError("the bridge's answer could not be read: x"); }, Kind::bridge,
         "the bridge's answer could not be read: x"},
        {"the vault", [] { throw VaultError("could not protect the key"); }, Kind::vault,
         "could not protect the key"},
        {"a vault that no longer opens", [] { throw VaultFailure(VaultFailure::corrupt); },
         Kind::vault, QString::fromUtf8(VaultFailure::message(VaultFailure::corrupt))},
        {"a wrong device password", [] { throw VaultFailure(VaultFailure::authFailed); },
         Kind::vault, QString::fromUtf8(VaultFailure::message(VaultFailure::authFailed))},
        {"the person cancelled", [] { throw VaultFailure(VaultFailure::cancelled); },
         Kind::cancelled, QString::fromUtf8(VaultFailure::message(VaultFailure::cancelled))},
        {"the device password prompt, cancelled",
         [] {
             // The expected kind here is cancelled, while the io code of the same domain below is
             // expected as vault. The expected text is the outer message, not the nested presence
             // error's "cancel".
             throw PlatformError(kKeyStatusErrorDomain, key_status::interactionRefused,
                                 "No device password was chosen.",
                                 std::make_exception_ptr(PlatformError(
                                     kPresenceErrorDomain, presence_code::userCancel, "cancel")));
         },
         Kind::cancelled, "No device password was chosen."},
        {"the secure element, failing",
         [] { throw PlatformError(kKeyStatusErrorDomain, key_status::io, "could not write"); },
         Kind::vault, "could not write"},
        {"the model's own check", [] { throw ModelError("The bridge isn't connected yet."); },
         Kind::model, "The bridge isn't connected yet."},
        {"anything else", [] { throw std::runtime_error("disk full"); }, Kind::unexpected,
         "disk full"},
        {"not even an exception", [] { throw 42; }, Kind::unexpected,
         "An unexpected error occurred."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer stays null if `raise` does not throw, and the ASSERT below stops the case
        // before failureOf is handed a null error.
        std::exception_ptr error;
        try {
            c.raise();
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error);
        const Failure failure = failureOf(error);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.text, c.text);
        // errorText works from the exception_ptr directly and must give the same text as the
        // Failure.
        EXPECT_EQ(errorText(error), c.text);
    }
}
