// Payments in flight and withdrawals: reconciliation against each network's history, the stored
// lists and their limit, deposit notifications and withdrawal polling; notifications also through
// a real D-Bus session bus to a notification service.
#include "support/DBusSession.h"
#include "support/ModelFixtures.h"

#include <QJsonDocument>
#include <QSignalSpy>

using namespace modeltest;
using Answer = FakeBridge::Answer;

namespace {

// Builds 64 copies of one character, the length of a transaction id. For example, txid('1') is
// sixty-four '1's, so a single digit keeps each case's record apart.
QString txid(char digit)
{
    return QString(64, QLatin1Char(digit));
}

// Every record built here is the same send of 100 to kOtherAddress, spending output `id:0`. Only
// the id, network and time vary, because reconciliation and the stored limit look only at those.
Outgoing inFlight(const QString &id, Network network, double time)
{
    Outgoing o;
    o.txid = id;
    o.network = network;
    o.kind = PaymentKind::send;
    o.to = kOtherAddress;
    o.amount = 100;
    o.spent = {id + ":0"};
    o.time = time;
    return o;
}

// A word of the bridge's that the wallet does not tell apart.
const PayoutStatus kQueued = PayoutStatus::fromWord("queued");

// The amount 500'000'000 is stored as the string "500000000". The persistence test below swaps
// that string for "2.5" to make a record this version does not read. The time is fixed at 1, and
// confirmations are left unset unless a case gives them.
Withdrawal withdrawal(const QString &id, PayoutStatus status,
                      std::optional<qint64> confirmations = std::nullopt)
{
    Withdrawal w;
    w.txid = id;
    w.to = kReserveAddress;
    w.amount = 500'000'000;
    w.time = 1;
    w.status = status;
    w.paymentConfirmations = confirmations;
    return w;
}

class InFlight : public ModelFixture {
protected:
    // The stored form of a list, as another reader of the settings file sees it.
    QByteArray stored(const QString &key) const
    {
        // Reads the settings file directly, not through the model, so each check compares the
        // exact bytes on disk.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        return settings.value(key).toByteArray();
    }
};

} // namespace

