/*
 * Connects the QML singleton to the view-text rules. Each call turns the loosely typed QVariants
 * that QML passes into the model's typed records, calls the matching rule in the orvanta namespace
 * and turns the result back into QVariantMaps and QVariantLists that QML can read. Values of the
 * wrong type count as absent rather than failing, so a binding made before the model has data
 * still gets an empty or neutral answer.
 */
#include "cpp/Texts.h"

#include "model/ViewTexts.h"

#include <QDateTime>

#include <cmath>
#include <limits>
#include <optional>

namespace orvanta {

namespace {

template <typename T>
std::optional<T> optionalOf(const QVariant &value)
{
    // Only an exact meta type matches, with no conversion, so a plain JavaScript object with the
    // same fields gives none.
    if (value.metaType() == QMetaType::fromType<T>())
        return value.value<T>();
    return std::nullopt;
}

std::optional<QString> optionalText(const QVariant &value)
{
    // Undefined and null give none; any other value goes through toString, so a number 5 becomes
    // the text "5".
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// A list of records as QML hands it over: the model's own list, or an array of records.
template <typename T>
QList<T> listOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QList<T>>())
        return value.value<QList<T>>();
    QList<T> list;
    if (value.canConvert<QVariantList>()) {
        for (const QVariant &item : value.value<QVariantList>()) {
            // Items of any other type are skipped silently: an array of three records with one
            // foreign item gives two.
            if (item.metaType() == QMetaType::fromType<T>())
                list.append(item.value<T>());
        }
    }
    return list;
}

// A QML number as a 64-bit count; out of range or not a number gives the nearest bound or 0.
qint64 countOf(double value)
{
    // A NaN from QML would make the cast below undefined behaviour.
    if (std::isnan(value))
        return 0;
    // The bound is 2^63 as a double, the first value past qint64; 1e19 gives the maximum. Values
    // within range truncate toward zero, so 3.7 gives 3.
    if (value >= 9.2233720368547748e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2233720368547748e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

QVariant optionalVariant(const std::optional<QString> &text)
{
    // An empty optional becomes an invalid QVariant, which QML reads as undefined.
    return text ? QVariant(*text) : QVariant();
}

} // namespace

QVariantList Texts::chainStatus(const QVariant &connectionError, const QVariant &status) const
{
    QVariantList lines;
    for (const StatusLine &line :
         chainStatusLines(optionalText(connectionError), optionalOf<BridgeStatus>(status)))
        lines.append(
            QVariantMap{{"text", line.text}, {"tone", line.tone}, {"symbol", line.symbol}});
    return lines;
}

QString Texts::pausedBanner(const QVariant &status) const
{
    const std::optional<BridgeStatus> held = optionalOf<BridgeStatus>(status);
    // Without a status, or with a status whose paused part is absent, the banner is the empty
    // string.
    if (!held || !held->paused)
        return {};
    return pausedBannerText(held->paused->reason);
}

QVariant Texts::pendingNote(const QVariant &view, const QString &network,
                            const QVariant &outgoing) const
{
    // A network text that is not exactly one of the raw values gives undefined, and the note rule
    // is never called.
    const std::optional<Network> net = networkFromRawValue(network);
    if (!net)
        return {};
    return optionalVariant(
        orvanta::pendingNote(optionalOf<AddressView>(view), *net, listOf<Outgoing>(outgoing)));
}

QVariantList Texts::activityRows(const QVariant &view) const
{
    const std::optional<AddressView> address = optionalOf<AddressView>(view);
    QVariantList rows;
    // Without a view there are no rows.
    if (!address)
        return rows;
    for (const ActivityRow &row : orvanta::activityRows(address->history))
        rows.append(
            QVariantMap{{"txid", row.txid}, {"amount", row.amount}, {"pending", row.pending}});
    return rows;
}

QVariantList Texts::inFlightCards(const QVariant &info, const QVariant &deposits,
                                  const QVariant &withdrawals, const QVariant &outgoing,
                                  const QVariant &status) const
{
    // The current time in seconds, with milliseconds as the fraction, is the moment the cards are
    // judged at.
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    QVariantList cards;
    for (const InFlightCardData &card :
         orvanta::inFlightCards(optionalOf<BridgeInfo>(info), listOf<DepositEntry>(deposits),
                                listOf<Withdrawal>(withdrawals), listOf<Outgoing>(outgoing),
                                optionalOf<BridgeStatus>(status), now)) {
        QVariantList steps;
        for (const InFlightStep &step : card.steps)
            steps.append(QVariantMap{{"text", step.text}, {"done", step.done}});
        cards.append(QVariantMap{{"id", card.id},
                                 {"title", card.title},
                                 {"progress", card.progress},
                                 {"have", double(card.have)},
                                 {"need", double(card.need)},
                                 {"steps", steps},
                                 {"detail", card.detail},
                                 {"tint", card.tint},
                                 {"quiet", optionalVariant(card.quiet)}});
    }
    return cards;
}

QVariantMap Texts::confirmationSquares(double have, double need) const
{
    // Both counts are clamped and truncated by countOf, so -1 stays -1 and NaN becomes 0 before
    // the rule sees them.
    const ConfirmationSquares squares = orvanta::confirmationSquares(countOf(have), countOf(need));
    return {{"count", squares.count}, {"filled", squares.filled}};
}

QString Texts::confirmationsLabel(double have, double need) const
{
    return orvanta::confirmationsLabel(countOf(have), countOf(need));
}

} // namespace orvanta
