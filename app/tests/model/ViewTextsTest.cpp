// The rules that choose the texts of the window's first views, as tables over model values: the
// chain status line, the paused banner, the pending note under a balance, the activity rows, the
// in-flight cards with their confirmation squares, and the short form of an address or id.
#include "model/ViewTexts.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvanta;

namespace {

// The US locale groups thousands with commas, so most expected texts read "5,123,456" or
// "1,234.5"; the German locale below groups with dots instead.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);
// Three 64-character ids, each one letter repeated, so card ids and their order can be told apart
// in the tables.
const QString kTx1 = QString(64, QLatin1Char('a'));
const QString kTx2 = QString(64, QLatin1Char('b'));
const QString kTx3 = QString(64, QLatin1Char('c'));
// Negative amounts start with U+2212, not an ASCII hyphen, so expected texts are built from this
// constant.
const QString kMinus = QString(QChar(0x2212));
// A moment well after any block time below; the block times are taken back from it.
constexpr double kNow = 1'750'000'000.0;

// Builds a status with only the two heights set, leaving every other field at its default, so no
// sync state and no block time.
BridgeStatus status(qint64 orvanta, qint64 dogecoin)
{
    BridgeStatus s;
    s.orvantaHeight = orvanta;
    s.dogecoinHeight = dogecoin;
    return s;
}

// Heights stay fixed at 7 and 5,123,456, so a case that is not syncing shows "Dogecoin block
// 5,123,456" and every case shows "Orvanta block 7".
BridgeStatus syncing(double progress, bool isSyncing = true)
{
    BridgeStatus s = status(7, 5123456);
    s.dogecoinSync = BridgeSync{100, progress, isSyncing};
    return s;
}

// The block time is kNow minus the given seconds, cut to whole seconds; blockAgo(240) gives
// 1,749,999,760, which stalledNote reads as 4 minutes without a block.
BridgeStatus blockAgo(double seconds)
{
    BridgeStatus s = status(1, 1);
    s.dogecoinBlockTime = qint64(kNow - seconds);
    return s;
}

// Expects only network and kind words the two parsers recognise, because their optional results
// are dereferenced directly; the tables use "orvanta", "dogecoin", "send", "withdraw" and "move".
Outgoing outgoing(const QString &txid, const QString &network, const QString &kind,
                  std::uint64_t amount, std::uint64_t change)
{
    Outgoing o;
    o.txid = txid;
    o.network = *networkFromRawValue(network);
    o.kind = *outgoingKindOfWord(kind);
    o.amount = amount;
    o.change = change;
    return o;
}

// An address view with only its pending text set, which is all pendingNote reads from it here.
AddressView pendingView(const QString &pending)
{
    AddressView v;
    v.pending = pending;
    return v;
}

// Defaults describe 5 DOGE at 3 of 20 confirmations. Txid kTx1 with vout 1 gives every such card
// the id kTx1 + ":1".
DepositEntry deposit(const QString &status, const QString &amount = "5", qint64 confirmations = 3,
                     qint64 required = 20)
{
    DepositEntry d;
    d.txid = kTx1;
    d.vout = 1;
    d.amount = amount;
    d.confirmations = confirmations;
    d.required = required;
    d.status = DepositStatus::fromWord(status);
    return d;
}

// Amounts are in base units: the default 250,000,000 reads as 2.5 DOGE, so 100,000,000 units make
// one DOGE.
Withdrawal withdrawal(const QString &status, std::uint64_t amount = 250'000'000)
{
    Withdrawal w;
    w.txid = kTx2;
    w.amount = amount;
    w.status = PayoutStatus::fromWord(status);
    return w;
}

// The fee is decimal text; the deposit cases subtract it from the deposited amount to get what
// arrives.
BridgeInfo infoWithFee(const QString &fee)
{
    BridgeInfo info;
    info.vmFee = fee;
    return info;
}

// Flattens a card's steps into (text, done) pairs so a whole list can be compared against a table
// row at once.
std::vector<std::pair<QString, bool>> stepsOf(const InFlightCardData &card)
{
    std::vector<std::pair<QString, bool>> steps;
    for (const InFlightStep &s : card.steps)
        steps.emplace_back(s.text, s.done);
    return steps;
}

} // namespace

