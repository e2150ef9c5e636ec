// The model's state: start-up from the settings, the observation rule of every stored property,
// and the server: setServer, and answers of an old server that must not be stored.
#include "support/ModelFixtures.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <sys/stat.h>

using namespace modeltest;

namespace {

Outgoing outgoingRecord(const QString &txid, Network network, double time)
{
    Outgoing o;
    o.txid = txid;
    o.network = network;
    o.kind = PaymentKind::send;
    o.to = kOtherAddress;
    o.amount = 5;
    o.spent = {txid + ":0"};
    o.time = time;
    return o;
}

QString txid(char digit)
{
    return QString(64, QLatin1Char(digit));
}

class ModelState : public ModelFixture {};

} // namespace

TEST_F(ModelState, StartsFromNoSettingsAtAll)
{
    // The lists of "no address" are stored under the keys with nothing after the separator.
    presetSetting("outgoing.",
                  encodeOutgoingList({outgoingRecord(txid('a'), Network::orvanta, 1)}));
    presetSetting("withdrawals.", QByteArray("not a list"));
    AppModel &model = makeModel(false);
    EXPECT_EQ(model.server(), AppModel::defaultServer());
    EXPECT_EQ(model.server(), QUrl("https://bridge.orvanta.invalid/"));
    EXPECT_FALSE(model.address());
    ASSERT_EQ(model.outgoing().size(), 1);
    EXPECT_EQ(model.outgoing()[0].txid, txid('a'));
    EXPECT_TRUE(model.withdrawals().isEmpty());
    EXPECT_FALSE(model.info());
    EXPECT_FALSE(model.streaming());
}

