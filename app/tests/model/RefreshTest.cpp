// Keeping the bridge data fresh: coalescing, the poll loop, the event stream and the Dogecoin
// step, against the stateful fake bridge.
#include "support/ModelFixtures.h"

#include "bridge/EventStream.h"

#include <QJsonDocument>
#include <QSignalSpy>

using namespace modeltest;
using Answer = FakeBridge::Answer;

namespace {

// Refresh adds to ModelFixture a reading of the fake bridge's request log, so that a test can
// check which requests a single refresh made and in what order.
class Refresh : public ModelFixture {
protected:
    // The requests the bridge received since clearRequests, as "METHOD path", leaving out the
    // event stream's, which reconnects on its own.
    QStringList asked() const
    {
        QStringList list;
        for (const FakeBridge::Request &request : bridge.requests()) {
            // Dropping the first character of the target, its leading slash, makes each entry read
            // like the paths that state.count and path() use, such as "GET api/status".
            const QByteArray path = request.target.mid(1);
            // The event stream's requests are left out because it reconnects on its own timing,
            // which would make the list differ from run to run.
            if (path != "api/events")
                list.append(QString::fromLatin1(request.method + ' ' + path));
        }
        return list;
    }
};

// Builds a send in flight whose txid, network and time the caller chooses; the time decides
// whether a reconciliation of that network treats the payment as old enough to drop.
Outgoing inFlight(const QString &txid, Network network, double time)
{
    Outgoing o;
    o.txid = txid;
    o.network = network;
    o.kind = PaymentKind::send;
    o.to = kOtherAddress;
    o.amount = 100;
    o.time = time;
    return o;
}

} // namespace

// Holds the status request so that one refresh stays running while three data lines arrive, then
// counts status requests to show that the lines together bring exactly one extra run.
TEST_F(Refresh, ThreeDataLinesDuringARefreshGiveExactlyOneMoreRun)
{
    AppModel &model = makeModel();
    ASSERT_TRUE(
        waitFor([&] { return model.streaming() && model.status() && !model.refreshing(); }));

    // A held answer keeps the status request open until releaseHeld, so the refresh stays in its
    // first step.
    state.override("GET", "api/status", Answer::held());
    const int before = state.count("GET", "api/status");
    const ModelCall running = model.requestRefresh();
    // The lines must arrive only after the held request has reached the bridge, or they could be
    // read before the refresh is running.
    ASSERT_TRUE(waitFor([&] { return bridge.heldCount() == 1; }));
    // The stream ends after the three lines: the model has read all three once it sees the end.
    QSignalSpy streamChanges(&model, &AppModel::streamingChanged);
    bridge.sendToStreams("data: one\n\ndata: two\n\ndata: three\n\n");
    bridge.closeStreams();
    ASSERT_TRUE(waitFor([&] { return !streamChanges.isEmpty(); }));
    // A single flag, not a count: the three lines set it once between them.
    EXPECT_TRUE(model.refreshAgain());

    // The override goes first so that the second run's status request is answered at once and not
    // held as well.
    state.removeOverride("GET", "api/status");
    bridge.releaseHeld(Answer::json(200, QJsonDocument(statusJson()).toJson()));
    EXPECT_TRUE(await(running).ok());
    EXPECT_FALSE(model.refreshing());
    EXPECT_FALSE(model.refreshAgain());
    // The held run plus one rerun for all three lines, for example before = 1 gives 3.
    EXPECT_EQ(state.count("GET", "api/status"), before + 2);
    // No further run: a run the lines brought about has begun once the stream is open again, and
    // a refresh asked for then runs after it (or takes it in as its second run).
    ASSERT_TRUE(waitFor([&] { return streamChanges.size() >= 2 && model.streaming(); }));
    // This explicit request adds the third status request; a second run caused by the lines would
    // have made it four.
    EXPECT_TRUE(await(model.requestRefresh()).ok());
    ASSERT_TRUE(waitFor([&] { return !model.refreshing(); }));
    EXPECT_EQ(state.count("GET", "api/status"), before + 3);
}