// The cases trace the rules. A record is dropped only when it is confirmed in its own network's
// history, or when it is missing from that history and more than an hour old: 3600 seconds keeps
// it and 3601 drops it. A record listed with 0 confirmations stays at any age. When a txid is
// listed twice, the first entry (0 confirmations) wins over a later 2. A history of one network
// never removes a record of the other network, however old that record is.
TEST_F(InFlight, ReconciliationAgainstEachNetworksHistory)
{
    AppModel &model = makeModel();
    const double now = *clock;
    struct Case {
        const char *name;
        Outgoing entry;
        Network network; // the history reconciled
        QList<HistoryEntry> history;
        bool removed;
    };
    // Builds a history entry whose only varying parts are its id and confirmation count.
    const auto listed = [](const QString &id, qint64 confirmations) {
        return HistoryEntry{id, "-1", confirmations, std::nullopt};
    };
    const Case cases[] = {
        {"confirmed in its network's history",
         inFlight(txid('1'), Network::dogecoin, now),
         Network::dogecoin,
         {listed(txid('1'), 1)},
         true},
        {"confirmed in the other network's history",
         inFlight(txid('1'), Network::dogecoin, now),
         Network::orvanta,
         {listed(txid('1'), 1)},
         false},
        {"listed twice: the first value counts",
         inFlight(txid('2'), Network::orvanta, now),
         Network::orvanta,
         {listed(txid('2'), 0), listed(txid('2'), 2)},
         false},
        {"listed with 0 confirmations, three hours old",
         inFlight(txid('3'), Network::orvanta, now - 3 * 3600),
         Network::orvanta,
         {listed(txid('3'), 0)},
         false},
        {"unlisted, exactly an hour old",
         inFlight(txid('4'), Network::orvanta, now - 3600),
         Network::orvanta,
         {},
         false},
        {"unlisted, an hour and a second old",
         inFlight(txid('5'), Network::orvanta, now - 3601),
         Network::orvanta,
         {listed(txid('0'), 5)},
         true},
        {"unlisted on the other network, a day old",
         inFlight(txid('6'), Network::dogecoin, now - 86400),
         Network::orvanta,
         {},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole list with the one entry of the case, so the cases do not affect each
        // other.
        testAccess(model).setOutgoing({c.entry});
        // A marker that shows whether the list was written.
        QSettings(settingsFile(), QSettings::IniFormat).setValue("outgoing.", QByteArray("marker"));
        // The spy is made after setOutgoing, so it counts only the signals from reconciliation.
        QSignalSpy told(&model, &AppModel::outgoingChanged);
        testAccess(model).reconcileOutgoing(c.network, c.history);
        EXPECT_EQ(model.outgoing().isEmpty(), c.removed);
        // Reconciliation emits outgoingChanged exactly once, whether or not anything was removed.
        EXPECT_EQ(told.count(), 1);
        EXPECT_EQ(stored("outgoing.") == "marker", !c.removed) << "saved only when it removed";
    }
}

// Records 51 entries with times 0 to 50, each new one going to the front. The model keeps all 51,
// but only the 50 newest are written. The saved list therefore runs from time 50 down to time 1,
// and the entry of time 0 is left out.
TEST_F(InFlight, AtMostFiftyRecordsAreStored)
{
    AppModel &model = makeModel();
    for (int i = 0; i < 51; ++i)
        testAccess(model).recordOutgoing(
            inFlight(QString("%1").arg(i, 64, 10, QLatin1Char('0')), Network::orvanta, i));
    ASSERT_EQ(model.outgoing().size(), 51);
    EXPECT_EQ(model.outgoing().first().time, 50) << "newest first";
    const auto list = decodeOutgoingList(stored("outgoing."));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 50);
    EXPECT_EQ(list->first().time, 50);
    EXPECT_EQ(list->last().time, 1) << "the oldest is the one left out";

    // Recording a txid again replaces its entry and moves it to the front.
    testAccess(model).recordOutgoing(
        inFlight(QString("%1").arg(0, 64, 10, QLatin1Char('0')), Network::orvanta, 99));
    EXPECT_EQ(model.outgoing().size(), 51);
    EXPECT_EQ(model.outgoing().first().time, 99);
}

namespace {

// A record's element in its stored list, as the wallet writes it, with `from` replaced by `to`.
QByteArray storedElement(const QByteArray &list, const char *from = "", const char *to = "")
{
    // Strips the list's first and last bytes, its brackets. For example, `[{"txid":...}]` becomes
    // `{"txid":...}`. The replacement runs only when `from` is not empty.
    QByteArray json = list.chopped(1).mid(1);
    return *from ? json.replace(from, to) : json;
}

} // namespace

