// What the two bridge sections say: the move-in and withdraw introductions with their fallbacks
// while the bridge's parameters are not known yet, the move-in limits line, the Dogecoin node's
// sync notice, and the rows of the deposit and withdrawal lists (the deposit list's row, their
// status texts and the withdrawal's title). The views only draw what these give; tests call them
// directly.
//
// A QObject only so that QML can call the functions (the window's module registers it as the
// singleton `TransferTexts`). Optional model values come as the model gives them to QML: a
// QVariant holding the record, or an invalid QVariant while it is absent. Amounts are grouped by
// the default locale.
#pragma once

#include "bridge/BridgeRecords.h"
#include "model/Kinds.h"
#include "model/Records.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

namespace orvanta {

// One row of the deposit list as the view reads it: the deposit as the bridge listed it, and its
// state as the kind a view compares (the deposit's `status` stays the bridge's word).
struct DepositRow {
    Q_GADGET
    Q_PROPERTY(orvanta::DepositEntry deposit MEMBER deposit)
    Q_PROPERTY(int state READ qmlState)

public:
    DepositEntry deposit;

    kinds::DepositState state() const { return kinds::kindOf(deposit.status.state()); }
    int qmlState() const { return int(state()); }

    bool operator==(const DepositRow &) const = default;
};

class TransferTexts final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // "Move DOGE from your Dogecoin balance to Orvanta. ..." with the bridge's confirmation tiers
    // and fee, or "20 confirmations" and 0.01 without parameters.
    Q_INVOKABLE static QString moveInIntroduction(const QVariant &info);
    // The minimum, and the beta maximum unless it is written "0.00000000"; empty without
    // parameters.
    Q_INVOKABLE static QString moveInLimits(const QVariant &info);
    // The notice while the bridge's Dogecoin node syncs; empty otherwise.
    Q_INVOKABLE static QString syncNotice(const QVariant &status);
    // "Withdraw DOGE from Orvanta to any Dogecoin address. ..." with the bridge's Dogecoin fee and
    // minimum, or 0.1 and 2 without parameters.
    Q_INVOKABLE static QString withdrawIntroduction(const QVariant &info);

    // A deposit's status, for example "3 of 6 confirmations" or "Credited 9.99 DOGE".
    Q_INVOKABLE static QString depositStatus(const orvanta::DepositEntry &deposit);
    // A withdrawal's status: "Paid … DOGE on Dogecoin", "Waiting for the bridge" or waiting for a
    // block.
    Q_INVOKABLE static QString withdrawalStatus(const orvanta::Withdrawal &withdrawal);
    // "2.5 DOGE to DH5yaieq…": the amount and the first eight characters of the payout address.
    Q_INVOKABLE static QString withdrawalTitle(const orvanta::Withdrawal &withdrawal);
};

} // namespace orvanta

Q_DECLARE_METATYPE(orvanta::DepositRow)
