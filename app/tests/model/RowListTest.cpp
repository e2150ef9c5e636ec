// The lists the window repeats: a RowList reports only the rows that left, came or changed, and
// the model's lists follow a refresh against the stateful fake bridge that way, with an unchanged
// refresh reporting nothing. Qt's model tester checks every list while it changes.
#include "support/ModelFixtures.h"

#include "model/RowList.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>

using namespace modeltest;

namespace {

// The key identifies a row from one assign to the next, and the value is what may change in place.
// The defaulted equality lets the tests compare whole row lists and single rows.
struct Item {
    QString key;
    int value = 0;
    bool operator==(const Item &) const = default;
};

// What a list told its views, one line per signal: "changed 2-3", "inserted 0-0", "removed
// 4-5", "reset", "moved", "layout".
class Recorder {
public:
    // Every connection uses context_ as its receiver. When a Recorder is destroyed the connections
    // end with it, so each scoped block can make fresh Recorders without old slots writing to a
    // dead object.
    explicit Recorder(const QAbstractItemModel &model)
    {
        // Builds a slot for one signal kind that logs its first and last rows. The parent index is
        // ignored because these lists are flat.
        const auto range = [this](const char *what) {
            return [this, what](const QModelIndex &, int first, int last) {
                lines.append(
                    QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last));
            };
        };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context_, range("inserted"));
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context_, range("removed"));
        // Only the rows of the top-left and bottom-right indexes are logged. A change across rows
        // 0 to 2 therefore reads "changed 0-2", whatever roles it names.
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &context_,
                         [this](const QModelIndex &first, const QModelIndex &last) {
                             lines.append(
                                 QStringLiteral("changed %1-%2").arg(first.row()).arg(last.row()));
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context_,
                         [this] { lines.append(QStringLiteral("reset")); });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &context_,
                         [this] { lines.append(QStringLiteral("moved")); });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &context_,
                         [this] { lines.append(QStringLiteral("layout")); });
    }

    QStringList lines;

private:
    // context_ is declared after lines, so it is destroyed first and its connections are gone
    // before lines is.
    QObject context_;
};

// "a1 b2 c3": the key a with the value 1, and so on.
QList<Item> items(const char *text)
{
    QList<Item> list;
    // Splitting with SkipEmptyParts turns "" into an empty list. The first character of each word
    // is the key and the rest is the value, so "z0" becomes key z with value 0.
    for (const QString &word : QString::fromLatin1(text).split(' ', Qt::SkipEmptyParts))
        list.append({word.left(1), word.mid(1).toInt()});
    return list;
}

} // namespace