// Records of a later version (a network or kind this one does not know, a withdrawal's amount
// that is not whole koinu) are neither shown nor used, and every save, at start-up and refresh
// and with a new record on top, writes them back as they were, in their places.
TEST_F(InFlight, StoredRecordsThisVersionDoesNotReadAreKeptThroughEverySave)
{
    // A served wallet, its address in the settings and key A in the vault let the model open the
    // wallet at start-up and refresh it. That is the save this test checks.
    const QString address = serveWallet();
    presetSetting("address", address);
    VaultStore(vaultDir()).save(kKeyA.toStdString());
    const double now = *clock;
    const QByteArray a =
        storedElement(encodeOutgoingList({inFlight(txid('a'), Network::orvanta, now)}));
    const QByteArray b =
        storedElement(encodeOutgoingList({inFlight(txid('b'), Network::dogecoin, now)}));
    const QByteArray c =
        storedElement(encodeOutgoingList({inFlight(txid('c'), Network::orvanta, now)}));
    // Builds variants of record c's element: its network set to an unknown word, its kind set to
    // an unknown word, and both together.
    const QByteArray cNetwork =
        storedElement("[" + c + "]", R"("network":"orvanta")", R"("network":"litecoin")");
    const QByteArray cKind = storedElement("[" + c + "]", R"("kind":"send")", R"("kind":"swap")");
    const QByteArray cBoth =
        storedElement("[" + cNetwork + "]", R"("kind":"send")", R"("kind":"swap")");
    const QByteArray v =
        storedElement(encodeWithdrawalList({withdrawal(txid('v'), PayoutState::sending)}));
    const QByteArray w =
        storedElement(encodeWithdrawalList({withdrawal(txid('w'), PayoutState::sending)}));
    // A withdrawal whose amount is not a whole number of koinu, kept as its stored text.
    const QByteArray wHalf =
        storedElement("[" + w + "]", R"("amount":"500000000")", R"("amount":"2.5")");
    struct Case {
        const char *name;
        QByteArray outgoing;
        QByteArray withdrawals;
        QStringList shownOutgoing;
        QStringList shownWithdrawals;
    };
    const Case cases[] = {
        {"an unknown network among known records",
         "[" + a + "," + cNetwork + "," + b + "]",
         "[]",
         {txid('a'), txid('b')},
         {}},
        {"an unknown kind first", "[" + cKind + "," + a + "]", "[]", {txid('a')}, {}},
        {"both words unknown, alone", "[" + cBoth + "]", "[]", {}, {}},
        {"unknown records around a known one",
         "[" + cNetwork + "," + b + "," + cKind + "]",
         "[]",
         {txid('b')},
         {}},
        {"a withdrawal of 2.5 koinu among known ones",
         "[]",
         "[" + v + "," + wHalf + "]",
         {},
         {txid('v')}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        presetSetting("outgoing." + address, k.outgoing);
        presetSetting("withdrawals." + address, k.withdrawals);
        const auto shown = [](const auto &records) {
            QStringList ids;
            for (const auto &record : records)
                ids.append(record.txid);
            return ids;
        };
        {
            AppModel &model = makeModel();
            settleRefreshes(model);
            EXPECT_EQ(shown(model.outgoing()), k.shownOutgoing);
            EXPECT_EQ(shown(model.withdrawals()), k.shownWithdrawals);
            // After start-up and the refresh, the stored bytes still equal the preset exactly.
            // Unread records keep their text and their places among the records that were read.
            EXPECT_EQ(stored("outgoing." + address), k.outgoing);
            EXPECT_EQ(stored("withdrawals." + address), k.withdrawals) << "saved by the refresh";
            // The unread withdrawal w is never asked about at the bridge.
            EXPECT_EQ(state.count("GET", path("api/pegout/", txid('w'))), 0) << "never polled";

            testAccess(model).recordOutgoing(inFlight(txid('n'), Network::orvanta, now));
            testAccess(model).recordWithdrawal(withdrawal(txid('n'), PayoutState::sending));
            // Encodes the new records as the wallet writes them, so the expected stored lists can
            // be built from them.
            const QByteArray n = storedElement(encodeOutgoingList({model.outgoing().at(0)}));
            const QByteArray m = storedElement(encodeWithdrawalList({model.withdrawals().at(0)}));
            // Puts `first` at the front of a stored list. For example, `[]` gives `[n]`, and
            // `[a,b]` gives `[n,a,b]`, because mid(1) drops only the opening bracket.
            const auto after = [](const QByteArray &first, const QByteArray &list) {
                return list == "[]" ? "[" + first + "]" : "[" + first + "," + list.mid(1);
            };
            EXPECT_EQ(stored("outgoing." + address), after(n, k.outgoing));
            EXPECT_EQ(stored("withdrawals." + address), after(m, k.withdrawals));
            destroyModel(model);
        }
        // The next start shows the new records with the known ones, the others still kept.
        AppModel &model = makeModel();
        settleRefreshes(model);
        EXPECT_EQ(shown(model.outgoing()), QStringList{txid('n')} + k.shownOutgoing);
        EXPECT_EQ(shown(model.withdrawals()), QStringList{txid('n')} + k.shownWithdrawals);
        destroyModel(model);
    }
}

// A stored value that is no list at all is left as it is: the list starts empty, and nothing the
// wallet does writes over it.
TEST_F(InFlight, StoredListsThatDoNotReadStartEmptyAndStayAsTheyAre)
{
    // One stored list is cut off in the middle, and the other is a JSON object rather than an
    // array. Neither is read as a list.
    const QString address = serveWallet();
    presetSetting("address", address);
    presetSetting("outgoing." + address, QByteArray("[{\"txid\":"));
    presetSetting("withdrawals." + address, QByteArray(R"({"txid":"t"})"));
    VaultStore(vaultDir()).save(kKeyA.toStdString());
    AppModel &model = makeModel();
    settleRefreshes(model);
    EXPECT_TRUE(model.outgoing().isEmpty());
    EXPECT_TRUE(model.withdrawals().isEmpty());
    // Dropping an id that is not listed and recording a withdrawal are two changes that could
    // save. The withdrawal shows in memory, but neither stored value is written over.
    testAccess(model).dropOutgoing(txid('9'));
    testAccess(model).recordWithdrawal(withdrawal(txid('1'), PayoutState::sending));
    EXPECT_EQ(model.withdrawals().size(), 1);
    EXPECT_EQ(stored("outgoing." + address), "[{\"txid\":");
    EXPECT_EQ(stored("withdrawals." + address), R"({"txid":"t"})");
}

TEST_F(InFlight, DepositsNotifyOnceTheyAreNewlyCredited)
{
    const QString address = serveWallet();
    // At the first refresh, `a` is already credited and `b` is pending. Both statuses become known
    // without a notification.
    state.deposits.insert(address, QJsonArray{depositJson(txid('a'), 0, "10", "credited", "9.5"),
                                              depositJson(txid('b'), 1, "20", "pending")});
    AppModel &model = walletModel();
    EXPECT_TRUE(notifier->posted.isEmpty()) << "what was credited before is not told again";
    ASSERT_TRUE(model.knownDepositStatus());
    // Known statuses are keyed by txid and output index, here `txid:1`.
    EXPECT_EQ(model.knownDepositStatus()->value(txid('b') + ":1").word(), "pending");

    const QLocale saved;
    // An English (US) locale makes the amount format with group separators, as in "1,234.5". The
    // earlier default is restored after the refresh.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    state.deposits.insert(address,
                          QJsonArray{depositJson(txid('a'), 0, "10", "credited", "9.5"),
                                     depositJson(txid('b'), 1, "1234.50000000", "credited"),
                                     depositJson(txid('c'), 0, "3", "credited", "2.25")});
    EXPECT_TRUE(await(model.requestRefresh()).ok());
    QLocale::setDefault(saved);
    // Only the newly credited deposits b and c are told; a was credited before. For b, with no
    // credited amount given, the notification shows its amount of 1234.50000000 as "1,234.5". For
    // c, it shows the credited 2.25 rather than the amount of 3.
    ASSERT_EQ(notifier->posted.size(), 2);
    EXPECT_EQ(notifier->posted[0].title, "Deposit credited");
    EXPECT_EQ(notifier->posted[0].body, "1,234.5 DOGE is in your Orvanta balance.")
        << "without `credited`, its amount";
    EXPECT_EQ(notifier->posted[1].body, "2.25 DOGE is in your Orvanta balance.");

    // A second refresh with the same answers tells nothing new.
    EXPECT_TRUE(await(model.requestRefresh()).ok());
    EXPECT_EQ(notifier->posted.size(), 2);
}

