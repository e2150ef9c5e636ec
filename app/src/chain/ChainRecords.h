// The values that the signing core and the bridge's client both speak: an unspent output that a
// payment spends, and the bridge's signers, from which a deposit address is derived. The bridge's
// client reads them from its answers (bridge/BridgeRecords.h); the core takes them as they are.
//
// Both are Qt gadgets, so that QML reads them directly (`view.utxos[0].txid`).
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace orvanta {

// The bridge's signers: how many of them must sign, and their public keys as hexadecimal.
struct Signers {
    Q_GADGET
    Q_PROPERTY(qint64 required MEMBER required)
    Q_PROPERTY(QList<QString> publicKeys MEMBER publicKeys)

public:
    qint64 required = 0;
    QList<QString> publicKeys;
};

// One unspent output of an address: its transaction and index, its value as a decimal DOGE text
// exactly as the bridge sent it, its script as hexadecimal and its confirmations.
struct Utxo {
    Q_GADGET
    Q_PROPERTY(QString txid MEMBER txid)
    Q_PROPERTY(qint64 vout MEMBER vout)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(QString script MEMBER script)
    Q_PROPERTY(qint64 confirmations MEMBER confirmations)

public:
    QString txid;
    qint64 vout = 0;
    QString value;
    QString script;
    qint64 confirmations = 0;
};

} // namespace orvanta

Q_DECLARE_METATYPE(orvanta::Signers)
Q_DECLARE_METATYPE(orvanta::Utxo)