// A settings file that would block or flood the start: the model starts at once on defaults,
// says why, and stores nothing there (so no payment leaves without its record).
TEST_F(ModelState, ASettingsFileThatIsAFifoStartsOnDefaultsAndSaysWhy)
{
    std::filesystem::create_directories(tmp.path() / "config");
    ASSERT_EQ(::mkfifo(settingsFile().toLocal8Bit().constData(), 0600), 0);
    AppModel &model = makeModel(false);
    EXPECT_EQ(model.server(), AppModel::defaultServer());
    EXPECT_FALSE(model.address());
    EXPECT_TRUE(model.settingsProblem().contains(settingsFile()))
        << model.settingsProblem().toStdString();
    EXPECT_EQ(model.property("settingsProblem").toString(), model.settingsProblem());
    struct stat st {};
    ASSERT_EQ(::lstat(settingsFile().toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A list of many more records than a save keeps (an older or a foreign writer): the newest ones
// that a save would have kept are shown.
TEST_F(ModelState, AStoredListOfManyRecordsShowsTheNewestASaveKeeps)
{
    QList<Outgoing> many;
    for (int i = 0; i < 3 * AppModel::kMaxStoredRecords; ++i)
        many.append(outgoingRecord(QString::number(i).rightJustified(64, QLatin1Char('0')),
                                   Network::orvanta, 1000.0 - i));
    presetSetting("outgoing.", encodeOutgoingList(many));
    AppModel &model = makeModel(false);
    EXPECT_TRUE(model.settingsProblem().isEmpty());
    ASSERT_EQ(model.outgoing().size(), AppModel::kMaxStoredRecords);
    EXPECT_EQ(model.outgoing().front().txid, many.front().txid);
    EXPECT_EQ(model.outgoing().back().txid, many[AppModel::kMaxStoredRecords - 1].txid);
}

TEST_F(ModelState, AServerSettingThatIsNoUrlLeavesTheDefault)
{
    presetSetting("server", "https://[::1");
    AppModel &model = makeModel();
    EXPECT_EQ(model.server(), AppModel::defaultServer());
    QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("server").toString(), "https://[::1");
}

TEST_F(ModelState, AnAddressWithoutItsWalletFileIsForgottenInMemoryOnly)
{
    const QString address = addressOf(kKeyA);
    presetSetting("address", address);
    presetSetting("outgoing." + address,
                  encodeOutgoingList({outgoingRecord(txid('b'), Network::dogecoin, 1)}));
    {
        AppModel &model = makeModel();
        EXPECT_FALSE(model.address());
        EXPECT_TRUE(model.outgoing().isEmpty()) << "loaded under \"outgoing.\", not the address";
        EXPECT_FALSE(model.hasWalletFile());
        QSettings settings(settingsFile(), QSettings::IniFormat);
        EXPECT_EQ(settings.value("address").toString(), address);
        destroyModel(model);
    }

    // The wallet file back: the address and its lists come back too.
    VaultStore(vaultDir()).save(kKeyA.toStdString());
    AppModel &model = makeModel();
    EXPECT_EQ(model.address(), address);
    ASSERT_EQ(model.outgoing().size(), 1);
    EXPECT_EQ(model.outgoing()[0].txid, txid('b'));
}

TEST_F(ModelState, ObservationRuleForEveryStoredProperty)
{
    AppModel &model = makeModel();
    struct Case {
        const char *property;
        std::function<void()> write; // writes one value; written twice below
        // How many of the two equal writes are told: 1 for the on-change properties, 2 for the
        // every-write ones.
        int told;
    };
    BackupPrompt prompt{QUuid::createUuid(),
                        secure("QNcdLVw8fHkixm6NNyN6nVwxKek4u7qrioRbQmjxac5TVoTtZuot")};
    PendingPayment payment;
    payment.id = QUuid::createUuid();
    const std::vector<Case> cases = {
        {"info", [&] { testAccess(model).setInfo(BridgeInfo{}); }, 2},
        {"status", [&] { testAccess(model).setStatus(BridgeStatus{}); }, 2},
        {"vm", [&] { testAccess(model).setVm(AddressView{}); }, 2},
        {"doge", [&] { testAccess(model).setDoge(AddressView{}); }, 2},
        {"deposits", [&] { testAccess(model).setDeposits({}); }, 2},
        {"pendingBackup", [&] { testAccess(model).setPendingBackup(prompt); }, 2},
        {"review", [&] { testAccess(model).setReview(payment); }, 2},
        {"outgoing", [&] { testAccess(model).setOutgoing({}); }, 2},
        {"withdrawals", [&] { testAccess(model).setWithdrawals({}); }, 2},
        {"address", [&] { testAccess(model).setAddress(QString("D1")); }, 1},
        {"dogeNote", [&] { testAccess(model).setDogeNote(QString("note")); }, 1},
        {"connectionError", [&] { testAccess(model).setConnectionError(QString("down")); }, 1},
        {"streaming", [&, to = !model.streaming()] { testAccess(model).setStreaming(to); }, 1},
        {"refreshing", [&, to = !model.refreshing()] { testAccess(model).setRefreshing(to); }, 1},
        {"refreshAgain", [&, to = !model.refreshAgain()] { testAccess(model).setRefreshAgain(to); },
         1},
        {"backupRevision", [&] { testAccess(model).setBackupRevision(7); }, 1},
        {"vaultProblem", [&] { testAccess(model).setVaultProblem(VaultFailure::missing); }, 1},
        {"depositAddress", [&] { testAccess(model).setDepositAddress(QString("A1")); }, 1},
        {"knownDepositStatus",
         [&] {
             testAccess(model).setKnownDepositStatus(
                 QMap<QString, DepositStatus>{{"t:0", DepositState::credited}});
         },
         1},
    };
    const QMetaObject *meta = model.metaObject();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property);
        const QMetaProperty property = meta->property(meta->indexOfProperty(c.property));
        ASSERT_TRUE(property.hasNotifySignal());
        QSignalSpy spy(&model, property.notifySignal());
        c.write();
        c.write();
        EXPECT_EQ(spy.count(), c.told);
    }

    // Absent equals only absent; another value of an on-change property is told.
    QSignalSpy notes(&model, &AppModel::dogeNoteChanged);
    testAccess(model).setDogeNote(std::nullopt);
    testAccess(model).setDogeNote(std::nullopt);
    testAccess(model).setDogeNote(QString(""));
    EXPECT_EQ(notes.count(), 2);
    QSignalSpy known(&model, &AppModel::knownDepositStatusChanged);
    const QMap<QString, DepositStatus> pending{{"t:0", DepositStatus::fromWord("pending")}};
    testAccess(model).setKnownDepositStatus(pending);
    testAccess(model).setKnownDepositStatus(pending);
    testAccess(model).setKnownDepositStatus(std::nullopt);
    EXPECT_EQ(known.count(), 2);

    // An in-place edit tells even when it changes nothing.
    QSignalSpy lists(&model, &AppModel::outgoingChanged);
    testAccess(model).dropOutgoing(txid('f'));
    testAccess(model).reconcileOutgoing(Network::orvanta, {});
    EXPECT_EQ(lists.count(), 2);
}