TEST_F(InFlight, WithdrawalPolling)
{
    const QString address = serveWallet();
    struct Case {
        const char *name;
        Withdrawal before;
        std::optional<QJsonObject> answer; // none: the request fails
        PayoutStatus statusAfter;
        std::optional<QString> paysAfter;
        bool polled;
        QString notification; // empty: none
    };
    // The notification names the first eight characters of the reserve address, followed by an
    // ellipsis.
    const QString to8 = kReserveAddress.left(8);
    // An "unknown" answer leaves a sending withdrawal as sending, but sets one past sending to
    // unknown. A newly paid withdrawal is notified once; with no `pays`, it is shown as "0 DOGE".
    // A withdrawal that is paid with no confirmation yet is still polled but not told again. One
    // paid with 2 confirmations is not polled, whatever the bridge would answer. A failed request
    // leaves the status as it was.
    const Case cases[] = {
        {"unknown while sending keeps sending",
         withdrawal(txid('1'), PayoutState::sending),
         QJsonObject{{"status", "unknown"}, {"pays", "4.9"}},
         PayoutState::sending,
         "4.9",
         true,
         {}},
        {"unknown after sending is unknown",
         withdrawal(txid('2'), kQueued),
         QJsonObject{{"status", "unknown"}},
         PayoutState::unknown,
         std::nullopt,
         true,
         {}},
        {"newly paid, pays absent", withdrawal(txid('3'), PayoutState::sending),
         QJsonObject{{"status", "paid"}, {"paymentTxid", txid('e')}, {"paymentConfirmations", 0}},
         PayoutState::paid, std::nullopt, true,
         "0 DOGE is on its way to " + to8 + "\u2026 on Dogecoin."},
        {"paid before, no confirmation yet: polled, not told again",
         withdrawal(txid('4'), PayoutState::paid, 0),
         QJsonObject{{"status", "paid"}, {"pays", "3"}},
         PayoutState::paid,
         "3",
         true,
         {}},
        {"paid and confirmed: never polled again",
         withdrawal(txid('5'), PayoutState::paid, 2),
         QJsonObject{{"status", "queued"}},
         PayoutState::paid,
         std::nullopt,
         false,
         {}},
        {"a failed request changes nothing",
         withdrawal(txid('6'), kQueued),
         std::nullopt,
         kQueued,
         std::nullopt,
         true,
         {}},
    };
    AppModel &model = walletModel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notifier->posted.clear();
        testAccess(model).setWithdrawals({c.before});
        // With an answer, the fake bridge serves it for this txid. Without one, the request is
        // made to fail with status 500.
        if (c.answer)
            state.pegOuts.insert(c.before.txid, *c.answer);
        else
            state.override("GET", path("api/pegout/", c.before.txid), Answer::json(500, "{}"));
        // The number of earlier requests for this txid, so that only this refresh's poll is
        // counted.
        const int asked = state.count("GET", path("api/pegout/", c.before.txid));
        EXPECT_TRUE(await(model.requestRefresh()).ok());
        EXPECT_EQ(state.count("GET", path("api/pegout/", c.before.txid)) - asked, c.polled ? 1 : 0);
        ASSERT_EQ(model.withdrawals().size(), 1);
        EXPECT_EQ(model.withdrawals()[0].status, c.statusAfter);
        EXPECT_EQ(model.withdrawals()[0].pays, c.paysAfter);
        if (c.notification.isEmpty()) {
            EXPECT_TRUE(notifier->posted.isEmpty());
        } else {
            ASSERT_EQ(notifier->posted.size(), 1);
            EXPECT_EQ(notifier->posted[0].title, "Withdrawal paid");
            EXPECT_EQ(notifier->posted[0].body, c.notification);
        }
        // Saved after the walk.
        const auto list = decodeWithdrawalList(stored("withdrawals." + address));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->at(0).status, c.statusAfter);
    }
}