// Covers the three states of the chain status line: connecting, an error, or two lines of heights
// or sync progress.
TEST(ChainStatus, ShowsOneOfThreeStates)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        std::optional<QString> error;
        std::optional<BridgeStatus> status;
        QStringList texts;
        QStringList tones;
    };
    // An empty tones list means the case checks only its texts; tone order is fixed by the earlier
    // rows.
    const Case cases[] = {
        {"nothing yet", {}, {}, {"Connecting…"}, {"slate"}},
        {"an error alone",
         QStringLiteral("The bridge can't be reached."),
         {},
         {"The bridge can't be reached."},
         {"red"}},
        {"an error wins over a status",
         QStringLiteral("offline"),
         status(1, 2),
         {"offline"},
         {"red"}},
        {"heights grouped",
         {},
         status(1234, 5123456),
         {"Dogecoin block 5,123,456", "Orvanta block 1,234"},
         {"amber", "tealInk"}},
        {"sync absent",
         {},
         status(0, 999),
         {"Dogecoin block 999", "Orvanta block 0"},
         {"amber", "tealInk"}},
        {"sync present, not syncing",
         {},
         syncing(0.5, false),
         {"Dogecoin block 5,123,456", "Orvanta block 7"},
         {"amber", "tealInk"}},
        {"syncing, cut toward zero",
         {},
         syncing(0.4567),
         {"Dogecoin node syncing, 45%", "Orvanta block 7"},
         {"amber", "tealInk"}},
        {"syncing at 0.999",
         {},
         syncing(0.999),
         {"Dogecoin node syncing, 99%", "Orvanta block 7"},
         {}},
        {"syncing past 100% has no grouping",
         {},
         syncing(12.3456),
         {"Dogecoin node syncing, 1234%", "Orvanta block 7"},
         {}},
        {"syncing, not a number",
         {},
         syncing(nan),
         {"Dogecoin node syncing, 0%", "Orvanta block 7"},
         {}},
        {"syncing, infinite",
         {},
         syncing(inf),
         {"Dogecoin node syncing, 100%", "Orvanta block 7"},
         {}},
        {"syncing, minus infinite",
         {},
         syncing(-inf),
         {"Dogecoin node syncing, 0%", "Orvanta block 7"},
         {}},
        {"syncing, beyond 64 bits",
         {},
         syncing(1e300),
         {"Dogecoin node syncing, 100%", "Orvanta block 7"},
         {}},
    };
    // Every case yields at least one line, so lines.front() below always has a line to read.
    for (const Case &c : cases) {
        const QList<StatusLine> lines = chainStatusLines(c.error, c.status, kUS);
        QStringList texts, tones;
        for (const StatusLine &line : lines) {
            texts << line.text;
            tones << line.tone;
        }
        EXPECT_EQ(texts, c.texts) << c.name;
        // Tones are compared only where the case lists them.
        if (!c.tones.isEmpty()) {
            EXPECT_EQ(tones, c.tones) << c.name;
        }
        // Only the first line carries a symbol, and only when there is an error; in all other
        // states the symbol is empty.
        EXPECT_EQ(lines.front().symbol, c.error ? "wifi.exclamationmark" : "") << c.name;
    }
}

// The same heights under the German locale group with dots: 5,123,456 becomes "5.123.456".
TEST(ChainStatus, HeightsFollowTheLocale)
{
    const QList<StatusLine> lines = chainStatusLines({}, status(1000, 5123456), kGerman);
    EXPECT_EQ(lines[0].text, "Dogecoin block 5.123.456");
    EXPECT_EQ(lines[1].text, "Orvanta block 1.000");
}