TEST_F(ModelState, SetServerWithTheSameUrl)
{
    AppModel &model = makeModel();
    ASSERT_TRUE(waitFor([&] { return model.status() && !model.refreshing(); }));
    const int infos = state.count("GET", "api/info");
    QSignalSpy server(&model, &AppModel::serverChanged);
    QSignalSpy info(&model, &AppModel::infoChanged);
    QSignalSpy vm(&model, &AppModel::vmChanged);
    QSignalSpy doge(&model, &AppModel::dogeChanged);
    {
        // The setting is written again even when it holds the URL already.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue("server", "https://old.invalid/");
    }
    const ModelCall call = model.setServer(bridge.url());
    EXPECT_FALSE(call.isFinished()) << "it returns after its refresh";
    EXPECT_TRUE(await(call).ok());
    EXPECT_EQ(server.count(), 0);
    EXPECT_GE(info.count(), 2) << "cleared, then fetched again";
    EXPECT_GE(vm.count(), 1);
    EXPECT_GE(doge.count(), 1);
    EXPECT_EQ(state.count("GET", "api/info"), infos + 1);
    QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("server").toString(), bridge.url().toString());
}

TEST_F(ModelState, SetServerDuringARefreshRunsItOnceMoreAgainstTheNewServer)
{
    AppModel &model = makeModel();
    ASSERT_TRUE(waitFor([&] { return model.status() && !model.refreshing(); }));
    FakeBridge other{authority.issue()};
    ASSERT_TRUE(other.listen());
    BridgeState otherState{other};
    otherState.info = infoJson();
    otherState.info.insert("reserveAddress", kOtherAddress);
    otherState.status = statusJson(777, 888);

    // A refresh held at its status request on the old server.
    state.override("GET", "api/status", FakeBridge::Answer::held());
    const ModelCall running = model.requestRefresh();
    ASSERT_TRUE(waitFor([&] { return bridge.heldCount() == 1; }));

    const ModelCall changed = model.setServer(other.url());
    EXPECT_TRUE(changed.isFinished()) << "a refresh is running: setServer only asks for another";
    EXPECT_TRUE(model.refreshAgain());
    EXPECT_EQ(model.server(), other.url());

    // The old server answers late: its status must not be stored.
    bridge.releaseHeld(FakeBridge::Answer::json(200, R"({"orvantaHeight":1,"dogecoinHeight":2})"));
    EXPECT_TRUE(await(running).ok());
    ASSERT_TRUE(model.status());
    EXPECT_EQ(model.status()->orvantaHeight, 777);
    ASSERT_TRUE(model.info());
    EXPECT_EQ(model.info()->reserveAddress, kOtherAddress);
    EXPECT_EQ(otherState.count("GET", "api/info"), 1);
}

TEST_F(ModelState, AnOldServersInfoAndStatusAreNotStored)
{
    // The first refresh's "api/info" is held; meanwhile the server changes.
    state.override("GET", "api/info", FakeBridge::Answer::held());
    AppModel &model = makeModel();
    ASSERT_TRUE(waitFor([&] { return bridge.heldCount() >= 1; }));
    FakeBridge other{authority.issue()};
    ASSERT_TRUE(other.listen());
    BridgeState otherState{other};
    otherState.override("GET", "api/info", FakeBridge::Answer::held());
    otherState.status = statusJson(5, 6);
    model.setServer(other.url());

    // Every set of parameters that the model stores from now on, by the reserve address it names.
    QStringList stored;
    QObject watcher;
    QObject::connect(&model, &AppModel::infoChanged, &watcher, [&] {
        if (model.info())
            stored.append(model.info()->reserveAddress);
    });
    QJsonObject oldInfo = infoJson();
    oldInfo.insert("reserveAddress", "DOldBridgeReserve");
    bridge.releaseHeld(FakeBridge::Answer::json(200, QJsonDocument(oldInfo).toJson()));
    // The old answer is taken, and dropped, before the refresh asks the new server.
    ASSERT_TRUE(waitFor([&] { return other.heldCount() >= 1 || !stored.isEmpty(); }));
    EXPECT_FALSE(model.info()) << "the old bridge's parameters were stored";

    otherState.removeOverride("GET", "api/info");
    other.releaseHeld(FakeBridge::Answer::json(200, QJsonDocument(infoJson()).toJson()));
    ASSERT_TRUE(waitFor([&] { return model.info().has_value() && !model.refreshing(); }));
    EXPECT_EQ(model.info()->reserveAddress, kReserveAddress);
    EXPECT_EQ(stored.join(' ').toStdString(), kReserveAddress.toStdString())
        << "the old bridge's parameters were stored at some point";
}