// Only the caller that starts a refresh waits for it; a request made while one runs returns at
// once and only marks a further run.
TEST_F(Refresh, ARequestWaitsForItsOwnRunButNotForAnother)
{
    AppModel &model = makeModel();
    ASSERT_TRUE(waitFor([&] { return model.status() && !model.refreshing(); }));
    state.override("GET", "api/status", Answer::held());
    const ModelCall first = model.requestRefresh();
    EXPECT_TRUE(model.refreshing());
    EXPECT_FALSE(first.isFinished());
    const ModelCall second = model.requestRefresh();
    EXPECT_TRUE(second.isFinished()) << "a request while a refresh runs returns at once";
    EXPECT_TRUE(model.refreshAgain());

    ASSERT_TRUE(waitFor([&] { return bridge.heldCount() == 1; }));
    state.removeOverride("GET", "api/status");
    bridge.releaseHeld(Answer::json(200, QJsonDocument(statusJson()).toJson()));
    EXPECT_TRUE(await(first).ok());
    EXPECT_FALSE(model.refreshing());
}

TEST_F(Refresh, AStreamNotAnsweredWith200IsRetriedWhileThePollLoopRefreshes)
{
    // A short poll interval lets the poll loop run several times within waitFor's time.
    pollInterval = 150ms;
    for (const int status : {204, 500}) {
        SCOPED_TRACE(status);
        // Both a 204 and a 500 count as a stream that did not open; the same retry behaviour is
        // checked for each.
        state.override("GET", "api/events", Answer::json(status, "{}"));
        const int events = state.count("GET", "api/events");
        const int statuses = state.count("GET", "api/status");
        AppModel &model = makeModel();
        // Three more stream requests show that the model keeps trying again and does not give up
        // after the first failure.
        EXPECT_TRUE(waitFor([&] { return state.count("GET", "api/events") >= events + 3; }));
        EXPECT_FALSE(model.streaming());
        // Without a stream the poll loop must keep refreshing; two more status requests show that
        // it repeats.
        EXPECT_TRUE(waitFor([&] { return state.count("GET", "api/status") >= statuses + 2; }));
        EXPECT_GE(state.count("GET", "api/info"), 1);
        // Each status gets a fresh model; the counts taken before makeModel isolate that model's
        // requests.
        destroyModel(model);
    }
}