// The reason sits between U+2068 and U+2069, a directional isolate, so right-to-left text cannot
// reorder the sentence around it. A full stop is added after the isolate unless the reason already
// ends with one or a question mark.
TEST(PausedBanner, EndsTheReasonAsASentenceAndIsolatesIt)
{
    // Every case, with or without a reason, ends in this second sentence.
    const QString after = QStringLiteral(" Transfers already sent are processed when it resumes.");
    const struct {
        const char *name;
        QString reason;
        QString text;
    } cases[] = {
        {"a reason without a full stop gets one after its isolate",
         QStringLiteral("Upgrading the signers"),
         QStringLiteral("The bridge is paused: \u2068Upgrading the signers\u2069.") + after},
        {"a reason that ends its sentence keeps its own mark",
         QStringLiteral("Upgrading the signers."),
         QStringLiteral("The bridge is paused: \u2068Upgrading the signers.\u2069") + after},
        {"a question", QStringLiteral("Who knows?"),
         QStringLiteral("The bridge is paused: \u2068Who knows?\u2069") + after},
        {"a right-to-left override cannot turn the words after it",
         QStringLiteral("Upgrading \u202Ethe signers"),
         QStringLiteral("The bridge is paused: \u2068Upgrading the signers\u2069.") + after},
        {"trailing breaks and spaces are not the reason's end",
         QStringLiteral("Upgrading the signers.\n  "),
         QStringLiteral("The bridge is paused: \u2068Upgrading the signers.\u2069") + after},
        {"a right-to-left reason stays inside its isolate",
         QStringLiteral("\u05E9\u05D3\u05E8\u05D5\u05D2"),
         QStringLiteral("The bridge is paused: \u2068\u05E9\u05D3\u05E8\u05D5\u05D2\u2069.") +
             after},
        {"no reason", QString(), QStringLiteral("The bridge is paused.") + after},
        {"a reason of controls alone", QStringLiteral("\u202E\u0007 "),
         QStringLiteral("The bridge is paused.") + after},
    };
    // SCOPED_TRACE names the case in any failure raised inside the loop.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pausedBannerText(c.reason), c.text);
    }
}

TEST(PendingNote, ByPendingTextAndChangeInFlight)
{
    // On Orvanta the change in flight is 1.5 + 1.0 = 2.5 DOGE over both kinds; on Dogecoin it is 7
    // DOGE. The notes below pick one sum by the tile's network.
    const QList<Outgoing> inFlight = {
        outgoing(kTx1, "orvanta", "send", 100, 150'000'000),
        outgoing(kTx2, "orvanta", "withdraw", 100, 100'000'000),
        outgoing(kTx3, "dogecoin", "send", 100, 700'000'000),
    };
    struct Case {
        std::optional<QString> pending; // none: no address view
        Network network;
        QList<Outgoing> outgoing;
        std::optional<QString> note;
    };
    // A missing view, "0" and "0.00000000" give no note, yet "0.0" and "-0.0" still give one,
    // signed by the leading minus. A positive amount is arriving; a negative one is leaving, with
    // change added only when some is in flight.
    const Case cases[] = {
        {{}, Network::orvanta, inFlight, {}},
        {"0", Network::orvanta, inFlight, {}},
        {"0.00000000", Network::dogecoin, inFlight, {}},
        {"0.0", Network::orvanta, {}, "+0 DOGE arriving, waiting for a block"},
        {"-0.0", Network::orvanta, {}, kMinus + "0 DOGE leaving when it confirms"},
        {"1.50000000", Network::dogecoin, inFlight, "+1.5 DOGE arriving, waiting for a block"},
        {"12345.6", Network::orvanta, {}, "+12,345.6 DOGE arriving, waiting for a block"},
        {"-12.5", Network::orvanta, {}, kMinus + "12.5 DOGE leaving when it confirms"},
        // Every kind on the tile's network counts; the other network's change does not.
        {"-12.5", Network::orvanta, inFlight,
         kMinus + "12.5 DOGE leaving; 2.5 DOGE change comes back when it confirms"},
        {"-12.5", Network::dogecoin, inFlight,
         kMinus + "12.5 DOGE leaving; 7 DOGE change comes back when it confirms"},
        {"-12.5",
         Network::dogecoin,
         {outgoing(kTx1, "dogecoin", "send", 1, 0)},
         kMinus + "12.5 DOGE leaving when it confirms"},
        // A sum beyond 64 bits stays at the largest count rather than wrapping.
        {"-1",
         Network::orvanta,
         {outgoing(kTx1, "orvanta", "send", 1, std::numeric_limits<std::uint64_t>::max()),
          outgoing(kTx2, "orvanta", "send", 1, 5)},
         kMinus +
             "1 DOGE leaving; 184,467,440,737.09551615 DOGE change comes back when it confirms"},
    };
    // A case without pending text passes no view at all rather than a view with empty text.
    for (const Case &c : cases) {
        const std::optional<AddressView> view =
            c.pending ? std::optional(pendingView(*c.pending)) : std::nullopt;
        // Failures name the pending text, or "no view" for the case without one.
        EXPECT_EQ(pendingNote(view, c.network, c.outgoing, kUS), c.note)
            << c.pending.value_or("no view").toStdString();
    }
}

