// The keys under which the model keeps its settings, in one place. The backup flags and the two
// stored lists are kept per wallet: their key is the prefix followed by the wallet's address (for a
// list, by nothing when there is none). No key is ever renamed; a list key is never removed.
#pragma once

#include <QString>

namespace orvanta::settingsKeys {

// Text: the bridge server URL's full form.
inline const QString server = QStringLiteral("server");
// Text: the wallet's address.
inline const QString address = QStringLiteral("address");
// Flags, prefixes of the address.
inline const QString backupRequiredPrefix = QStringLiteral("backupRequired:");
inline const QString backupConfirmedPrefix = QStringLiteral("backupConfirmed:");
// Data, prefixes of the address: the stored lists.
inline const QString outgoingPrefix = QStringLiteral("outgoing.");
inline const QString withdrawalsPrefix = QStringLiteral("withdrawals.");

} // namespace orvanta::settingsKeys