TEST_F(InFlight, AnAnswerIsStoredWithItsWithdrawalAfterThePaymentsRecordedMeanwhile)
{
    const QString address = serveWallet();
    AppModel &model = walletModel();
    testAccess(model).setWithdrawals({withdrawal(txid('1'), PayoutState::sending)});
    // The bridge holds this request unanswered until it is released. The refresh is then still
    // waiting for the answer while the list changes.
    state.override("GET", path("api/pegout/", txid('1')), Answer::held());
    const ModelCall running = model.requestRefresh();
    // Waits until the request has reached the bridge, so that the records below are made while the
    // answer is outstanding.
    ASSERT_TRUE(waitFor([&] { return bridge.heldCount() == 1; }));

    // Two withdrawals are recorded at the front while the answer is on its way.
    testAccess(model).recordWithdrawal(withdrawal(txid('2'), PayoutState::sending));
    testAccess(model).recordWithdrawal(withdrawal(txid('3'), kQueued));
    // Releases the answer only after txid 1 has moved from index 0 to index 2.
    bridge.releaseHeld(Answer::json(200, R"({"status":"paid","pays":"1"})"));
    EXPECT_TRUE(await(running).ok());

    // The answer must be applied to txid 1 at its new place, index 2, and not to whatever sits at
    // index 0. The two newer withdrawals must keep their statuses.
    const auto check = [&](const QList<Withdrawal> &list) {
        ASSERT_EQ(list.size(), 3);
        EXPECT_EQ(list[0].txid, txid('3'));
        EXPECT_EQ(list[0].status, kQueued);
        EXPECT_EQ(list[1].txid, txid('2'));
        EXPECT_EQ(list[1].status, PayoutState::sending);
        EXPECT_EQ(list[2].txid, txid('1'));
        EXPECT_EQ(list[2].status, PayoutState::paid)
            << "the answer belongs to the withdrawal it was asked for";
        EXPECT_EQ(list[2].pays, QString("1"));
    };
    check(model.withdrawals());
    const auto saved = decodeWithdrawalList(stored("withdrawals." + address));
    ASSERT_TRUE(saved);
    check(*saved);
    // Exactly one notification is posted, the one for txid 1 newly paid.
    EXPECT_EQ(notifier->posted.size(), 1);
}