// The cases fix the rules of assign. Adjacent changed rows are reported in one signal, and
// separate ones in one signal each. Removals come first and from the end, so the row numbers still
// to be reported stay valid: "b2 d4" from "a1 b2 c3 d4" removes row 2 and then row 0. Insertions
// follow and use the new row numbers. A reorder of the same keys is a reset. A repeated key is
// matched by its occurrence.
TEST(RowList, ReportsOnlyWhatDiffers)
{
    struct Case {
        const char *name;
        const char *before;
        const char *after;
        QStringList told;
    };
    const Case cases[] = {
        {"the same rows", "a1 b2 c3", "a1 b2 c3", {}},
        {"one value", "a1 b2 c3", "a1 b7 c3", {"changed 1-1"}},
        {"neighbouring values in one signal", "a1 b2 c3 d4", "a1 b7 c7 d4", {"changed 1-2"}},
        {"values apart in one signal each",
         "a1 b2 c3 d4",
         "a9 b2 c3 d9",
         {"changed 0-0", "changed 3-3"}},
        {"a new row on top", "a1 b2 c3", "z0 a1 b2 c3", {"inserted 0-0"}},
        {"new rows in two places",
         "a1 b2 c3",
         "a1 x0 y0 b2 c3 z0",
         {"inserted 1-2", "inserted 5-5"}},
        {"a row gone from the middle", "a1 b2 c3 d4", "a1 d4", {"removed 1-2"}},
        {"rows gone apart, from the end first",
         "a1 b2 c3 d4",
         "b2 d4",
         {"removed 2-2", "removed 0-0"}},
        {"the newest on top and the oldest gone",
         "a1 b2 c3",
         "z0 a1 b2",
         {"removed 2-2", "inserted 0-0"}},
        {"a changed row beside a new one", "a1 b2", "a5 z0 b2", {"changed 0-0", "inserted 1-1"}},
        {"from nothing", "", "a1 b2", {"inserted 0-1"}},
        {"to nothing", "a1 b2", "", {"removed 0-1"}},
        {"another order", "a1 b2 c3", "c3 a1 b2", {"reset"}},
        {"a repeated key keeps its place", "a1 a2 b3", "a1 a5 b3", {"changed 1-1"}},
        {"a repetition gone", "a1 b2 a3", "a1 b2", {"removed 2-2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RowList<Item> list("item", &Item::key);
        // With Fatal reporting, any signal sequence that breaks Qt's model rules aborts the test
        // at once.
        QAbstractItemModelTester tester(&list,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        list.assign(items(c.before));
        // The Recorder is made after the first assign, so only the second assign's signals are
        // logged.
        Recorder recorder(list);
        list.assign(items(c.after));
        EXPECT_EQ(recorder.lines, c.told);
        // ASSERT stops this case before the row-by-row check, which would only repeat the
        // mismatch.
        ASSERT_EQ(list.rows(), items(c.after));
        // kRowRole hands a view the whole row, key and value together.
        for (int row = 0; row < list.rowCount(); ++row)
            EXPECT_EQ(list.index(row).data(RowList<Item>::kRowRole).value<Item>(),
                      items(c.after).at(row));
    }
}

// Keys are the bridge's ids and may hold any character: a repeated key is told apart from every
// other key, also from one that reads like the key with something appended.
TEST(RowList, KeysOfAnyCharactersNeverMeetTheirRepetitions)
{
    // Each case puts a repeated key beside a distinct key spelled as that key plus U+001F and a
    // digit. In the first case the second X is removed at row 1. X␟1 is not reported, although its
    // row moves from 2 to 1.
    struct Case {
        const char *name;
        QList<Item> before;
        QList<Item> after;
        QStringList told;
    };
    // The unit separator U+001F, one of the control characters a key may hold.
    const QString us(QChar(0x1f));
    const QString x = QStringLiteral("X");
    const QString x1 = x + us + "1";
    const QString x2 = x + us + "2";
    // The newline makes this key and the keys built from it hold a control character other than
    // U+001F.
    const QString line = QStringLiteral("a\n");
    const Case cases[] = {
        {"a repetition gone beside a key that names it",
         {{x, 1}, {x, 2}, {x1, 3}},
         {{x, 1}, {x1, 3}},
         {"removed 1-1"}},
        {"a repetition come beside a key that names it",
         {{x, 1}, {x1, 3}},
         {{x, 1}, {x, 2}, {x1, 3}},
         {"inserted 1-1"}},
        {"the named key first", {{x1, 3}, {x, 1}, {x, 2}}, {{x1, 3}, {x, 1}}, {"removed 2-2"}},
        {"a key that names the third repetition",
         {{x, 1}, {x, 2}, {x, 3}, {x2, 4}},
         {{x, 1}, {x, 2}, {x2, 4}},
         {"removed 2-2"}},
        {"the empty key repeated",
         {{"", 1}, {"", 2}, {us + "1", 3}},
         {{"", 1}, {us + "1", 3}},
         {"removed 1-1"}},
        {"keys of other control characters",
         {{line, 1}, {line, 2}, {line + us + "1", 3}, {line + "\u2067", 4}},
         {{line, 1}, {line + us + "1", 3}, {line + "\u2067", 4}},
         {"removed 1-1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RowList<Item> list("item", &Item::key);
        QAbstractItemModelTester tester(&list,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        list.assign(c.before);
        Recorder recorder(list);
        list.assign(c.after);
        EXPECT_EQ(recorder.lines, c.told);
        ASSERT_EQ(list.rows(), c.after);
        // rowCount is checked separately from rows(), so the count a view reads agrees with the
        // stored rows.
        ASSERT_EQ(list.rowCount(), c.after.size());
        for (int row = 0; row < list.rowCount(); ++row)
            EXPECT_EQ(list.index(row).data(RowList<Item>::kRowRole).value<Item>(), c.after.at(row));
    }
}

// The role name is the text given to the constructor, here "card". It is the only role, so
// DisplayRole yields an invalid variant. Row 1 lies past the end of a one-row list and also yields
// an invalid variant.
TEST(RowList, TheRowIsItsOneNamedRole)
{
    RowList<Item> list("card", &Item::key);
    list.assign(items("a1"));
    EXPECT_EQ(list.roleNames(), (QHash<int, QByteArray>{{RowList<Item>::kRowRole, "card"}}));
    EXPECT_FALSE(list.index(0).data(Qt::DisplayRole).isValid());
    EXPECT_FALSE(list.data(list.index(1), RowList<Item>::kRowRole).isValid());
}

namespace {

// A wallet whose bridge lists a history of 20 entries on each network (the newest first, the
// first of them not yet confirmed) and four deposits, three of them still confirming.
class WindowLists : public ModelFixture {
protected:
    // Left-pads the number with the tag character to 64 characters: txid(20, 'a') is 62 'a's
    // followed by "20". The tags 'a' and 'd' keep history ids and deposit ids apart.
    static QString txid(int i, char tag)
    {
        const QString n = QString::number(i);
        return QString(64 - n.size(), QLatin1Char(tag)) + n;
    }

    // Lists entries newest down to newest - 19, and the second argument is 0 for the newest and
    // grows by one for each older entry. Calling it with 21 shifts everything by one: entry 21
    // comes with 0, entry 20 moves to 1, and entry 1 drops off. The same history is served on both
    // networks.
    void serveViews(int newest = 20)
    {
        QJsonArray history;
        for (int i = newest; i > newest - 20; --i)
            history.append(historyJson(txid(i, 'a'), newest - i));
        state.orvantaViews.insert(address, viewJson(address, {}, history));
        state.dogecoinViews.insert(address, viewJson(address, {}, history));
    }

    // Deposits 0 to 2 are confirming and deposit 3 is credited with 12.49. The in-flight cards
    // start at three, while the deposit rows hold all four.
    void serveDeposits()
    {
        QJsonArray deposits;
        for (int i = 0; i < 4; ++i)
            deposits.append(depositJson(txid(i, 'd'), 0, "12.5", i == 3 ? "credited" : "confirming",
                                        i == 3 ? "12.49" : QString()));
        state.deposits.insert(address, deposits);
    }

    // Waits for the refresh, fails with the bridge's message if it did not succeed, and then lets
    // the model settle before the Recorders are read.
    void refresh(AppModel &model)
    {
        const Result done = await(model.requestRefresh());
        ASSERT_TRUE(done.ok()) << done.message().toStdString();
        settleRefreshes(model);
    }

    // serveWallet runs as each fixture is constructed, so every test starts with its own served
    // wallet.
    const QString address = serveWallet();
};

} // namespace

TEST_F(WindowLists, AnUnchangedRefreshReportsNothingAndAChangeItsRowAlone)
{
    serveViews();
    serveDeposits();
    AppModel &model = walletModel();
    const RowList<InFlightCardData> &cards = model.inFlightCards();
    const RowList<ActivityRow> &orvanta = model.activity(Network::orvanta);
    const RowList<ActivityRow> &dogecoin = model.activity(Network::dogecoin);
    // Three cards match the three confirming deposits. The activity lists hold kActivityRows rows,
    // fewer than the 20 entries served, so a new entry pushes the last row out.
    ASSERT_EQ(cards.rowCount(), 3);
    ASSERT_EQ(orvanta.rowCount(), int(kActivityRows));
    ASSERT_EQ(dogecoin.rowCount(), int(kActivityRows));
    // Qt's tester on each list as QML reads it.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    const RowList<DepositEntry, DepositRow> &depositRows = model.depositRows();
    ASSERT_EQ(depositRows.rowCount(), 4);
    // The lists are fetched through the model's properties by name, the way QML reads them, so the
    // testers watch exactly the objects the window binds to, withdrawalRows included.
    for (const char *name : {"inFlightCards", "orvantaActivity", "dogecoinActivity", "depositRows",
                             "withdrawalRows"}) {
        auto *list = qobject_cast<QAbstractItemModel *>(model.property(name).value<QObject *>());
        ASSERT_NE(list, nullptr) << name;
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            list, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
    {
        // Each block makes its Recorders just before its refresh, and they end with the block, so
        // no block sees another block's signals.
        SCOPED_TRACE("the same answers");
        Recorder cardsTold(cards);
        Recorder orvantaTold(orvanta);
        Recorder dogecoinTold(dogecoin);
        Recorder depositsTold(depositRows);
        refresh(model);
        EXPECT_EQ(cardsTold.lines, QStringList());
        EXPECT_EQ(orvantaTold.lines, QStringList());
        EXPECT_EQ(dogecoinTold.lines, QStringList());
        EXPECT_EQ(depositsTold.lines, QStringList());
    }
    {
        // Raising the second deposit to 4 confirmations changes row 1 in both the deposit rows and
        // the cards. The first card keeps its count of 3, and the activity lists stay silent.
        SCOPED_TRACE("one deposit a confirmation further");
        QJsonArray deposits = state.deposits.value(address);
        QJsonObject second = deposits.at(1).toObject();
        second.insert("confirmations", 4);
        deposits.replace(1, second);
        state.deposits.insert(address, deposits);
        Recorder cardsTold(cards);
        Recorder orvantaTold(orvanta);
        Recorder depositsTold(depositRows);
        refresh(model);
        EXPECT_EQ(cardsTold.lines, QStringList{"changed 1-1"});
        EXPECT_EQ(depositsTold.lines, QStringList{"changed 1-1"});
        EXPECT_EQ(depositRows.rows().at(1).confirmations, 4);
        EXPECT_EQ(cards.rows().at(1).have, 4);
        EXPECT_EQ(cards.rows().at(0).have, 3);
        EXPECT_EQ(orvantaTold.lines, QStringList());
    }
    {
        // Only the Orvanta view is edited, giving entry 20 one confirmation. Orvanta row 0 stops
        // pending, while the Dogecoin list and the cards report nothing.
        SCOPED_TRACE("the newest Orvanta transaction confirmed");
        QJsonObject view = state.orvantaViews.value(address);
        QJsonArray history = view.value("history").toArray();
        history.replace(0, historyJson(txid(20, 'a'), 1));
        view.insert("history", history);
        state.orvantaViews.insert(address, view);
        Recorder cardsTold(cards);
        Recorder orvantaTold(orvanta);
        Recorder dogecoinTold(dogecoin);
        refresh(model);
        EXPECT_EQ(orvantaTold.lines, QStringList{"changed 0-0"});
        EXPECT_FALSE(orvanta.rows().at(0).pending);
        EXPECT_EQ(dogecoinTold.lines, QStringList());
        EXPECT_EQ(cardsTold.lines, QStringList());
    }
    {
        SCOPED_TRACE("a new transaction on each network, a deposit credited");
        // serveViews(21) rewrites both networks. On Dogecoin, entry 20 still had 0 confirmations
        // from the start and now gets 1, which is the "changed 1-1".
        serveViews(21);
        QJsonArray deposits = state.deposits.value(address);
        // Deposit 0 becomes credited, so its card, row 0, leaves and two cards remain.
        deposits.replace(0, depositJson(txid(0, 'd'), 0, "12.5", "credited", "12.49"));
        state.deposits.insert(address, deposits);
        Recorder cardsTold(cards);
        Recorder orvantaTold(orvanta);
        Recorder dogecoinTold(dogecoin);
        refresh(model);
        // The fifteenth row leaves the bottom as the new one comes on top. On Dogecoin, the one
        // that was on top is confirmed now (on Orvanta it was already).
        EXPECT_EQ(orvantaTold.lines, (QStringList{"removed 14-14", "inserted 0-0"}));
        EXPECT_EQ(dogecoinTold.lines,
                  (QStringList{"removed 14-14", "inserted 0-0", "changed 1-1"}));
        EXPECT_EQ(orvanta.rows().at(0).txid, txid(21, 'a'));
        EXPECT_TRUE(orvanta.rows().at(0).pending);
        EXPECT_EQ(cardsTold.lines, QStringList{"removed 0-0"});
        EXPECT_EQ(cards.rowCount(), 2);
    }
}

// The cards are remade only when what they are made of differs; the note on a late Dogecoin block
// counts the minutes from the clock, so a status written again with the same values still moves
// it once a minute has passed.
TEST_F(WindowLists, TheLateBlockNoteFollowsTheClockThroughEqualWrites)
{
    serveViews();
    serveDeposits();
    AppModel &model = walletModel();
    const RowList<InFlightCardData> &cards = model.inFlightCards();
    ASSERT_EQ(cards.rowCount(), 3);
    // The status is copied, so the same values can be written again after each clock step.
    BridgeStatus status = *model.status();
    const qint64 unixNow = dateFromReferenceSeconds(*clock).toSecsSinceEpoch();
    // The last Dogecoin block is set 300 seconds before the fake clock's present, 5 whole minutes.
    status.dogecoinBlockTime = unixNow - 300;
    testAccess(model).setStatus(status);
    ASSERT_TRUE(cards.rows().at(0).quiet.has_value());
    EXPECT_TRUE(cards.rows().at(0).quiet->contains(QStringLiteral(" 5 minutes")));

    const struct {
        const char *name;
        double advance;
        QStringList told;
        const char *minutes;
    } steps[] = {
        {"the same status at once", 0, {}, " 5 minutes"},
        {"the same status 30 seconds on", 30, {}, " 5 minutes"},
        {"the same status a minute on", 30, {"changed 0-2"}, " 6 minutes"},
    };
    // The clock advances accumulate. After 30 seconds the block is 330 seconds old and still reads
    // 5 minutes, so an equal write is silent. After another 30 seconds it is 360 seconds old and
    // reads 6 minutes, and all three cards change in one signal.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        *clock += step.advance;
        Recorder told(cards);
        testAccess(model).setStatus(status);
        EXPECT_EQ(told.lines, step.told);
        for (const InFlightCardData &card : cards.rows())
            EXPECT_TRUE(card.quiet && card.quiet->contains(QLatin1String(step.minutes)));
    }
}
