// Where a failure that the model passes on came from, and the text a user reads for it. Every
// operation of the model ends in a value or one of these: the wallet core refused, the bridge
// answered with an error (or not at all), the vault failed, the person cancelled the presence
// prompt, or one of the model's own checks refused. Callers that act on the origin compare the
// kind; views show the text.
#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace orvanta {

// A refusal of the model's own checks: nothing to pay from yet, an amount out of the bridge's
// limits, the bridge or the address changed meanwhile, a signed transaction unlike its review, a
// key of another wallet, or a model that closed before the operation finished.
class ModelError : public std::runtime_error {
public:
    explicit ModelError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

struct Failure {
    enum class Kind {
        core,      // CoreError: the wallet core refused
        bridge,    // APIError or BridgeReadError: the bridge's answer, or none
        vault,     // VaultError, or a VaultFailure or PlatformError other than a cancel
        cancelled, // a VaultFailure or PlatformError of a cancelled prompt
        model,     // ModelError: the model's own checks
        unexpected // anything else
    };

    Kind kind = Kind::unexpected;
    QString text;
};

// The kind and text of `error` (which is not null).
Failure failureOf(const std::exception_ptr &error);
// The text a user reads for `error`.
QString errorText(const std::exception_ptr &error);

} // namespace orvanta