TEST(Activity, FirstFifteenRowsInTheBridgesOrderWithTheirSigns)
{
    // Twenty entries, five more than the fifteen shown. Each txid is 64 copies of one digit plus
    // the index, so all are distinct. Net is i − 10, and every third entry has 0 confirmations.
    QList<HistoryEntry> history;
    for (int i = 0; i < 20; ++i) {
        HistoryEntry e;
        e.txid = QString(64, QLatin1Char('0' + i % 10)) + QString::number(i);
        e.net = QString::number(i - 10);
        e.confirmations = i % 3;
        history.append(e);
    }
    // The first five nets are replaced to cover a negative, a whole, a fraction with trailing
    // zeros, a grouped negative and zero.
    history[0].net = "-3";
    history[1].net = "12";
    history[2].net = "0.50000000";
    history[3].net = "-1234.5";
    history[4].net = "0";

    // Only the first fifteen are kept, in the order given, with nothing sorted.
    const QList<ActivityRow> rows = activityRows(history, kUS);
    ASSERT_EQ(rows.size(), 15);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(rows[i].txid, history[i].txid) << i;
        // A row is pending exactly when its entry has no confirmations.
        EXPECT_EQ(rows[i].pending, history[i].confirmations == 0) << i;
    }
    EXPECT_EQ(rows[0].amount, kMinus + "3 DOGE");
    EXPECT_EQ(rows[1].amount, "+12 DOGE");
    EXPECT_EQ(rows[2].amount, "+0.5 DOGE");
    EXPECT_EQ(rows[3].amount, kMinus + "1,234.5 DOGE");
    EXPECT_EQ(rows[4].amount, "+0 DOGE");
    // The last kept row is index 14, whose net 14 − 10 = 4 reads "+4 DOGE".
    EXPECT_EQ(rows[14].amount, "+4 DOGE");

    // No history gives no rows, and fewer than fifteen entries are all kept.
    EXPECT_TRUE(activityRows({}, kUS).isEmpty());
    EXPECT_EQ(activityRows(history.first(3), kUS).size(), 3);
}

