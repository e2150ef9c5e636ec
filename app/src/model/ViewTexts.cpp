/*
 * Turns the model's values into the window's texts and card data. Free functions take plain values
 * and a locale so tests can call them. The file-local helpers build one in-flight card per
 * deposit, withdrawal or outgoing payment, and inFlightCards filters the lists and orders the
 * cards. The ViewTexts statics unwrap QML's QVariants with heldText, heldRecord and heldList, then
 * delegate using the default locale. Nothing is stored between calls.
 */
#include "model/ViewTexts.h"

#include "bridge/DecimalDoge.h"
#include "bridge/ServerText.h"
#include "core/CoreClient.h"
#include "model/QmlValues.h"


#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {

// The leading space lets the unit be appended straight after an amount.
const QString kDoge = QStringLiteral(" DOGE");

// Integer koinu are first written as an exact decimal, then grouped for the locale.
QString amountOfKoinu(std::uint64_t koinu, const QLocale &locale)
{
    return displayAmount(formatKoinuExact(koinu), locale);
}

// required - confirmations, or 0 when that is negative; exact for any pair of 64-bit integers.
std::uint64_t remainingConfirmations(qint64 required, qint64 confirmations)
{
    if (confirmations >= required)
        return 0;
    // Both values are cast to unsigned, and the difference is exact because required is the
    // larger. For example, 6 and -2 give 8.
    return static_cast<std::uint64_t>(required) - static_cast<std::uint64_t>(confirmations);
}

// Chooses the card by the deposit's state. A held deposit turns red with no progress. Waiting for
// capacity keeps the default None progress. Crediting shows full squares. Every other state counts
// confirmations against the requirement.
InFlightCardData depositCard(const DepositEntry &d, std::uint64_t fee,
                             const std::optional<QString> &stalled, const QLocale &locale)
{
    InFlightCardData card;
    card.id = d.id();
    card.title = QStringLiteral("Moving ") + displayAmount(d.amount, locale) + kDoge +
                 QStringLiteral(" to Orvanta");
    card.tint = QStringLiteral("gold");
    const std::uint64_t amount = koinuFromDecimal(d.amount);
    // The fee is subtracted in koinu and the result is floored at zero: 10 DOGE with a 0.01 fee
    // shows 9.99, and an amount below the fee shows 0.
    const QString net = amountOfKoinu(amount > fee ? amount - fee : 0, locale);

    if (d.status == DepositState::held) {
        card.detail = QStringLiteral("Held for a refund: ") +
                      isolatedServerText(d.reason.value_or(QString()));
        card.tint = QStringLiteral("red");
    } else if (d.status == DepositState::waitingForCapacity) {
        card.detail = QStringLiteral("Confirmed, and waiting for room under the beta limit.");
    } else if (d.status == DepositState::crediting) {
        card.progress = kinds::InFlightProgress::Blocks;
        // have equals need here, so every square is filled while the credit is made.
        card.have = d.required;
        card.need = d.required;
        card.detail = QStringLiteral("Confirmed. Crediting ") + net + QStringLiteral(" DOGE now.");
    } else {
        card.progress = kinds::InFlightProgress::Blocks;
        // have may exceed need; confirmationSquares clamps it when drawing.
        card.have = d.confirmations;
        card.need = d.required;
        // The count the squares show: never more than the requirement.
        card.detail = QString::number(std::min(d.confirmations, d.required)) +
                      QStringLiteral(" of ") + QString::number(d.required) +
                      QStringLiteral(" confirmations. ") +
                      aboutMinutes(remainingConfirmations(d.required, d.confirmations)) +
                      QStringLiteral(" left, then ") + net + QStringLiteral(" DOGE arrives.");
        // Among deposits, only one still counting confirmations carries the stalled-block note.
        card.quiet = stalled;
    }
    return card;
}