TEST_F(InFlight, NotificationsReachTheDesktopServiceOverDBus)
{
    // A private session bus with a notification service on it. The service and the wallet each use
    // a connection of their own.
    dbustest::SessionBus bus;
    dbustest::NotificationService service;
    ASSERT_TRUE(service.serve(bus.connect("service")));
    // The model's notifications go to the desktop notifier on the test's bus.
    AppModel::Environment e = environment();
    e.notifier = std::make_shared<DesktopNotifier>(bus.connect("wallet"));

    const QString address = serveWallet();
    state.deposits.insert(address, QJsonArray{depositJson(txid('a'), 0, "10", "pending")});
    // The model is built here directly, so the saved server is set to the fake bridge by hand.
    QSettings(settingsFile(), QSettings::IniFormat).setValue("server", bridge.url().toString());
    auto model = std::make_unique<AppModel>(e);
    model->startNetwork();
    ASSERT_TRUE(await(model->importKey(kKeyA)).ok());
    settleRefreshes(*model);
    // The deposit goes from pending to credited, so this refresh posts one notification.
    state.deposits.insert(address, QJsonArray{depositJson(txid('a'), 0, "10", "credited", "9.75")});
    EXPECT_TRUE(await(model->requestRefresh()).ok());

    // The message reaches the service over the bus asynchronously, so the test waits rather than
    // checking at once.
    ASSERT_TRUE(waitFor([&] { return service.received.size() == 1; }));
    const auto &n = service.received[0];
    EXPECT_EQ(n.appName, "Orvanta Wallet");
    EXPECT_EQ(n.summary, "Deposit credited");
    EXPECT_EQ(n.body, "9.75 DOGE is in your Orvanta balance.");
    EXPECT_EQ(n.hints.value("sound-name").toString(), "message-new-instant");
    EXPECT_EQ(n.replacesId, 0u);
    EXPECT_EQ(n.timeout, -1);
    // The argument types of the freedesktop Notify call: app name, replaces id, icon, summary,
    // body, actions, hints and expire timeout.
    EXPECT_EQ(service.signatures[0], "susssasa{sv}i");

    // The token is a weak handle to the model's work. After the model is destroyed, the test waits
    // for that work to end and release it.
    const auto token = model->tasksToken();
    model.reset();
    EXPECT_TRUE(waitFor([&] { return token.expired(); }));
}
