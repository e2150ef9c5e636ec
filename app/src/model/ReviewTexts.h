// What the review sheet says about a payment before it is signed: the label and detail line of
// each planned output, the explanation under the lines for a move or a withdrawal, the change that
// comes back and what leaves the wallet in total, and the line after it was sent. The sheet only
// draws what these give; tests call them directly.
//
// A QObject only so that QML can call the functions (the window's module registers it as the
// singleton `ReviewTexts`). `walletAddress` is the model's address, empty while there is none;
// `info` is the model's bridge parameters as QML gets them (invalid while absent). Koinu counts
// come and go as decimal texts, as QML holds them. Amounts are grouped by the default locale.
#pragma once

#include "core/CoreClient.h"
#include "model/Records.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace orvanta {

class ReviewTexts final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // "Instruction to the bridge: pay DH5yaieq… on Dogecoin", "Data", "Change, back to you",
    // "To your deposit address", "To the bridge" or "To": the first rule that applies.
    Q_INVOKABLE static QString outputLabel(const orvanta::PlannedOutput &output,
                                           const orvanta::PendingPayment &payment,
                                           const QString &walletAddress);
    // The line under the label: the payout address of a peg-out instruction, the script of any
    // other data output, else the address paid; empty when there is none.
    Q_INVOKABLE static QString outputDetail(const orvanta::PlannedOutput &output);
    // Whether the row shows the output's value (data outputs carry none).
    Q_INVOKABLE static bool showsValue(const orvanta::PlannedOutput &output);

    // The text under the lines: none for a send (empty), what happens to a move on the bridge,
    // and what the bridge pays for a withdrawal.
    Q_INVOKABLE static QString explanation(const orvanta::PendingPayment &payment,
                                           const QVariant &info);
    // "20 Dogecoin confirmations", "1 Dogecoin confirmation": what the bridge's tiers ask of the
    // amount, 20 without parameters.
    Q_INVOKABLE static QString confirmationsText(const orvanta::PendingPayment &payment,
                                                 const QVariant &info);

    // What the plan pays back to the wallet's own address, and what leaves the wallet: all the
    // inputs less that change. Koinu as decimal texts.
    static std::uint64_t changeAmount(const PendingPayment &payment, const QString &walletAddress);
    Q_INVOKABLE static QString leavesWallet(const orvanta::PendingPayment &payment,
                                            const QString &walletAddress);

    // koinu (a decimal text) as the window shows an amount: "1,250.5 DOGE".
    Q_INVOKABLE static QString amount(const QString &koinu);
    static QString amount(std::uint64_t koinu);

    // The reason the password prompt shows before a payment is signed: "send 1.5 DOGE on
    // Dogecoin", "move … DOGE to Orvanta", "withdraw … DOGE to Dogecoin".
    static QString reasonText(const PendingPayment &payment);

    // "Sent. Transaction " and the first 12 characters of the id, then "…".
    Q_INVOKABLE static QString sent(const QString &txid);
};

} // namespace orvanta
