/*
 * Converts the model's network and state enumerations to the kinds that QML reads, value for value
 * under the same name, and converts a network kind back.
 */
#include "model/Kinds.h"

namespace orvanta::kinds {

// Each switch names every value, so that a value added on one side and not the other fails the
// build (-Wswitch) rather than reach QML as another kind.

Network kindOf(orvanta::Network network)
{
    switch (network) {
    case orvanta::Network::orvanta: return Network::Orvanta;
    case orvanta::Network::dogecoin: return Network::Dogecoin;
    }
    // Reached only by a value outside the named ones, such as an integer cast to the enumeration;
    // it falls back to Orvanta.
    return Network::Orvanta;
}

DepositState kindOf(orvanta::DepositState state)
{
    switch (state) {
    case orvanta::DepositState::other: return DepositState::Other;
    case orvanta::DepositState::credited: return DepositState::Credited;
    case orvanta::DepositState::crediting: return DepositState::Crediting;
    case orvanta::DepositState::held: return DepositState::Held;
    case orvanta::DepositState::refunded: return DepositState::Refunded;
    case orvanta::DepositState::waitingForCapacity: return DepositState::WaitingForCapacity;
    }
    // Any value outside the named states, such as a cast integer, reads as Other.
    return DepositState::Other;
}

PayoutState kindOf(orvanta::PayoutState state)
{
    switch (state) {
    case orvanta::PayoutState::other: return PayoutState::Other;
    case orvanta::PayoutState::sending: return PayoutState::Sending;
    case orvanta::PayoutState::pending: return PayoutState::Pending;
    case orvanta::PayoutState::paid: return PayoutState::Paid;
    case orvanta::PayoutState::unknown: return PayoutState::Unknown;
    }
    // As for deposits, any value outside the named states reads as Other.
    return PayoutState::Other;
}

std::optional<orvanta::Network> networkOf(Network network)
{
    switch (network) {
    case Network::Orvanta: return orvanta::Network::orvanta;
    case Network::Dogecoin: return orvanta::Network::dogecoin;
    }
    // A number from QML that names no Network reaches this line and gives none, so callers must
    // check the optional.
    return std::nullopt;
}

} // namespace orvanta::kinds
