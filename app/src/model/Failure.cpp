/*
 * Turns a caught exception into a Failure by rethrowing it and letting the handlers below match
 * it. Handlers are tried top to bottom, so a type listed earlier takes any exception that a later
 * handler would also match. errorText returns only the text of that mapping.
 */
#include "model/Failure.h"

#include "bridge/API.h"
#include "bridge/BridgeRecords.h"
#include "core/CoreClient.h"
#include "vault/PlatformError.h"
#include "vault/VaultStore.h"

namespace orvanta {

Failure failureOf(const std::exception_ptr &error)
{
    using Kind = Failure::Kind;
    try {
        // `error` must not be null, since rethrowing a null exception_ptr is undefined.
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return {Kind::bridge, e.message};
    } catch (const BridgeReadError &e) {
        return {Kind::bridge, e.message()};
    } catch (const CoreError &e) {
        return {Kind::core, e.message()};
    } catch (const ModelError &e) {
        return {Kind::model, e.message()};
    } catch (const VaultFailure &e) {
        // A cancelled prompt gets its own kind, so that callers comparing kinds can tell it apart
        // from a vault fault.
        return {e.kind() == VaultFailure::cancelled ? Kind::cancelled : Kind::vault,
                QString::fromUtf8(e.what())};
    } catch (const VaultError &e) {
        return {Kind::vault, QString::fromStdString(e.message())};
    } catch (const PlatformError &e) {
        // The secure element or the prompt under the vault, passed on unchanged.
        const bool cancel = VaultFailure::fromError(error).kind() == VaultFailure::cancelled;
        return {cancel ? Kind::cancelled : Kind::vault, QString::fromUtf8(e.what())};
    } catch (const std::exception &e) {
        return {Kind::unexpected, QString::fromUtf8(e.what())};
    } catch (...) {
        // A throw of a type outside std::exception carries no text, so a fixed message is used.
        return {Kind::unexpected, QStringLiteral("An unexpected error occurred.")};
    }
}

QString errorText(const std::exception_ptr &error)
{
    return failureOf(error).text;
}

} // namespace orvanta