InFlightCardData withdrawalCard(const Withdrawal &w, const std::optional<QString> &stalled,
                                const QLocale &locale)
{
    InFlightCardData card;
    card.id = w.txid;
    card.title = QStringLiteral("Withdrawing ") + amountOfKoinu(w.amount, locale) +
                 QStringLiteral(" DOGE to Dogecoin");
    card.tint = QStringLiteral("gold");
    card.progress = kinds::InFlightProgress::Steps;
    // Pending marks the first step done, and paid marks the first two. The Dogecoin-block step is
    // never marked done by this card.
    bool final = false;
    bool paid = false;
    if (w.status == PayoutState::pending) {
        final = true;
        card.detail = QStringLiteral("The bridge pays it within seconds.");
    } else if (w.status == PayoutState::paid) {
        final = true;
        paid = true;
        card.detail = displayAmount(w.pays.value_or(QString()), locale) +
                      QStringLiteral(" DOGE is on its way; it confirms in the next Dogecoin "
                                     "block, usually within a minute.");
        // The stalled note only matters once the payout waits for a Dogecoin block.
        card.quiet = stalled;
    } else {
        card.detail = QStringLiteral("Waiting for it to be final on Orvanta, about two seconds.");
    }
    card.steps = {{QStringLiteral("Final on Orvanta"), final},
                  {QStringLiteral("Paid on Dogecoin"), paid},
                  {QStringLiteral("In a Dogecoin block"), false}};
    return card;
}

InFlightCardData outgoingCard(const Outgoing &o, const std::optional<QString> &stalled,
                              const QLocale &locale)
{
    InFlightCardData card;
    card.id = o.txid;
    const QString amount = amountOfKoinu(o.amount, locale);
    card.title = o.kind == PaymentKind::moveIn
                     ? QStringLiteral("Moving ") + amount + QStringLiteral(" DOGE to Orvanta")
                     : QStringLiteral("Sending ") + amount + QStringLiteral(" DOGE on Dogecoin");
    card.tint = QStringLiteral("gold");
    card.progress = kinds::InFlightProgress::Steps;
    // "Sent" is always done, because an outgoing record exists only after sending.
    card.steps = {{QStringLiteral("Sent"), true}, {QStringLiteral("In a Dogecoin block"), false}};
    card.detail = QStringLiteral("Waiting for a Dogecoin block, usually within a minute.");
    // The change sentence appears only for a positive change.
    if (o.change > 0)
        card.detail += QLatin1Char(' ') + amountOfKoinu(o.change, locale) +
                       QStringLiteral(" DOGE change comes back when it confirms.");
    card.quiet = stalled;
    return card;
}

} // namespace

QString cutWithEllipsis(const QString &text, qsizetype length)
{
    return text.left(length) + QChar(0x2026);
}

QString syncPercent(double progress)
{
    // 0.4567 becomes 45.67, truncated to "45". A NaN fails every comparison, so it is caught
    // first. Infinities fall into the limit checks, which keeps the qint64 cast defined.
    const double percent = progress * 100.0;
    // The largest double below 2^63, so that the conversion below is always defined.
    constexpr double limit = 9223372036854774784.0;
    if (std::isnan(percent))
        return QStringLiteral("0");
    if (percent >= limit)
        return QStringLiteral("100");
    if (percent <= -limit)
        return QStringLiteral("0");
    return QString::number(static_cast<qint64>(std::trunc(percent)));
}

QList<StatusLine> chainStatusLines(const std::optional<QString> &connectionError,
                                   const std::optional<BridgeStatus> &status, const QLocale &locale)
{
    if (connectionError)
        return {{*connectionError, QStringLiteral("red"), QStringLiteral("wifi.exclamationmark")}};
    if (status) {
        const bool syncing = status->dogecoinSync && status->dogecoinSync->syncing;
        const QString dogecoin =
            syncing ? QStringLiteral("Dogecoin node syncing, ") +
                          syncPercent(status->dogecoinSync->progress) + QLatin1Char('%')
                    : QStringLiteral("Dogecoin block ") + locale.toString(status->dogecoinHeight);
        return {{dogecoin, QStringLiteral("amber"), {}},
                {QStringLiteral("Orvanta block ") + locale.toString(status->orvantaHeight),
                 QStringLiteral("tealInk"),
                 {}}};
    }
    // Neither an error nor a status yet: a single neutral line.
    return {{QStringLiteral("Connecting\u2026"), QStringLiteral("slate"), {}}};
}