TEST_F(ModelState, TheEventStreamFollowsTheServer)
{
    streamSilence = 30s;
    AppModel &model = makeModel();
    ASSERT_TRUE(waitFor([&] { return model.streaming() && bridge.streamCount() == 1; }));

    FakeBridge other{authority.issue()};
    ASSERT_TRUE(other.listen());
    BridgeState otherState{other};
    otherState.info = infoJson();
    otherState.status = statusJson();
    model.setServer(other.url());

    // The old stream ends at once and the next connection goes to the new server, long before
    // a silent stream would time out.
    EXPECT_TRUE(waitFor([&] { return other.streamCount() == 1; }, 2s));
    EXPECT_TRUE(waitFor([&] { return bridge.streamCount() == 0; }, 2s));
    EXPECT_TRUE(waitFor([&] { return model.streaming(); }));
    const int before = otherState.count("GET", "api/status");
    other.sendToStreams("data: changed\n");
    EXPECT_TRUE(waitFor([&] { return otherState.count("GET", "api/status") > before; }));
}

// The poll loop and the event stream wait for startNetwork (the application starts them after its
// window's first frame): until then only what is asked for goes to the bridge, and a second start
// adds nothing.
TEST_F(ModelState, TheNetworkWaitsForItsStart)
{
    AppModel &model = makeUnstartedModel(environment());
    EXPECT_TRUE(await(model.requestRefresh()).ok());
    ASSERT_TRUE(model.status().has_value());
    EXPECT_EQ(state.count("GET", "api/events"), 0);
    EXPECT_EQ(state.count("GET", "api/status"), 1) << "a poll ran besides the refresh";
    EXPECT_FALSE(model.streaming());

    model.startNetwork();
    model.startNetwork();
    ASSERT_TRUE(waitFor([&] { return model.streaming() && bridge.streamCount() == 1; }));
    // Another round trip, after which a second loop's stream or poll would have been asked for.
    EXPECT_TRUE(await(model.requestRefresh()).ok());
    EXPECT_EQ(state.count("GET", "api/events"), 1);
    EXPECT_EQ(bridge.streamCount(), 1);
}

// The authorities given at the start are those the requests and the stream trust from then on:
// here the model is made trusting only the system's store, which does not know the fake bridge.
TEST_F(ModelState, TheAuthoritiesGivenAtTheStartAreTrusted)
{
    AppModel::Environment e = environment();
    e.api.caCertificates = {};
    AppModel &model = makeUnstartedModel(e);
    model.startNetwork(QList<QSslCertificate>{authority.certificate()});
    EXPECT_TRUE(waitFor([&] { return model.streaming() && model.status().has_value(); }));
    EXPECT_FALSE(model.connectionError().has_value()) << model.connectionError()->toStdString();
}

TEST_F(ModelState, ManyModelsComeAndGoCleanly)
{
    // Each one mid-work: loops sleeping, the stream open, a refresh waiting on the bridge.
    state.override("GET", "api/status", FakeBridge::Answer::held());
    for (int i = 0; i < 8; ++i) {
        AppModel &model = makeModel();
        ASSERT_TRUE(waitFor([&] { return bridge.heldCount() >= 1 && model.streaming(); }));
        const auto token = model.tasksToken();
        destroyModel(model);
        EXPECT_TRUE(waitFor([&] { return token.expired(); }));
    }
}