TEST(InFlightCards, DepositCardsByStatus)
{
    const std::optional<BridgeInfo> info = infoWithFee("0.01");
    // The block came 600 seconds ago, past the 240-second threshold, so stalledNote returns a note
    // and the dereference has a value; cards waiting on blocks carry that note as quiet.
    const auto stalled = blockAgo(600);
    const QString late = *stalledNote(stalled, kNow);
    const auto blocks = kinds::InFlightProgress::Blocks;
    const auto none = kinds::InFlightProgress::None;
    struct Case {
        DepositEntry deposit;
        std::optional<BridgeInfo> info;
        QString title;
        kinds::InFlightProgress progress;
        qint64 have, need;
        QString detail;
        bool quiet;
        QString tint;
    };
    // "held" deposits test how the refund reason is shown: markup stays plain text, while a
    // right-to-left override and a trailing line break are dropped.
    DepositEntry heldWithReason = deposit("held");
    heldWithReason.reason = "Over the limit <b>x</b>";
    DepositEntry heldTurning = deposit("held");
    heldTurning.reason = QStringLiteral("over \u202Ethe limit\n");
    // Minutes left are need − have: 3 of 20 leaves 17, 19 of 20 leaves 1 ("About a minute"), 18 of
    // 20 leaves 2. Arriving is amount − fee: 5 − 0.01 = 4.99. In the extreme row, max − min = 2^64
    // − 1 = 18446744073709551615 minutes, counted without overflow. Only block-waiting states are
    // quiet, and "held" alone is red.
    const Case cases[] = {
        {deposit("confirming"), info, "Moving 5 DOGE to Orvanta", blocks, 3, 20,
         "3 of 20 confirmations. About 17 minutes left, then 4.99 DOGE arrives.", true, "gold"},
        {deposit("pending", "5", 19, 20), info, "Moving 5 DOGE to Orvanta", blocks, 19, 20,
         "19 of 20 confirmations. About a minute left, then 4.99 DOGE arrives.", true, "gold"},
        {deposit("pending", "5", 25, 20), info, "Moving 5 DOGE to Orvanta", blocks, 25, 20,
         "20 of 20 confirmations. About a minute left, then 4.99 DOGE arrives.", true, "gold"},
        // More confirmations than needed read as the squares and the deposit list read them.
        {deposit("pending", "100", 12, 6), info, "Moving 100 DOGE to Orvanta", blocks, 12, 6,
         "6 of 6 confirmations. About a minute left, then 99.99 DOGE arrives.", true, "gold"},
        {deposit("pending", "5", 18, 20), info, "Moving 5 DOGE to Orvanta", blocks, 18, 20,
         "18 of 20 confirmations. About 2 minutes left, then 4.99 DOGE arrives.", true, "gold"},
        // Without info the fee is 0.01; a deposit below the fee nets 0.
        {deposit("pending", "1234.5", 0, 6),
         {},
         "Moving 1,234.5 DOGE to Orvanta",
         blocks,
         0,
         6,
         "0 of 6 confirmations. About 6 minutes left, then 1,234.49 DOGE arrives.",
         true,
         "gold"},
        {deposit("pending", "0.005", 1, 6), info, "Moving 0.005 DOGE to Orvanta", blocks, 1, 6,
         "1 of 6 confirmations. About 5 minutes left, then 0 DOGE arrives.", true, "gold"},
        // No pair of server integers overflows the remaining count.
        {deposit("pending", "1", std::numeric_limits<qint64>::min(),
                 std::numeric_limits<qint64>::max()),
         infoWithFee("1"), "Moving 1 DOGE to Orvanta", blocks, std::numeric_limits<qint64>::min(),
         std::numeric_limits<qint64>::max(),
         "-9223372036854775808 of 9223372036854775807 confirmations. About 18446744073709551615 "
         "minutes left, then 0 DOGE arrives.",
         true, "gold"},
        {deposit("crediting"), info, "Moving 5 DOGE to Orvanta", blocks, 20, 20,
         "Confirmed. Crediting 4.99 DOGE now.", false, "gold"},
        {deposit("waiting_for_capacity"), info, "Moving 5 DOGE to Orvanta", none, 0, 0,
         "Confirmed, and waiting for room under the beta limit.", false, "gold"},
        {deposit("held"), info, "Moving 5 DOGE to Orvanta", none, 0, 0,
         "Held for a refund: ", false, "red"},
        {heldWithReason, info, "Moving 5 DOGE to Orvanta", none, 0, 0,
         "Held for a refund: \u2068Over the limit <b>x</b>\u2069", false, "red"},
        {heldTurning, info, "Moving 5 DOGE to Orvanta", none, 0, 0,
         "Held for a refund: \u2068over the limit\u2069", false, "red"},
    };
    for (const Case &c : cases) {
        // Each case passes a single deposit with no withdrawals or payments, so exactly one card
        // is expected.
        const QList<InFlightCardData> cards =
            inFlightCards(c.info, {c.deposit}, {}, {}, stalled, kNow, kUS);
        ASSERT_EQ(cards.size(), 1) << c.detail.toStdString();
        const InFlightCardData &card = cards[0];
        EXPECT_EQ(card.id, kTx1 + ":1");
        EXPECT_EQ(card.title, c.title);
        EXPECT_EQ(card.progress, c.progress) << c.detail.toStdString();
        // Have and need are checked only for block progress; the other progress kinds do not use
        // them.
        if (c.progress == blocks) {
            EXPECT_EQ(card.have, c.have) << c.detail.toStdString();
            EXPECT_EQ(card.need, c.need) << c.detail.toStdString();
        }
        EXPECT_EQ(card.detail, c.detail);
        // Quiet holds the stalled note on block-waiting cards and nothing otherwise.
        EXPECT_EQ(card.quiet, c.quiet ? std::optional(late) : std::nullopt)
            << c.detail.toStdString();
        EXPECT_EQ(card.tint, c.tint) << c.detail.toStdString();
    }

    // A credited or refunded deposit gives no card at all.
    for (const char *done : {"credited", "refunded"})
        EXPECT_TRUE(inFlightCards(info, {deposit(done)}, {}, {}, {}, kNow, kUS).isEmpty()) << done;
}