QString pausedBannerText(const QString &reason)
{
    // The reason is cleaned before the emptiness test, so a reason that cleans to nothing takes
    // the no-reason form.
    const QString plain = plainServerText(reason);
    const QString after = QStringLiteral(" Transfers already sent are processed when it resumes.");
    if (plain.isEmpty())
        return QStringLiteral("The bridge is paused.") + after;
    return QStringLiteral("The bridge is paused: ") + isolatedServerText(plain) +
           (endsSentence(plain) ? QString() : QStringLiteral(".")) + after;
}

std::optional<QString> pendingNote(const std::optional<AddressView> &view, Network network,
                                   const QList<Outgoing> &outgoing, const QLocale &locale)
{
    if (!view)
        return std::nullopt;
    const QString &pending = view->pending;
    // Zero is recognised only in these two spellings; any other text is treated as an amount.
    if (pending == QLatin1String("0.00000000") || pending == QLatin1String("0"))
        return std::nullopt;
    // Any text not starting with '-' counts as incoming.
    if (!pending.startsWith(QLatin1Char('-')))
        return QLatin1Char('+') + displayAmount(pending, locale) +
               QStringLiteral(" DOGE arriving, waiting for a block");

    // Sums the change of every outgoing payment on this network, whatever its kind.
    std::uint64_t change = 0;
    for (const Outgoing &o : outgoing) {
        if (o.network != network)
            continue;
        // A sum beyond 64 bits stays at the largest count.
        change = o.change > std::numeric_limits<std::uint64_t>::max() - change
                     ? std::numeric_limits<std::uint64_t>::max()
                     : change + o.change;
    }
    QString note = displayAmount(pending, locale) + QStringLiteral(" DOGE leaving");
    if (change > 0)
        note += QStringLiteral("; ") + amountOfKoinu(change, locale) +
                QStringLiteral(" DOGE change comes back");
    return note + QStringLiteral(" when it confirms");
}

QList<ActivityRow> activityRows(const QList<HistoryEntry> &history, const QLocale &locale)
{
    QList<ActivityRow> rows;
    // The count is capped so that first() never asks for more entries than exist.
    for (const HistoryEntry &entry : history.first(std::min(history.size(), kActivityRows))) {
        const QString sign =
            entry.net.startsWith(QLatin1Char('-')) ? QString() : QStringLiteral("+");
        rows.append({entry.txid, sign + displayAmount(entry.net, locale) + kDoge,
                     entry.confirmations == 0});
    }
    return rows;
}

QString aboutMinutes(std::uint64_t minutes)
{
    // Both 0 and 1 read "About a minute".
    if (minutes < 2)
        return QStringLiteral("About a minute");
    return QStringLiteral("About ") + QString::number(minutes) + QStringLiteral(" minutes");
}

std::optional<QString> stalledNote(const std::optional<BridgeStatus> &status, double nowUnixSeconds)
{
    // A block time of zero or below is treated as unknown.
    if (!status || !status->dogecoinBlockTime || *status->dogecoinBlockTime < 1)
        return std::nullopt;
    const double elapsed = std::trunc(nowUnixSeconds - double(*status->dogecoinBlockTime));
    // The negated test also rejects a NaN elapsed time. 240 seconds is four minutes.
    if (!(elapsed >= 240))
        return std::nullopt;
    // Capping at 9e18 keeps the qint64 cast defined. 359 seconds gives 5 minutes.
    const auto minutes = static_cast<qint64>(std::min(elapsed, 9.0e18)) / 60;
    return QStringLiteral("Dogecoin hasn't found a block for ") + QString::number(minutes) +
           QStringLiteral(" minutes. Blocks average a minute but come at random; this continues "
                          "when the next one arrives.");
}

