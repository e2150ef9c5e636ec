// The two bridge records that the core facade hands to the wallet core: an unspent output of the
// wallet's address and the bridge's signer set. Field names are the bridge's JSON keys, which are
// also the keys of the core's request records.
#pragma once

#include <QList>
#include <QString>

struct Signers {
    qint64 required = 0;
    QList<QString> publicKeys;
};

struct Utxo {
    QString txid;
    qint64 vout = 0;
    QString value;
    QString script;
    qint64 confirmations = 0;
};