TEST_F(Refresh, OnlyLinesThatBeginWithDataAskForARefresh)
{
    AppModel &model = makeModel();
    ASSERT_TRUE(
        waitFor([&] { return model.streaming() && model.status() && !model.refreshing(); }));
    struct Case {
        const char *lines;
        bool refreshes;
    };
    // A refresh needs a line that begins exactly with lowercase "data:"; a leading space, a
    // capital letter, a missing colon or a comment line starting with ":" do not count, while CRLF
    // and a lone CR both end a line, so "data: y" after "\r" counts.
    const Case cases[] = {
        {"data\n", false},    {" data: x\n", false},      {"event: data:\n", false},
        {"Data: x\n", false}, {": data:\n\n", false},     {"data:\n", true},
        {"data:x\r\n", true}, {"id: 1\rdata: y\r", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        const int before = state.count("GET", "api/status");
        // The stream ends after the lines. The model reads a stream's lines in order, finishes
        // the refresh a line asks for before it reads on, and opens the stream again after its
        // end, once a refresh that it had scheduled meanwhile has begun.
        QSignalSpy streamChanges(&model, &AppModel::streamingChanged);
        bridge.sendToStreams(c.lines);
        bridge.closeStreams();
        // The stream must have closed and opened again with one stream open and no refresh
        // running, so the status count below has settled before it is compared.
        ASSERT_TRUE(waitFor([&] {
            return streamChanges.size() >= 2 && model.streaming() && bridge.streamCount() == 1 &&
                   !model.refreshing();
        }));
        // A refreshing case adds exactly one status request and any other case adds none.
        EXPECT_EQ(state.count("GET", "api/status"), before + (c.refreshes ? 1 : 0));
    }
}

TEST_F(Refresh, WhileStreamingThePollLoopFetchesOnlyTheStatus)
{
    // At 100ms the poll loop runs often enough for three failing polls to happen quickly.
    pollInterval = 100ms;
    AppModel &model = makeModel();
    ASSERT_TRUE(
        waitFor([&] { return model.streaming() && model.status() && !model.refreshing(); }));
    const int infos = state.count("GET", "api/info");

    // A failing status while the stream is open: status and connectionError keep their values.
    state.override("GET", "api/status", Answer::json(500, R"({"error":"status is down"})"));
    const int statuses = state.count("GET", "api/status");
    // Three failed polls while streaming, none of which may set connectionError or clear the
    // status.
    ASSERT_TRUE(waitFor([&] { return state.count("GET", "api/status") >= statuses + 3; }));
    EXPECT_TRUE(model.status());
    EXPECT_FALSE(model.connectionError());
    // While the stream is open the poll loop asks for nothing but the status, so the info count
    // stays fixed.
    EXPECT_EQ(state.count("GET", "api/info"), infos);

    // The stream goes: the poll loop's refreshes report the failure.
    state.override("GET", "api/events", Answer::json(503, "{}"));
    bridge.closeStreams();
    // The bridge's error text is shown wrapped between U+2068 and U+2069, the Unicode first-strong
    // and pop directional isolate marks.
    EXPECT_TRUE(
        waitFor([&] { return model.connectionError() == QString("\u2068status is down\u2069"); }));
    EXPECT_FALSE(model.streaming());
    EXPECT_TRUE(model.status()) << "the last status stays";
}

// Once streaming, the silence allowed is shortened and the bridge ends the stream: the stream
// opened next stays silent, ends by its silence, and is opened once more.
TEST_F(Refresh, ASilentStreamIsOpenedAgain)
{
    AppModel &model = makeModel();
    ASSERT_TRUE(waitFor([&] { return model.streaming(); }));
    auto *stream = model.findChild<EventStream *>();
    ASSERT_TRUE(stream);
    // With the silence cut to one second, a stream that sends nothing is ended by the model
    // itself.
    stream->setSilence(1s);
    const int opened = state.count("GET", "api/events");
    bridge.closeStreams();
    // Two more stream requests: one after the forced close and one after the silent stream times
    // out.
    EXPECT_TRUE(waitFor([&] { return state.count("GET", "api/events") >= opened + 2; }));
}

// A status answer that trickles in without end fails at the request's deadline (shortened once
// the connection is up) like an unreachable bridge, instead of keeping the refresh, and the
// window, waiting; the next poll asks again, and an honest answer clears the connection line.
TEST_F(Refresh, AStatusThatNeverEndsFailsAndTheNextPollTriesAgain)
{
    pollInterval = 100ms;
    // A refused stream keeps the model polling, so each poll's status failure shows in
    // connectionError.
    state.override("GET", "api/events", Answer::json(503, "{}"));
    AppModel &model = makeModel();
    ASSERT_TRUE(waitFor([&] { return model.status() && !model.refreshing(); }));
    auto *api = model.findChild<API *>();
    ASSERT_TRUE(api);

    // The trickled answer keeps sending every 50ms and never completes, so only the deadline can
    // end it.
    state.override("GET", "api/status", Answer::trickle(50ms));
    // A short deadline makes the timeout happen within the test; the usual apiTimeout comes back
    // at 699.
    api->setTimeout(500ms);
    EXPECT_TRUE(waitFor([&] {
        return model.connectionError() == QString("Can't reach the bridge: the request timed out");
    }));

    api->setTimeout(apiTimeout);
    state.removeOverride("GET", "api/status");
    const int statuses = state.count("GET", "api/status");
    // The first status that is answered normally clears the connection error.
    EXPECT_TRUE(waitFor([&] { return !model.connectionError(); }));
    EXPECT_GT(state.count("GET", "api/status"), statuses);
    EXPECT_FALSE(model.streaming());
}

TEST_F(Refresh, WithoutAWalletARefreshEndsAfterTheStatus)
{
    AppModel &model = makeModel();
    ASSERT_TRUE(waitFor([&] { return model.status() && !model.refreshing(); }));
    // A note set beforehand shows that a refresh without a wallet leaves the Dogecoin note alone.
    testAccess(model).setDogeNote(QString("kept"));
    EXPECT_TRUE(await(model.requestRefresh()).ok());
    EXPECT_EQ(state.count("GET", "api/address/"), 0);
    EXPECT_EQ(state.count("GET", "api/doge/address/"), 0);
    EXPECT_EQ(state.count("GET", "api/deposits/"), 0);
    // The bridge parameters are fetched once per server, not once per refresh.
    EXPECT_EQ(state.count("GET", "api/info"), 1) << "fetched once per server";
    EXPECT_EQ(model.dogeNote(), QString("kept"));
}

TEST_F(Refresh, TheDogecoinStepAndItsNotes)
{
    const QString noServe = "This bridge doesn't serve Dogecoin balances.";
    const QString watching = "Starting to watch your Dogecoin address\u2026";
    const QString catchingUp = "Shows once the bridge's Dogecoin node has caught up.";
    const QString cantLoad = "Can't load your Dogecoin balance: ";
    struct Case {
        const char *name;
        std::function<void(const QString &address)> bridgeDoes;
        bool dogeAfter;        // doge present after the refresh
        bool dogeIsTheOldView; // ... and still the view of before
        QString note;          // the note, or its beginning when `notePrefix`
        bool notePrefix = false;
    };
    const QString confirmedLater = "42";
    // Each case changes what the bridge does for the wallet's Dogecoin address, then checks
    // whether the view was replaced and which note shows.
    const std::vector<Case> cases = {
        {"found", [&](const QString &) {}, true, false, {}},
        {"not watched yet, then found after the watch",
         [&](const QString &a) { state.watchable.insert(a, state.dogecoinViews.take(a)); },
         true,
         false,
         {}},
        {"not watched, and still unknown after the watch",
         [&](const QString &a) { state.dogecoinViews.remove(a); }, false, false, watching},
        {"node catching up",
         [&](const QString &a) {
             // A 503 means the bridge's Dogecoin node is catching up: the old view stays and the
             // catching-up note shows.
             state.override("GET", path("api/doge/address/", a), Answer::json(503, "{}"));
         },
         true, true, catchingUp},
        {"another refusal",
         [&](const QString &a) {
             state.override("GET", path("api/doge/address/", a),
                            Answer::json(500, R"({"error":"node down"})"));
         },
         true, true, cantLoad + "\u2068node down\u2069"},
        {"no HTTP answer",
         [&](const QString &a) {
             // A truncated framing cuts the HTTP answer partway through, so no answer is received
             // at all and the note carries the connection error.
             Answer cut = Answer::json(200, R"({"address":)");
             cut.framing = Answer::Framing::truncated;
             state.override("GET", path("api/doge/address/", a), cut);
         },
         true, true, cantLoad + "Can't reach the bridge: ", true},
        {"an answer that does not read",
         [&](const QString &a) {
             // An empty object is valid JSON but no address view, so reading it fails.
             state.override("GET", path("api/doge/address/", a), Answer::json(200, "{}"));
         },
         true, true, cantLoad + "the bridge's answer could not be read: ", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString address = serveWallet();
        AppModel &model = walletModel();
        ASSERT_TRUE(model.doge());
        // The view that the next refresh may replace.
        QJsonObject later = viewJson(address);
        later.insert("confirmed", confirmedLater);
        state.dogecoinViews.insert(address, later);
        // A placeholder note that each case must either replace or clear.
        testAccess(model).setDogeNote(QString("before"));
        c.bridgeDoes(address);

        EXPECT_TRUE(await(model.requestRefresh()).ok());
        EXPECT_EQ(model.doge().has_value(), c.dogeAfter);
        if (c.dogeAfter) {
            EXPECT_EQ(model.doge()->confirmed, c.dogeIsTheOldView ? "1" : confirmedLater);
        }
        const QString note = model.dogeNote().value_or("(none)");
        if (c.note.isEmpty()) {
            EXPECT_FALSE(model.dogeNote()) << note.toStdString();
        } else if (c.notePrefix) {
            EXPECT_TRUE(note.startsWith(c.note)) << note.toStdString();
        } else {
            EXPECT_EQ(note, c.note);
        }

        // Each case removes its model, vault, override and watchable set so that the next case
        // starts from a new wallet.
        destroyModel(model);
        std::filesystem::remove_all(vaultDir());
        state.removeOverride("GET", path("api/doge/address/", address));
        state.watchable.clear();
    }

    // A bridge that does not serve Dogecoin balances: the note, and the earlier view stays and is
    // still reconciled.
    state.info.insert("dogeWallet", false);
    const QString address = serveWallet();
    const int asked = state.count("GET", path("api/doge/address/", address));
    AppModel &model = walletModel();
    EXPECT_EQ(model.dogeNote(), noServe);
    EXPECT_EQ(state.count("GET", path("api/doge/address/", address)), asked);
    // An earlier view whose history holds txid c…c, set without any request.
    AddressView earlier;
    earlier.address = address;
    earlier.history = {HistoryEntry{QString(64, 'c'), "-1", 2, std::nullopt}};
    testAccess(model).setDoge(earlier);
    // An in-flight Dogecoin payment with the same txid, new by the clock, so only its presence in
    // the history can remove it.
    Outgoing inFlight;
    inFlight.txid = QString(64, 'c');
    inFlight.network = Network::dogecoin;
    inFlight.time = *clock;
    testAccess(model).setOutgoing({inFlight});
    EXPECT_TRUE(await(model.requestRefresh()).ok());
    ASSERT_TRUE(model.doge());
    EXPECT_EQ(model.doge()->history.size(), 1);
    // The reconciliation still runs against the earlier view even though no new view was fetched.
    EXPECT_TRUE(model.outgoing().isEmpty()) << "reconciled against the earlier view";
}

TEST_F(Refresh, ARefreshThatOutlivesItsAddressStoresNothingMore)
{
    const QString address = serveWallet();
    state.deposits.insert(address, QJsonArray{depositJson(QString(64, 'd'), 0, "5", "credited")});
    AppModel &model = walletModel();
    // Clearing the view first means that any view present after the refresh was stored by the
    // refresh itself.
    testAccess(model).setVm(std::nullopt);

    // Holding the address request lets the wallet be cleared while the refresh is in that step.
    state.override("GET", path("api/address/", address), Answer::held());
    const int deposits = state.count("GET", "api/deposits/");
    const ModelCall running = model.requestRefresh();
    ASSERT_TRUE(waitFor([&] { return bridge.heldCount() == 1; }));

    // The wallet goes while its view is on the way.
    model.clearWallet();
    state.removeOverride("GET", path("api/address/", address));
    bridge.releaseHeld(Answer::json(200, QJsonDocument(viewJson(address)).toJson()));
    EXPECT_TRUE(await(running).ok());
    EXPECT_FALSE(model.vm()) << "the old address's view was stored";
    EXPECT_FALSE(model.doge());
    EXPECT_TRUE(model.deposits().isEmpty());
    EXPECT_FALSE(model.knownDepositStatus());
    // The deposits step does not run once the wallet is gone, so the deposits count is unchanged.
    EXPECT_EQ(state.count("GET", "api/deposits/"), deposits);
}

TEST_F(Refresh, AFailingAddressStepKeepsItsDataAndTheRefreshGoesOn)
{
    const QString orvantaTxid(64, '1');
    const QString dogecoinTxid(64, '2');
    const QString withdrawalTxid(64, '3');
    const QString depositTxid(64, '4');
    struct Case {
        const char *name;
        // Only this request fails; every other step of the refresh is answered normally.
        QByteArray failing; // the request answered with an error
        bool vmReplaced;
        bool depositsReplaced;
    };
    const Case cases[] = {
        {"the Orvanta address view fails", "api/address/", false, true},
        {"the deposits fail", "api/deposits/", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString address = serveWallet();
        // The deposit starts out pending, so a credited answer is a change of status that gets
        // notified.
        state.deposits.insert(address, QJsonArray{depositJson(depositTxid, 0, "10", "pending")});
        AppModel &model = walletModel();
        ASSERT_TRUE(model.vm());
        ASSERT_EQ(model.deposits().size(), 1);
        const auto knownBefore = model.knownDepositStatus();

        // An hour and more old and listed nowhere: a reconciliation of its network removes it.
        const double old = *clock - 7200;
        testAccess(model).setOutgoing({inFlight(orvantaTxid, Network::orvanta, old),
                                       inFlight(dogecoinTxid, Network::dogecoin, old)});
        // A withdrawal still sending is polled on every refresh; the bridge reports "queued" for
        // it.
        Withdrawal sending;
        sending.txid = withdrawalTxid;
        sending.to = kReserveAddress;
        sending.status = PayoutState::sending;
        testAccess(model).setWithdrawals({sending});
        state.pegOuts.insert(withdrawalTxid, QJsonObject{{"status", "queued"}});
        // What the bridge would answer now: a newer view, and the deposit credited.
        QJsonObject later = viewJson(address);
        later.insert("confirmed", "42");
        state.orvantaViews.insert(address, later);
        state.deposits.insert(address,
                              QJsonArray{depositJson(depositTxid, 0, "10", "credited", "9.5")});
        state.override("GET", path(c.failing.constData(), address),
                       Answer::json(500, R"({"error":"down"})"));

        // Clearing the log makes asked() list only the requests of this one refresh.
        bridge.clearRequests();
        EXPECT_TRUE(await(model.requestRefresh()).ok());
        EXPECT_EQ(asked(), QStringList({"GET api/status", "GET " + path("api/address/", address),
                                        "GET " + path("api/doge/address/", address),
                                        "GET " + path("api/deposits/", address),
                                        "GET " + path("api/pegout/", withdrawalTxid)}))
            << "every step runs, withdrawals are polled";

        ASSERT_TRUE(model.vm());
        EXPECT_EQ(model.vm()->confirmed, c.vmReplaced ? "42" : "1");
        QStringList left;
        for (const Outgoing &o : model.outgoing())
            left.append(o.txid);
        // When the Orvanta view fails, the Orvanta payment stays because nothing was reconciled
        // against it; the Dogecoin one goes either way.
        EXPECT_EQ(left, c.vmReplaced ? QStringList() : QStringList{orvantaTxid})
            << "Orvanta is reconciled only against a view that came; Dogecoin always is";

        ASSERT_EQ(model.deposits().size(), 1);
        EXPECT_EQ(model.deposits()[0].qmlStatus(), c.depositsReplaced ? "credited" : "pending");
        // One notice for the pending-to-credited change, and none when the deposits did not
        // arrive.
        EXPECT_EQ(notifier->posted.size(), c.depositsReplaced ? 1 : 0);
        if (!c.depositsReplaced) {
            EXPECT_EQ(model.knownDepositStatus(), knownBefore);
        }
        ASSERT_EQ(model.withdrawals().size(), 1);
        EXPECT_EQ(model.withdrawals()[0].qmlStatus(), "queued");

        destroyModel(model);
        std::filesystem::remove_all(vaultDir());
        state.removeOverride("GET", path(c.failing.constData(), address));
        notifier->posted.clear();
    }
}

TEST_F(Refresh, AFailingInfoRequestSetsTheConnectionErrorAndFetchesNothingElse)
{
    serveWallet();
    AppModel &model = walletModel();
    ASSERT_TRUE(model.info());
    ASSERT_FALSE(model.connectionError());
    const QJsonObject statusBefore = statusJson();
    // A new status on the bridge, so that an unchanged status height afterwards shows it was not
    // requested.
    state.status = statusJson(101, 5001);
    state.override("GET", "api/info", Answer::json(500, R"({"error":"info is down"})"));

    bridge.clearRequests();
    // Forgets the bridge parameters: the refresh asks for them first.
    EXPECT_TRUE(await(model.setServer(bridge.url())).ok());
    EXPECT_EQ(asked(), QStringList{"GET api/info"});
    EXPECT_EQ(model.connectionError(), QString("\u2068info is down\u2069"));
    EXPECT_FALSE(model.info());
    ASSERT_TRUE(model.status());
    // The status stays the one from before, not the new height 101 that the bridge now holds.
    EXPECT_EQ(model.status()->orvantaHeight, statusBefore.value("orvantaHeight").toInteger())
        << "the status of before stays";
}