QList<InFlightCardData> inFlightCards(const std::optional<BridgeInfo> &info,
                                      const QList<DepositEntry> &deposits,
                                      const QList<Withdrawal> &withdrawals,
                                      const QList<Outgoing> &outgoing,
                                      const std::optional<BridgeStatus> &status,
                                      double nowUnixSeconds, const QLocale &locale)
{
    // Computed once so that every card shows the same note.
    const std::optional<QString> stalled = stalledNote(status, nowUnixSeconds);
    // Falls back to a 0.01 DOGE fee while the bridge's parameters are unknown.
    const std::uint64_t fee = koinuFromDecimal(info ? info->vmFee : QStringLiteral("0.01"));
    QList<InFlightCardData> cards;

    QSet<QString> depositIds;
    for (const DepositEntry &d : deposits) {
        // Ids are collected before the credited/refunded skip, so a move-in for a finished deposit
        // is hidden as well.
        depositIds.insert(d.txid);
        if (d.status == DepositState::credited || d.status == DepositState::refunded)
            continue;
        cards.append(depositCard(d, fee, stalled, locale));
    }
    for (const Withdrawal &w : withdrawals) {
        // A withdrawal disappears once its Dogecoin payment has any confirmation, or while its
        // status is unknown.
        if ((w.paymentConfirmations && *w.paymentConfirmations != 0) ||
            w.status == PayoutState::unknown)
            continue;
        cards.append(withdrawalCard(w, stalled, locale));
    }
    for (const Outgoing &o : outgoing) {
        // Only Dogecoin payments that are not withdrawals get a card, since withdrawals already
        // have their own.
        if (o.network != Network::dogecoin || o.kind == PaymentKind::withdraw)
            continue;
        // A move-in the bridge already lists as a deposit is shown by that deposit's card instead.
        if (o.kind == PaymentKind::moveIn && depositIds.contains(o.txid))
            continue;
        cards.append(outgoingCard(o, stalled, locale));
    }
    return cards;
}

ConfirmationSquares confirmationSquares(qint64 have, qint64 need)
{
    // need of zero or below still draws one square. 3 of 6 gives 6 squares with 3 filled, and have
    // is clamped into 0..count.
    const qint64 wanted = std::max<qint64>(need, 1);
    if (wanted <= kMaxSquares) {
        const int count = int(wanted);
        return {count, int(std::clamp<qint64>(have, 0, count))};
    }
    if (have >= need)
        return {kMaxSquares, kMaxSquares};
    if (have <= 0)
        return {kMaxSquares, 0};
    // In proportion, never all of them while a confirmation is still missing.
    const long double share = static_cast<long double>(have) / static_cast<long double>(need);
    const int filled = int(std::floor(share * kMaxSquares));
    return {kMaxSquares, std::clamp(filled, 0, kMaxSquares - 1)};
}

QString confirmationsLabel(qint64 have, qint64 need)
{
    // Only have is clamped: 8 of 6 reads "6 of 6 confirmations".
    return QString::number(std::min(have, need)) + QStringLiteral(" of ") + QString::number(need) +
           QStringLiteral(" confirmations");
}

// ---- as QML calls them ----

QList<StatusLine> ViewTexts::chainStatus(const QVariant &connectionError, const QVariant &status)
{
    // Delegates with the default locale.
    return chainStatusLines(heldText(connectionError), heldRecord<BridgeStatus>(status));
}

QString ViewTexts::pausedBanner(const QVariant &status)
{
    const std::optional<BridgeStatus> held = heldRecord<BridgeStatus>(status);
    // paused is optional; no paused record gives the empty banner.
    if (!held || !held->paused)
        return {};
    return pausedBannerText(held->paused->reason);
}

QVariant ViewTexts::pendingNote(const QVariant &view, kinds::Network network,
                                const QVariant &outgoing)
{
    // A network kind with no matching Network gives an invalid QVariant, which QML reads as
    // undefined.
    const std::optional<Network> net = kinds::networkOf(network);
    if (!net)
        return {};
    return optionalVariant(
        orvanta::pendingNote(heldRecord<AddressView>(view), *net, heldList<Outgoing>(outgoing)));
}

ConfirmationSquares ViewTexts::confirmationSquares(double have, double need)
{
    // QML passes counts as doubles; countOf turns them into the integer counts the rules take.
    return orvanta::confirmationSquares(countOf(have), countOf(need));
}

QString ViewTexts::confirmationsLabel(double have, double need)
{
    return orvanta::confirmationsLabel(countOf(have), countOf(need));
}

QString ViewTexts::displayAmount(const QString &decimalText)
{
    return orvanta::displayAmount(decimalText, QLocale());
}

QString ViewTexts::shortTransactionId(const QString &txid)
{
    const QString plain = plainServerText(txid);
    // Cleaned first, so the 10 and 6 characters are counted on the cleaned id.
    return plain.left(10) + QChar(0x2026) + plain.right(6);
}

QString ViewTexts::transactionId(const QString &txid)
{
    return plainServerText(txid);
}

} // namespace orvanta
