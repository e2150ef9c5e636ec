/*
 * Builds the texts of the two bridge sections from what the model hands to QML. Each function is
 * static, keeps no state and can be called in any order. The introductions unwrap an optional
 * bridge record from its QVariant with heldRecord and fall back to fixed figures while it is
 * absent. The deposit and withdrawal texts pick a sentence by the record's state.
 */
#include "model/TransferTexts.h"

#include "bridge/DecimalDoge.h"
#include "bridge/ServerText.h"
#include "core/CoreClient.h"
#include "model/QmlValues.h"
#include "model/ViewTexts.h"

#include <optional>

namespace orvanta {

QString TransferTexts::moveInIntroduction(const QVariant &info)
{
    const std::optional<BridgeInfo> bridge = heldRecord<BridgeInfo>(info);
    // Without parameters the text still reads as a whole sentence: "20 confirmations" and a 0.01
    // fee stand in for the bridge's tiers and vmFee.
    return QStringLiteral("Move DOGE from your Dogecoin balance to Orvanta. It's credited one for "
                          "one once Dogecoin has confirmed it enough for its size (") +
           (bridge ? bridge->confirmationSummary() : QStringLiteral("20 confirmations")) +
           QStringLiteral(", about a minute each), less a ") +
           displayAmount(bridge ? bridge->vmFee : QStringLiteral("0.01")) +
           QStringLiteral(" DOGE fee.");
}

QString TransferTexts::moveInLimits(const QVariant &info)
{
    const std::optional<BridgeInfo> bridge = heldRecord<BridgeInfo>(info);
    // The limits line is hidden entirely until the bridge's parameters are known; there is no
    // fallback minimum.
    if (!bridge)
        return {};
    QString text = QStringLiteral("The minimum is ") + displayAmount(bridge->minDeposit) +
                   QStringLiteral(" DOGE.");
    // The maximum is compared as text, so only the exact spelling "0.00000000" hides the beta
    // sentence.
    if (bridge->maxDeposit != QLatin1String("0.00000000"))
        text += QStringLiteral(" During the beta the maximum is ") +
                displayAmount(bridge->maxDeposit) + QStringLiteral(" DOGE per deposit.");
    return text;
}

QString TransferTexts::syncNotice(const QVariant &status)
{
    const std::optional<BridgeStatus> bridge = heldRecord<BridgeStatus>(status);
    // Each of the three conditions is needed, because dogecoinSync is itself optional. A status
    // without sync data gives no notice.
    if (!bridge || !bridge->dogecoinSync || !bridge->dogecoinSync->syncing)
        return {};
    return QStringLiteral("The bridge's Dogecoin node is catching up (") +
           syncPercent(bridge->dogecoinSync->progress) +
           QStringLiteral("%). Deposits are credited once it reaches the present.");
}

QString TransferTexts::withdrawIntroduction(const QVariant &info)
{
    const std::optional<BridgeInfo> bridge = heldRecord<BridgeInfo>(info);
    return QStringLiteral("Withdraw DOGE from Orvanta to any Dogecoin address. The bridge pays it "
                          "once the withdrawal is final on Orvanta, usually within a minute, less "
                          "a ") +
           displayAmount(bridge ? bridge->dogeFee : QStringLiteral("0.1")) +
           QStringLiteral(" DOGE Dogecoin fee. The minimum is ") +
           displayAmount(bridge ? bridge->minPegOut : QStringLiteral("2")) +
           QStringLiteral(" DOGE.");
}

QString TransferTexts::depositStatus(const DepositEntry &deposit)
{
    switch (deposit.status.state()) {
    case DepositState::credited:
        // Shows the credited amount when the bridge reported one, else the deposit's own amount.
        return QStringLiteral("Credited ") +
               displayAmount(deposit.credited.value_or(deposit.amount)) + QStringLiteral(" DOGE");
    case DepositState::refunded: return QStringLiteral("Refunded");
    case DepositState::held:
        // An absent reason gives an empty text after the colon.
        return QStringLiteral("Held for a refund: ") +
               isolatedServerText(deposit.reason.value_or(QString()));
    case DepositState::waitingForCapacity:
        return QStringLiteral("Waiting for room under the beta limit");
    case DepositState::crediting: return QStringLiteral("Crediting now");
    case DepositState::other: break;
    }
    // Reached only for DepositState::other. The count is clamped to the requirement, so 8
    // confirmations of 6 read "6 of 6 confirmations".
    return QString::number(std::min(deposit.confirmations, deposit.required)) +
           QStringLiteral(" of ") + QString::number(deposit.required) +
           QStringLiteral(" confirmations");
}

QString TransferTexts::withdrawalStatus(const Withdrawal &withdrawal)
{
    if (withdrawal.status == PayoutState::paid)
        return QStringLiteral("Paid ") + displayAmount(withdrawal.pays.value_or(QString())) +
               QStringLiteral(" DOGE on Dogecoin");
    if (withdrawal.status == PayoutState::pending)
        return QStringLiteral("Waiting for the bridge");
    // Every status other than paid and pending falls here.
    return QStringLiteral("Waiting for a Orvanta block");
}

QString TransferTexts::withdrawalTitle(const Withdrawal &withdrawal)
{
    // The amount is kept in koinu and formatted exactly before grouping. The address is cut to 8
    // units, and the ellipsis is added even when the address is shorter than that.
    return displayAmount(formatKoinuExact(withdrawal.amount)) + QStringLiteral(" DOGE to ") +
           cutWithEllipsis(withdrawal.to, 8);
}

} // namespace orvanta
