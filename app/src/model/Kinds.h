// The kinds that the views tell apart, as enumerations that QML reads by name: the network of a
// payment, a view or a link; the state of a deposit and of a withdrawal's payout; the progress an
// in-flight card draws; and the vault's failure. The window's module registers the namespace as
// `Kinds`, so a view compares `row.state === Kinds.DepositState.Credited`: the linter and the QML
// compiler check the name, where a mistyped word would compare false without a warning.
//
// The model's records carry these values where QML reads them; the words stay the stored and the
// bridge's forms (Records.h, bridge/BridgeRecords.h). A record's property carries the kind as its
// number (an `int`): Qt 6.4's QML compiler reads no property of an enumeration's type from a value
// type (the compiled binding fails with a type error). Each enumeration of a network or a state has
// one value for each value of the C++ enumeration it stands for, under the same name written as
// QML wants enumerators (a capital first); the vault's failure kinds are mapped by the model
// (AppModel::vaultProblem). A view names the enumeration with the value
// (`Kinds.Network.Dogecoin`), since two enumerations share the names Other and Pending.
#pragma once

#include "bridge/BridgeRecords.h"

#include <QObject>

#include <optional>

namespace orvanta::kinds {

Q_NAMESPACE

// A network (orvanta::Network).
enum class Network { Orvanta, Dogecoin };
Q_ENUM_NS(Network)

// A deposit's state (orvanta::DepositState): Other for any word the wallet does not tell apart.
enum class DepositState { Other, Credited, Crediting, Held, Refunded, WaitingForCapacity };
Q_ENUM_NS(DepositState)

// A withdrawal's payout state (orvanta::PayoutState): Other for any word the wallet does not tell
// apart.
enum class PayoutState { Other, Sending, Pending, Paid, Unknown };
Q_ENUM_NS(PayoutState)

// What an in-flight card draws as its progress: nothing, confirmation squares, or named steps.
enum class InFlightProgress { None, Blocks, Steps };
Q_ENUM_NS(InFlightProgress)

// Why the vault did not unlock (VaultFailure::Kind).
enum class VaultFailure { Cancelled, AuthFailed, Invalidated, Missing, Corrupt };
Q_ENUM_NS(VaultFailure)

Network kindOf(orvanta::Network network);
DepositState kindOf(orvanta::DepositState state);
PayoutState kindOf(orvanta::PayoutState state);

// The network of a kind that QML handed back; none for a number that names no network.
std::optional<orvanta::Network> networkOf(Network network);

} // namespace orvanta::kinds