TEST(InFlightCards, WithdrawalCardsByStatus)
{
    // 300 seconds without a block gives a five-minute stalled note, used here only by paid
    // withdrawals.
    const auto stalled = blockAgo(300);
    const QString late = *stalledNote(stalled, kNow);
    // A paid withdrawal shows what the payment pays, not the amount withdrawn: 1.49 rather than
    // 2.5. With no pays text the detail reads 0 DOGE.
    Withdrawal paid = withdrawal("paid");
    paid.pays = "1.49000000";
    paid.paymentConfirmations = 0;
    Withdrawal paidWithoutPays = withdrawal("paid");
    struct Case {
        Withdrawal w;
        QString title;
        std::vector<std::pair<QString, bool>> steps;
        QString detail;
        bool quiet;
    };
    // Steps fill in order: "sending" and "failed" none, "pending" the first, "paid" the first two.
    // Amounts keep up to eight decimals, so 1 unit reads 0.00000001, and 100,000,000,000 units
    // read 1,000.
    const Case cases[] = {
        {withdrawal("sending"),
         "Withdrawing 2.5 DOGE to Dogecoin",
         {{"Final on Orvanta", false}, {"Paid on Dogecoin", false}, {"In a Dogecoin block", false}},
         "Waiting for it to be final on Orvanta, about two seconds.",
         false},
        {withdrawal("pending", 100'000'000'000),
         "Withdrawing 1,000 DOGE to Dogecoin",
         {{"Final on Orvanta", true}, {"Paid on Dogecoin", false}, {"In a Dogecoin block", false}},
         "The bridge pays it within seconds.",
         false},
        {paid,
         "Withdrawing 2.5 DOGE to Dogecoin",
         {{"Final on Orvanta", true}, {"Paid on Dogecoin", true}, {"In a Dogecoin block", false}},
         "1.49 DOGE is on its way; it confirms in the next Dogecoin block, usually within a "
         "minute.",
         true},
        {paidWithoutPays,
         "Withdrawing 2.5 DOGE to Dogecoin",
         {{"Final on Orvanta", true}, {"Paid on Dogecoin", true}, {"In a Dogecoin block", false}},
         "0 DOGE is on its way; it confirms in the next Dogecoin block, usually within a minute.",
         true},
        {withdrawal("failed", 0),
         "Withdrawing 0 DOGE to Dogecoin",
         {{"Final on Orvanta", false}, {"Paid on Dogecoin", false}, {"In a Dogecoin block", false}},
         "Waiting for it to be final on Orvanta, about two seconds.",
         false},
        {withdrawal("sending", 1),
         "Withdrawing 0.00000001 DOGE to Dogecoin",
         {{"Final on Orvanta", false}, {"Paid on Dogecoin", false}, {"In a Dogecoin block", false}},
         "Waiting for it to be final on Orvanta, about two seconds.",
         false},
    };
    for (const Case &c : cases) {
        const QList<InFlightCardData> cards = inFlightCards({}, {}, {c.w}, {}, stalled, kNow, kUS);
        ASSERT_EQ(cards.size(), 1) << c.detail.toStdString();
        EXPECT_EQ(cards[0].id, kTx2);
        EXPECT_EQ(cards[0].title, c.title) << c.w.amount;
        EXPECT_EQ(cards[0].progress, kinds::InFlightProgress::Steps);
        EXPECT_EQ(stepsOf(cards[0]), c.steps) << c.w.status.word().toStdString();
        EXPECT_EQ(cards[0].detail, c.detail);
        EXPECT_EQ(cards[0].quiet, c.quiet ? std::optional(late) : std::nullopt);
        // Every withdrawal card here is gold, whatever its status.
        EXPECT_EQ(cards[0].tint, "gold");
    }

    // Once the payment has any nonzero confirmation count, here 1 or −1, the card goes away; an
    // unknown status gives no card either.
    Withdrawal confirmed = paid;
    confirmed.paymentConfirmations = 1;
    Withdrawal negative = paid;
    negative.paymentConfirmations = -1;
    EXPECT_TRUE(inFlightCards({}, {}, {confirmed}, {}, {}, kNow, kUS).isEmpty());
    EXPECT_TRUE(inFlightCards({}, {}, {negative}, {}, {}, kNow, kUS).isEmpty());
    EXPECT_TRUE(inFlightCards({}, {}, {withdrawal("unknown")}, {}, {}, kNow, kUS).isEmpty());
}

TEST(InFlightCards, OutgoingCardsOnlyForDogecoinPaymentsNoDepositShows)
{
    // Only Dogecoin payments of kind send or move become cards. The Orvanta send and the Dogecoin
    // withdraw are left out, and the kTx3 move is dropped because the deposit list holds kTx3.
    const QList<Outgoing> outgoingList = {
        outgoing(kTx1, "dogecoin", "send", 1'250'000'000, 0),
        outgoing(kTx2, "dogecoin", "move", 50'000'000'000, 25'000'000),
        outgoing(kTx3, "orvanta", "send", 1, 1),
        outgoing(kTx3, "dogecoin", "withdraw", 1, 1),
        outgoing(kTx3, "dogecoin", "move", 1, 1), // the bridge lists it as a deposit below
    };
    // A credited deposit gives no card of its own, yet its txid still hides the matching move.
    DepositEntry credited = deposit("credited");
    credited.txid = kTx3;
    const QList<InFlightCardData> cards =
        inFlightCards({}, {credited}, {}, outgoingList, blockAgo(239), kNow, kUS);
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].id, kTx1);
    // 1,250,000,000 units read as 12.5 DOGE; a send of this kind shows "Sent" done and the block
    // step waiting.
    EXPECT_EQ(cards[0].title, "Sending 12.5 DOGE on Dogecoin");
    EXPECT_EQ(cards[0].detail, "Waiting for a Dogecoin block, usually within a minute.");
    EXPECT_EQ(stepsOf(cards[0]), (std::vector<std::pair<QString, bool>>{
                                     {"Sent", true}, {"In a Dogecoin block", false}}));
    EXPECT_EQ(cards[1].title, "Moving 500 DOGE to Orvanta");
    // A move shows as moving to Orvanta, and its change of 25,000,000 units is added as 0.25 DOGE.
    EXPECT_EQ(cards[1].detail, "Waiting for a Dogecoin block, usually within a minute. 0.25 DOGE "
                               "change comes back when it confirms.");
    EXPECT_EQ(cards[1].quiet, std::nullopt);
}

TEST(InFlightCards, CardsComeDepositsThenWithdrawalsThenPayments)
{
    // Cards come as deposits in list order (vout 1, then 2, skipping the credited one), then
    // withdrawals, then payments.
    DepositEntry second = deposit("pending");
    second.vout = 2;
    const QList<InFlightCardData> cards = inFlightCards(
        {}, {deposit("pending"), deposit("credited"), second}, {withdrawal("pending")},
        {outgoing(kTx3, "dogecoin", "send", 1, 0)}, {}, kNow, kUS);
    QStringList ids;
    for (const InFlightCardData &card : cards)
        ids << card.id;
    EXPECT_EQ(ids, QStringList({kTx1 + ":1", kTx1 + ":2", kTx2, kTx3}));
    // With nothing in flight there are no cards.
    EXPECT_TRUE(inFlightCards({}, {}, {}, {}, {}, kNow, kUS).isEmpty());
}

TEST(InFlightCards, StalledNoteAfterFourMinutesWithoutABlock)
{
    struct Case {
        std::optional<BridgeStatus> status;
        std::optional<QString> minutes;
    };
    // A status without a block time, a zero time, or a time in the future gives no note.
    BridgeStatus noTime = status(1, 1);
    BridgeStatus zero = noTime;
    zero.dogecoinBlockTime = 0;
    BridgeStatus future = noTime;
    future.dogecoinBlockTime = std::numeric_limits<qint64>::max();
    // The note starts at 240 seconds and counts whole minutes cut down: 3599 seconds is 59, and
    // 3600 is 60.
    const Case cases[] = {
        {{}, {}},
        {noTime, {}},
        {zero, {}},
        {future, {}},
        {blockAgo(0), {}},
        {blockAgo(239), {}},
        {blockAgo(240), "4"},
        {blockAgo(3599), "59"},
        {blockAgo(3600), "60"},
    };
    for (const Case &c : cases) {
        const std::optional<QString> note = stalledNote(c.status, kNow);
        if (!c.minutes) {
            EXPECT_EQ(note, std::nullopt);
            continue;
        }
        EXPECT_EQ(note, "Dogecoin hasn't found a block for " + *c.minutes +
                            " minutes. Blocks average a minute but come at random; this continues "
                            "when the next one arrives.");
    }
    // Zero and one minute both read "About a minute"; only from two on does the count appear.
    EXPECT_EQ(aboutMinutes(0), "About a minute");
    EXPECT_EQ(aboutMinutes(1), "About a minute");
    EXPECT_EQ(aboutMinutes(2), "About 2 minutes");
}

TEST(ConfirmationBlocks, SquaresAndLabel)
{
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    struct Case {
        qint64 have, need;
        ConfirmationSquares squares;
        const char *label;
    };
    // Each square pair is the squares drawn, then the ones filled. At least one square is drawn,
    // even for 0 of 0. The label caps have at need (25 of 20 reads 20 of 20, 5 of −2 reads −2 of
    // −2) but shows a negative have as it is, while filled squares never drop below zero. Above
    // kMaxSquares the fill is in proportion: 500 of 1000 fills half, and only have equal to need
    // fills every square.
    const Case cases[] = {
        {3, 20, {20, 3}, "3 of 20 confirmations"},
        {25, 20, {20, 20}, "20 of 20 confirmations"},
        {0, 0, {1, 0}, "0 of 0 confirmations"},
        {1, 0, {1, 1}, "0 of 0 confirmations"},
        {-4, 6, {6, 0}, "-4 of 6 confirmations"},
        {5, -2, {1, 1}, "-2 of -2 confirmations"},
        {120, 120, {120, 120}, "120 of 120 confirmations"},
        // Beyond the drawn limit: in proportion, all of them only when complete.
        {500, 1000, {kMaxSquares, kMaxSquares / 2}, "500 of 1000 confirmations"},
        {999, 1000, {kMaxSquares, kMaxSquares - 1}, "999 of 1000 confirmations"},
        {big - 1,
         big,
         {kMaxSquares, kMaxSquares - 1},
         "9223372036854775806 of 9223372036854775807 confirmations"},
        {big,
         big,
         {kMaxSquares, kMaxSquares},
         "9223372036854775807 of 9223372036854775807 confirmations"},
        {0, big, {kMaxSquares, 0}, "0 of 9223372036854775807 confirmations"},
    };
    // Squares and label are checked on the same pair, named in failures by the expected label.
    for (const Case &c : cases) {
        EXPECT_EQ(confirmationSquares(c.have, c.need), c.squares) << c.label;
        EXPECT_EQ(confirmationsLabel(c.have, c.need), c.label);
    }
}

TEST(ViewTexts, SyncPercentNeverFailsOnStrangeNumbers)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double progress;
        const char *percent;
    };
    const Case cases[] = {
        {0.4567, "45"},
        {0.999, "99"},
        {1.0, "100"},
        {0.0, "0"},
        {1.5, "150"},
        {-0.019, "-1"},
        {std::nan(""), "0"},
        {inf, "100"},
        {-inf, "0"},
        {1e300, "100"},
        {-1e300, "0"},
        {9.3e16, "100"},
        {std::numeric_limits<double>::max(), "100"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(syncPercent(c.progress), QString::fromLatin1(c.percent)) << c.progress;
}

// The short form of an address or id: the first units and "…", also when nothing was cut. A
// character outside the Basic Multilingual Plane before the cut counts as its two UTF-16 units.
TEST(ViewTexts, ShortFormKeepsTheFirstUnitsAndAlwaysEndsInAnEllipsis)
{
    // Length counts UTF-16 units, so in the last row the character before "DH5" takes 2 of the 8,
    // leaving "DH5yai". Text exactly 8 long, or shorter, still gains the ellipsis, and empty text
    // gives the ellipsis alone.
    const struct {
        const char *text;
        qsizetype length;
        const char *shortForm;
    } cases[] = {
        {"DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L", 8, "DH5yaieq\u2026"},
        {"DH5yaieqo", 8, "DH5yaieq\u2026"},
        {"DH5yaieq", 8, "DH5yaieq\u2026"},
        {"DH5", 8, "DH5\u2026"},
        {"", 12, "\u2026"},
        {"\U0001F415DH5yaieq", 8, "\U0001F415DH5yai\u2026"},
    };
    // Both sides are built with fromUtf8, so the escapes in the table compare as the same
    // characters.
    for (const auto &c : cases)
        EXPECT_EQ(cutWithEllipsis(QString::fromUtf8(c.text), c.length),
                  QString::fromUtf8(c.shortForm))
            << c.text;
}
