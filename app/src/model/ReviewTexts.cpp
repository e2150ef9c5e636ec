/*
 * Builds the texts of the review sheet from a prepared payment, the wallet's own address and the
 * bridge parameters QML holds. Output labels come from an ordered set of rules, and the same
 * address test serves both the labels and the change total. The explanation and confirmation count
 * use the bridge's figures when `info` carries them, else fixed fallbacks. Every amount passes
 * through `amount(std::uint64_t)`, so all koinu show in one DOGE format.
 */
#include "model/ReviewTexts.h"

#include "bridge/DecimalDoge.h"
#include "model/QmlValues.h"
#include "model/ViewTexts.h"

namespace orvanta {

namespace {

// False when the output has no address or the address asked for is empty, so while the wallet has
// no address no output counts as change.
bool pays(const PlannedOutput &output, const QString &address)
{
    return output.address && !address.isEmpty() && *output.address == address;
}

} // namespace

QString ReviewTexts::outputLabel(const PlannedOutput &output, const PendingPayment &payment,
                                 const QString &walletAddress)
{
    // The order of the rules matters: a peg-out instruction is labelled before the data test, and
    // change is tested before the deposit and bridge rules, so an output to the wallet's own
    // address reads as change even when it equals `payment.to`.
    if (output.withdrawalTo)
        return QStringLiteral("Instruction to the bridge: pay ") +
               cutWithEllipsis(*output.withdrawalTo, 8) + QStringLiteral(" on Dogecoin");
    if (output.kind == QLatin1String("data"))
        return QStringLiteral("Data");
    if (pays(output, walletAddress))
        return QStringLiteral("Change, back to you");
    if (payment.kind == PendingPayment::Kind::moveIn && pays(output, payment.to))
        return QStringLiteral("To your deposit address");
    if (payment.kind == PendingPayment::Kind::withdraw && pays(output, payment.to))
        return QStringLiteral("To the bridge");
    return QStringLiteral("To");
}

QString ReviewTexts::outputDetail(const PlannedOutput &output)
{
    if (output.withdrawalTo)
        return *output.withdrawalTo;
    if (output.kind == QLatin1String("data"))
        return output.script;
    return output.address.value_or(QString());
}

bool ReviewTexts::showsValue(const PlannedOutput &output)
{
    return output.kind != QLatin1String("data");
}

QString ReviewTexts::explanation(const PendingPayment &payment, const QVariant &info)
{
    // Empty when `info` holds no bridge parameters; each fee below then falls back to its fixed
    // text.
    const std::optional<BridgeInfo> bridge = heldRecord<BridgeInfo>(info);
    switch (payment.kind) {
    case PendingPayment::Kind::send: return {};
    case PendingPayment::Kind::moveIn:
        return QStringLiteral("Your deposit address was derived on this computer from the "
                              "signers' keys and matches the bridge's. It's credited to you on "
                              "Orvanta after ") +
               confirmationsText(payment, info) + QStringLiteral(", less a ") +
               displayAmount(bridge ? bridge->vmFee : QStringLiteral("0.01")) +
               QStringLiteral(" DOGE fee.");
    case PendingPayment::Kind::withdraw:
        return QStringLiteral("The bridge pays ") + amount(payment.koinu) +
               QStringLiteral(", less its ") +
               displayAmount(bridge ? bridge->dogeFee : QStringLiteral("0.1")) +
               QStringLiteral(" DOGE Dogecoin fee, to ") +
               payment.withdrawalTo.value_or(QString()) +
               QStringLiteral(" once this is final on Orvanta.");
    }
    // Reached only when `kind` holds a value outside the three enumerators.
    return {};
}

QString ReviewTexts::confirmationsText(const PendingPayment &payment, const QVariant &info)
{
    const std::optional<BridgeInfo> bridge = heldRecord<BridgeInfo>(info);
    // Twenty without parameters; for example, needed 1 gives "1 Dogecoin confirmation", and any
    // other count takes the plural.
    const qint64 needed = bridge ? bridge->confirmationsNeeded(payment.koinu) : 20;
    return QString::number(needed) + QStringLiteral(" Dogecoin confirmation") +
           (needed == 1 ? QString() : QStringLiteral("s"));
}

std::uint64_t ReviewTexts::changeAmount(const PendingPayment &payment, const QString &walletAddress)
{
    std::uint64_t change = 0;
    // Adds up every output to the wallet's address, not just the first; with an empty
    // `walletAddress`, `pays` is false throughout, so change is 0.
    for (const PlannedOutput &output : payment.plan.outputs)
        if (pays(output, walletAddress))
            change += output.value;
    return change;
}

QString ReviewTexts::leavesWallet(const PendingPayment &payment, const QString &walletAddress)
{
    const std::uint64_t change = changeAmount(payment, walletAddress);
    const std::uint64_t totalIn = payment.plan.totalIn;
    // Unsigned subtraction is clamped: with totalIn 150000000 and change 49000000, 101000000 koinu
    // leave; a change above totalIn shows 0 instead of wrapping.
    return amount(totalIn > change ? totalIn - change : 0);
}

QString ReviewTexts::amount(const QString &koinu)
{
    bool ok = false;
    // Text that is not a whole non-negative number, or that overflows, leaves `ok` false and shows
    // as 0 DOGE.
    const qulonglong value = koinu.toULongLong(&ok);
    return amount(std::uint64_t(ok ? value : 0));
}

QString ReviewTexts::amount(std::uint64_t koinu)
{
    return displayAmount(formatKoinuExact(koinu)) + QStringLiteral(" DOGE");
}

QString ReviewTexts::sent(const QString &txid)
{
    return QStringLiteral("Sent. Transaction ") + cutWithEllipsis(txid, 12);
}

QString ReviewTexts::reasonText(const PendingPayment &payment)
{
    const QString amount = displayAmount(formatKoinuExact(payment.koinu));
    switch (payment.kind) {
    case PendingPayment::Kind::send:
        // Only a send names its network, since a move and a withdrawal each go one fixed way.
        return QStringLiteral("send ") + amount + QStringLiteral(" DOGE on ") +
               (payment.network == Network::dogecoin ? QStringLiteral("Dogecoin")
                                                     : QStringLiteral("Orvanta"));
    case PendingPayment::Kind::moveIn:
        return QStringLiteral("move ") + amount + QStringLiteral(" DOGE to Orvanta");
    case PendingPayment::Kind::withdraw:
        return QStringLiteral("withdraw ") + amount + QStringLiteral(" DOGE to Dogecoin");
    }
    return {};
}

} // namespace orvanta
