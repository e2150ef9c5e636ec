// The wallet's key through the model: create, import, back up, reveal, unlock, clear, remove and
// restore, against the real vault and software secure element in a temporary folder, with a
// scripted person at the password prompt.
#include "support/ModelFixtures.h"

#include <QSignalSpy>
#include <QThread>

using namespace modeltest;

namespace {

// A 64-character transaction id made of one repeated digit, so each test can tell its records
// apart by that digit.
QString txid(char digit)
{
    return QString(64, QLatin1Char(digit));
}

// An outgoing send still in flight, spending output 0 of its own id, written as "<id>:0".
Outgoing inFlight(const QString &id)
{
    Outgoing o;
    o.txid = id;
    o.network = Network::dogecoin;
    o.kind = PaymentKind::send;
    o.to = kOtherAddress;
    o.amount = 1;
    o.spent = {id + ":0"};
    o.time = 760'000'000.0; // the fixture's clock: not old enough for reconciliation to drop it
    return o;
}

class Lifecycle : public ModelFixture {
protected:
    // Each helper opens the INI settings file afresh, so the test reads what the model wrote to
    // disk.
    QVariant setting(const QString &key) const
    {
        return QSettings(settingsFile(), QSettings::IniFormat).value(key);
    }
    bool hasSetting(const QString &key) const
    {
        return QSettings(settingsFile(), QSettings::IniFormat).contains(key);
    }
    // The wallet file lives in the vault folder under the store's wallet-key name. Its presence is
    // what install refuses on and what unlock reads.
    std::filesystem::path walletFile() const { return vaultDir() / VaultStore::kWalletKey; }
};

} // namespace

// Creating a wallet stores the address with a backupRequired flag for it, and raises
// backupRevision to 1. confirmBackup replaces that flag with backupConfirmed, clears the prompt
// and raises the revision to 2.
TEST_F(Lifecycle, ANewWalletNeedsABackupUntilItIsConfirmed)
{
    AppModel &model = makeModel();
    QSignalSpy backupState(&model, &AppModel::backupStateChanged);
    ASSERT_TRUE(await(model.createWallet()).ok());
    ASSERT_TRUE(model.address());
    const QString a = *model.address();
    EXPECT_EQ(setting("address").toString(), a);
    EXPECT_EQ(setting("backupRequired:" + a).toBool(), true);
    EXPECT_TRUE(model.backupRequired());
    EXPECT_FALSE(model.backupConfirmed());
    EXPECT_EQ(model.backupRevision(), 1);
    // Creation emits backupStateChanged at least twice, not just once at the end.
    EXPECT_GE(backupState.count(), 2);

    // The prompt shows the wallet's own key.
    ASSERT_TRUE(model.pendingBackup());
    // The WIF in the prompt parses back to the same key the vault holds and whose address the
    // model shows.
    const SecureString key = CoreClient::parseKey(model.pendingBackup()->wif);
    EXPECT_EQ(CoreClient::keyInfo(key), a);
    EXPECT_EQ(VaultStore(vaultDir()).load("check"), key);

    model.confirmBackup();
    EXPECT_FALSE(hasSetting("backupRequired:" + a));
    EXPECT_EQ(setting("backupConfirmed:" + a).toBool(), true);
    EXPECT_FALSE(model.backupRequired());
    EXPECT_TRUE(model.backupConfirmed());
    EXPECT_EQ(model.backupRevision(), 2);
    EXPECT_FALSE(model.pendingBackup());
}

// An imported key counts as already backed up: no required flag and no prompt.
TEST_F(Lifecycle, AnImportedKeyNeverNeedsABackup)
{
    AppModel &model = makeModel();
    ASSERT_TRUE(await(model.importKey(kKeyA)).ok());
    EXPECT_EQ(model.address(), addressOf(kKeyA));
    EXPECT_FALSE(model.backupRequired());
    EXPECT_TRUE(model.backupConfirmed());
    EXPECT_FALSE(model.pendingBackup());
    EXPECT_TRUE(model.hasWalletFile());

    // The vault's work ran off the GUI thread: choosing the device password came from elsewhere.
    const auto asked = presence->asked();
    // The scripted presence was asked at least once, and every ask came from a thread other than
    // the test's.
    ASSERT_FALSE(asked.empty());
    for (const auto &a : asked)
        EXPECT_NE(a.thread, std::this_thread::get_id());
}

// With no address, confirmBackup is a no-op: the prompt stays and the revision stays 0. A model
// without a wallet reads as confirmed and not required.
TEST_F(Lifecycle, ConfirmingWithoutAnAddressChangesNothing)
{
    AppModel &model = makeModel();
    testAccess(model).setPendingBackup(BackupPrompt{QUuid::createUuid(), secure("wif")});
    model.confirmBackup();
    EXPECT_TRUE(model.pendingBackup());
    EXPECT_EQ(model.backupRevision(), 0);
    EXPECT_TRUE(model.backupConfirmed());
    EXPECT_FALSE(model.backupRequired());
}

// Each refusal of installKey leaves no address. A cancel at the first device-password prompt also
// leaves no address setting and no wallet file. Text that is not a key fails with the core kind.
TEST_F(Lifecycle, InstallRefusals)
{
    AppModel &model = makeModel();
    // The first key made asks for the device password to be chosen; the person cancels.
    presence->then(ScriptedPresence::cancel());
    const Result cancelled = await(testAccess(model).installKey(secure(kKeyA)));
    EXPECT_EQ(cancelled.kind(), Failure::Kind::cancelled) << cancelled.message().toStdString();
    EXPECT_FALSE(model.address());
    EXPECT_FALSE(hasSetting("address"));
    EXPECT_FALSE(std::filesystem::exists(walletFile()));

    const Result unreadable = await(model.importKey("not a key"));
    EXPECT_EQ(unreadable.kind(), Failure::Kind::core);
    EXPECT_FALSE(model.address());

    ASSERT_TRUE(await(model.importKey(kKeyA)).ok());
    // The file's bytes are kept so the test can show that the refused second install did not
    // rewrite it.
    const auto walletBytes = vaulttest::readBytes(walletFile());
    // A wallet file exists: refused before the key is looked at, nothing changed.
    const Result twice = await(testAccess(model).installKey(secure(kKeyB)));
    EXPECT_EQ(twice.kind(), Failure::Kind::vault);
    EXPECT_EQ(twice.message(), "This computer already has a wallet. Remove it first.");
    EXPECT_EQ(model.address(), addressOf(kKeyA));
    EXPECT_EQ(vaulttest::readBytes(walletFile()), walletBytes);
    // The existing-wallet check runs first, so even "zz", which is no key, gets the same message.
    const Result garbage = await(testAccess(model).installKey(secure("zz")));
    EXPECT_EQ(garbage.message(), "This computer already has a wallet. Remove it first.");
}

// clearWallet empties the lists held in the model but leaves them stored under the address.
// Re-importing the same key brings back the outgoing and withdrawal lists, but not the known
// deposit statuses.
TEST_F(Lifecycle, InstallingAgainFindsTheListsItLeft)
{
    serveWallet();
    AppModel &model = walletModel();
    testAccess(model).recordOutgoing(inFlight(txid('1')));
    testAccess(model).recordWithdrawal(
        Withdrawal{txid('2'), kReserveAddress, 5, 1, PayoutState::sending, {}, {}, {}});
    testAccess(model).setKnownDepositStatus(
        QMap<QString, DepositStatus>{{"x:0", DepositState::credited}});

    model.clearWallet();
    EXPECT_TRUE(model.outgoing().isEmpty());
    EXPECT_TRUE(model.withdrawals().isEmpty());
    EXPECT_FALSE(model.knownDepositStatus());
    EXPECT_TRUE(model.backupConfirmed());
    EXPECT_FALSE(model.backupRequired());

    // The vault files must go first, since installing refuses while a wallet file exists.
    model.removeVaultFiles();
    ASSERT_TRUE(await(model.importKey(kKeyA)).ok());
    ASSERT_EQ(model.outgoing().size(), 1);
    EXPECT_EQ(model.outgoing()[0].txid, txid('1'));
    ASSERT_EQ(model.withdrawals().size(), 1);
    EXPECT_FALSE(model.knownDepositStatus());
}

// Every case imports key A into an emptied vault folder. Failure cases start with no vault
// problem. The success case starts with "missing", to show that a good unlock clears a problem.
// Cancel and a wrong password leave no problem behind; missing and corrupt files are kept as the
// problem.
TEST_F(Lifecycle, UnlockFailuresAndTheVaultProblem)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::optional<VaultFailure::Kind> failure; // none: the unlock succeeds
        std::optional<VaultFailure::Kind> problemAfter;
    };
    const std::vector<Case> cases = {
        {"cancelled", [&] { presence->then(ScriptedPresence::cancel()); }, VaultFailure::cancelled,
         std::nullopt},
        {"wrong password", [&] { presence->then(ScriptedPresence::approve("wrong")); },
         VaultFailure::authFailed, std::nullopt},
        {"files missing", [&] { std::filesystem::remove(walletFile()); }, VaultFailure::missing,
         VaultFailure::missing},
        {"file damaged",
         [&] { vaulttest::writeBytes(walletFile(), std::vector<std::uint8_t>(125, 7)); },
         VaultFailure::corrupt, VaultFailure::corrupt},
        {"unlocks", [] {}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(vaultDir());
        AppModel &model = makeModel();
        ASSERT_TRUE(await(model.importKey(kKeyA)).ok());
        testAccess(model).setVaultProblem(
            c.failure ? std::nullopt : std::optional<VaultFailure::Kind>(VaultFailure::missing));
        c.arrange();
        // Clearing the asks made during import lets the success case expect exactly one ask, the
        // unlock's own.
        presence->forget();
        const Result unlocked = await(model.unlockKey("remove the wallet from this computer"));
        if (c.failure) {
            // A cancel becomes a cancelled failure, and every other vault failure becomes a vault
            // failure. Either way the text is VaultFailure::message for that kind.
            ASSERT_EQ(unlocked.kind(), *c.failure == VaultFailure::cancelled
                                           ? Failure::Kind::cancelled
                                           : Failure::Kind::vault);
            EXPECT_EQ(unlocked.message(), QString::fromUtf8(VaultFailure::message(*c.failure)));
        } else {
            EXPECT_TRUE(unlocked.ok());
            const auto asked = presence->asked();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].reason, "remove the wallet from this computer");
        }
        EXPECT_EQ(model.vaultProblem(), c.problemAfter);
        if (c.problemAfter) {
            EXPECT_EQ(model.property("vaultProblemMessage").toString(),
                      QString::fromUtf8(VaultFailure::message(*c.problemAfter)));
        }
        // The model goes before the next case empties the folder it uses.
        destroyModel(model);
    }
}

// The vault holds key B while the settings say A, and each address has its own stored outgoing
// list. revealKey notices the mismatch and refuses with the model kind, without handing the key
// out. It moves the model and the stored address to B.
TEST_F(Lifecycle, AKeyOfAnotherAddressMovesTheWalletToItsAddress)
{
    // The vault holds key B while the model shows address A, and each address has its own lists.
    const QString a = addressOf(kKeyA);
    const QString b = addressOf(kKeyB);
    VaultStore(vaultDir()).save(kKeyB.toStdString());
    presetSetting("address", a);
    presetSetting("outgoing." + a, encodeOutgoingList({inFlight(txid('a'))}));
    presetSetting("outgoing." + b, encodeOutgoingList({inFlight(txid('b'))}));
    serveWallet(kKeyA);
    serveWallet(kKeyB);
    AppModel &model = makeModel();
    settleRefreshes(model);
    ASSERT_EQ(model.address(), a);
    ASSERT_TRUE(model.vm());
    // A deposit status set while showing A, which the move to B must drop.
    testAccess(model).setKnownDepositStatus(
        QMap<QString, DepositStatus>{{"x:0", DepositStatus::fromWord("pending")}});

    const Result revealed = await(model.revealKey());
    ASSERT_EQ(revealed.kind(), Failure::Kind::model);
    EXPECT_EQ(revealed.message(),
              "The address this app showed didn't match your key, so nothing was done. It now "
              "shows the key's address, " +
                  b + ". Check it before receiving anything.");
    EXPECT_FALSE(model.pendingBackup()) << "the key was not handed out";
    EXPECT_EQ(model.address(), b);
    EXPECT_EQ(setting("address").toString(), b);

    // Nothing of A is shown or saved as B's.
    ASSERT_EQ(model.outgoing().size(), 1);
    EXPECT_EQ(model.outgoing()[0].txid, txid('b'));
    EXPECT_FALSE(model.knownDepositStatus());
    // A record made after the move goes into B's stored list ahead of B's earlier entry, so index
    // 1 is 'b'. A's stored list keeps only its own 'a'.
    testAccess(model).recordOutgoing(inFlight(txid('c')));
    const auto storedB = decodeOutgoingList(setting("outgoing." + b).toByteArray());
    ASSERT_TRUE(storedB);
    ASSERT_EQ(storedB->size(), 2);
    EXPECT_EQ(storedB->at(1).txid, txid('b'));
    const auto storedA = decodeOutgoingList(setting("outgoing." + a).toByteArray());
    ASSERT_TRUE(storedA);
    ASSERT_EQ(storedA->size(), 1);
    EXPECT_EQ(storedA->at(0).txid, txid('a'));

    // The views that follow are B's.
    EXPECT_TRUE(waitFor([&] { return model.vm() && model.vm()->address == b; }));
}

// removeWallet refuses while the key still unlocks. A cancelled unlock is not stored as a problem,
// so it is still refused.
TEST_F(Lifecycle, RemovingAWalletThatNoLongerUnlocks)
{
    AppModel &model = makeModel();
    ASSERT_TRUE(await(model.importKey(kKeyA)).ok());
    const QString still = "The wallet still unlocks; remove it normally.";
    const Result refused = await(model.removeWallet());
    EXPECT_EQ(refused.kind(), Failure::Kind::model);
    EXPECT_EQ(refused.message(), still);
    presence->then(ScriptedPresence::cancel());
    EXPECT_FALSE(await(model.unlockKey("x")).ok());
    EXPECT_EQ(await(model.removeWallet()).message(), still) << "a cancel is never stored";
    EXPECT_TRUE(std::filesystem::exists(walletFile()));

    // Three bytes cannot be read as a vault file, so the next unlock records the corrupt problem
    // that allows removal.
    vaulttest::writeBytes(walletFile(), std::vector<std::uint8_t>(3, 1));
    EXPECT_FALSE(await(model.unlockKey("x")).ok());
    ASSERT_EQ(model.vaultProblem(), VaultFailure::corrupt);
    // With a lasting problem the removal completes before the call returns. It clears the address
    // and the problem, and moves the wallet file aside to a name containing ".removed-".
    const ModelCall removal = model.removeWallet();
    EXPECT_TRUE(removal.isFinished()) << "removal does not wait";
    EXPECT_TRUE(await(removal).ok());
    EXPECT_FALSE(model.address());
    EXPECT_FALSE(model.vaultProblem());
    EXPECT_FALSE(std::filesystem::exists(walletFile()));
    bool setAside = false;
    for (const auto &name : vaulttest::names(vaultDir()))
        setAside = setAside || name.find(".removed-") != std::string::npos;
    EXPECT_TRUE(setAside);
}

// Restore checks the key before touching the vault. Unreadable text fails with the core kind and
// another address's key with the model kind, and the folder snapshot stays equal after both.
TEST_F(Lifecycle, RestoringFromTheBackupKey)
{
    const QString a = addressOf(kKeyA);
    const QString b = addressOf(kKeyB);
    AppModel &model = makeModel();
    ASSERT_TRUE(await(model.importKey(kKeyA)).ok());
    vaulttest::writeBytes(walletFile(), std::vector<std::uint8_t>(3, 1));
    EXPECT_FALSE(await(model.unlockKey("x")).ok());
    ASSERT_EQ(model.vaultProblem(), VaultFailure::corrupt);
    const auto before = vaulttest::snapshot(vaultDir());

    EXPECT_EQ(await(model.restore("nonsense")).kind(), Failure::Kind::core);
    const Result other = await(model.restore(kKeyB));
    EXPECT_EQ(other.kind(), Failure::Kind::model);
    EXPECT_EQ(other.message(), "That key is for " + b + ", not this wallet (" + a +
                                   "). Remove the wallet first to use a different key.");
    EXPECT_EQ(vaulttest::snapshot(vaultDir()), before) << "refused before the vault is touched";

    // The person cancels the check of the new vault: the old files stay, nothing changes.
    presence->then(ScriptedPresence::cancel());
    // A cancel at the check of the new vault leaves the folder byte for byte, the corrupt problem
    // and the address as they were.
    EXPECT_EQ(await(model.restore(kKeyA)).kind(), Failure::Kind::cancelled);
    EXPECT_EQ(vaulttest::snapshot(vaultDir()), before);
    EXPECT_EQ(model.vaultProblem(), VaultFailure::corrupt);
    EXPECT_EQ(model.address(), a);

    presence->forget();
    // Key A given in WIF form restores the wallet. The problem is cleared, the backup counts as
    // confirmed, and the last ask gives the restore reason.
    ASSERT_TRUE(await(model.restore(CoreClient::wif(secure(kKeyA)).c_str())).ok());
    EXPECT_FALSE(model.vaultProblem());
    EXPECT_TRUE(model.backupConfirmed());
    EXPECT_EQ(presence->asked().back().reason, "finish restoring your wallet");
    EXPECT_TRUE(await(model.unlockKey("x")).ok());
}

// With no address, the list stored under the empty address, "outgoing.", is what shows at start.
// Restore takes any key and switches to the lists stored under that key's address.
TEST_F(Lifecycle, RestoringWithoutAnAddressTakesAnyKeyAndItsLists)
{
    const QString b = addressOf(kKeyB);
    presetSetting("outgoing." + b, encodeOutgoingList({inFlight(txid('b'))}));
    presetSetting("outgoing.", encodeOutgoingList({inFlight(txid('0'))}));
    AppModel &model = makeModel();
    ASSERT_EQ(model.outgoing().size(), 1);
    ASSERT_TRUE(await(model.restore(kKeyB)).ok());
    EXPECT_EQ(model.address(), b);
    ASSERT_EQ(model.outgoing().size(), 1);
    EXPECT_EQ(model.outgoing()[0].txid, txid('b')) << "the lists of the restored address";
}

// clearWallet forgets the address, its backupConfirmed setting, the vault problem and the views.
// The pending review and the info stay.
TEST_F(Lifecycle, ClearingForgetsTheWalletButNotTheReview)
{
    serveWallet();
    AppModel &model = walletModel();
    const QString a = *model.address();
    PendingPayment payment;
    payment.id = QUuid::createUuid();
    testAccess(model).setReview(payment);
    testAccess(model).setVaultProblem(VaultFailure::missing);
    model.clearWallet();
    EXPECT_FALSE(model.address());
    EXPECT_FALSE(hasSetting("address"));
    EXPECT_FALSE(hasSetting("backupConfirmed:" + a));
    EXPECT_FALSE(model.vaultProblem());
    EXPECT_FALSE(model.vm());
    EXPECT_FALSE(model.doge());
    EXPECT_TRUE(model.review());
    EXPECT_TRUE(model.info());
    EXPECT_TRUE(std::filesystem::exists(walletFile())) << "the vault files are not touched";
}

// A key in the vault without an address (a setup cut off before the address was stored) is an
// unfinished wallet. Opening it unlocks the key once and shows the key's address; its backup is
// asked for unless it was confirmed before. A cancelled prompt changes nothing, and with an
// address there is nothing to open.
TEST_F(Lifecycle, AnUnfinishedWalletOpensAtItsKeysAddress)
{
    const QString a = addressOf(kKeyA);
    VaultStore(vaultDir()).save(kKeyA.toStdString());
    struct Case {
        const char *name;
        bool confirmedBefore;
    };
    // Both passes share one vault holding key A. Each removes the address and backupRequired
    // settings so the model starts unfinished. The second pass also presets backupConfirmed.
    for (const Case &c : {Case{"never backed up", false}, Case{"backed up before", true}}) {
        if (c.confirmedBefore)
            presetSetting("backupConfirmed:" + a, true);
        QSettings(settingsFile(), QSettings::IniFormat).remove("address");
        QSettings(settingsFile(), QSettings::IniFormat).remove("backupRequired:" + a);
        AppModel &model = makeModel();
        EXPECT_TRUE(model.unfinishedWallet()) << c.name;
        EXPECT_FALSE(model.address()) << c.name;
        QSignalSpy files(&model, &AppModel::walletFilesChanged);

        // Earlier asks are cleared and a cancel is queued, so the count below is two: the
        // cancelled ask and the one that opens the wallet.
        presence->forget();
        presence->then(ScriptedPresence::cancel());
        const Result cancelled = await(model.openUnfinishedWallet());
        EXPECT_EQ(cancelled.kind(), Failure::Kind::cancelled) << c.name;
        EXPECT_TRUE(model.unfinishedWallet()) << c.name;
        EXPECT_FALSE(hasSetting("address")) << c.name;

        const Result opened = await(model.openUnfinishedWallet());
        ASSERT_TRUE(opened.ok()) << c.name << ": " << opened.message().toStdString();
        EXPECT_EQ(model.address(), a) << c.name;
        EXPECT_EQ(setting("address").toString(), a) << c.name;
        EXPECT_FALSE(model.unfinishedWallet()) << c.name;
        EXPECT_GE(files.count(), 1) << c.name;
        EXPECT_EQ(model.backupRequired(), !c.confirmedBefore) << c.name;
        EXPECT_EQ(hasSetting("backupRequired:" + a), !c.confirmedBefore) << c.name;
        const auto asked = presence->asked();
        ASSERT_EQ(asked.size(), 2u) << c.name;
        EXPECT_EQ(asked[1].reason, "open the wallet on this computer");

        // Open already: nobody is asked again.
        ASSERT_TRUE(await(model.openUnfinishedWallet()).ok());
        // The third open finds the address already set and asks nobody.
        EXPECT_EQ(presence->asked().size(), 2u) << c.name;
        destroyModel(model);
    }
}

// What killed writes leave in the vault's folder and in the device key's is deleted when the
// wallet starts; every other file there stays, whatever its name looks like. While a replacement
// of the vault is under way, the temporary files of its new pair are its own and stay.
TEST_F(Lifecycle, AStartRemovesWhatKilledWritesLeftAndNothingElse)
{
    // A first model serves and installs key A, so the vault folder holds a real wallet that the
    // start must keep.
    serveWallet();
    destroyModel(walletModel());
    const std::filesystem::path device = tmp.path() / "device";
    struct Case {
        std::filesystem::path folder;
        const char *name;
        bool removed;
    };
    // The table shows what the start deletes. Vault temporaries need a leading dot, a known vault
    // file name, ".tmp-" and exactly 12 lowercase hexadecimal digits at the end. Device-key
    // leftovers need ".device-key-" and exactly 16 lowercase hexadecimal digits, or that name plus
    // a further leading dot with a 12-digit ".tmp-" suffix.
    const std::vector<Case> cases = {
        // The vault's whole-file writes: "." + the file's name + ".tmp-" + 12 hexadecimal digits.
        {vaultDir(), ".wallet-key.bin.tmp-0123456789ab", true},
        {vaultDir(), ".enclave-wrap.bin.tmp-a1b2c3d4e5f6", true},
        {vaultDir(), ".vault-v2.tmp-ffffffffffff", true},
        {vaultDir(), ".wallet-key.new.bin.tmp-000000000000", true},
        {vaultDir(), ".enclave-wrap.new.bin.tmp-abcdefabcdef", true},
        {vaultDir(), ".replacement.journal.tmp-0123456789ab", true},
        // Not that form, or not a file the vault writes.
        {vaultDir(), ".wallet-key.bin.tmp-0123456789a", false},
        {vaultDir(), ".wallet-key.bin.tmp-0123456789abc", false},
        {vaultDir(), ".wallet-key.bin.tmp-0123456789AB", false},
        {vaultDir(), ".wallet-key.bin.tmp-0123456789ag", false},
        {vaultDir(), "wallet-key.bin.tmp-0123456789ab", false},
        {vaultDir(), ".wallet-key.bin.tmp-0123456789ab.bak", false},
        {vaultDir(), ".notes.txt.tmp-0123456789ab", false},
        {vaultDir(), ".wallet.lock.tmp-0123456789ab", false},
        {vaultDir(), ".device-key-0123456789abcdef", false},
        {vaultDir(), "notes.txt", false},
        // A new device key before its move, and the temporary file it is written through.
        {device, ".device-key-0123456789abcdef", true},
        {device, "..device-key-0123456789abcdef.tmp-0123456789ab", true},
        {device, ".device-key-0123456789abcde", false},
        {device, ".device-key-0123456789abcdef0", false},
        {device, ".device-key-0123456789ABCDEF", false},
        {device, "device-key-0123456789abcdef", false},
        {device, ".device-key-0123456789abcdef.tmp-0123456789ab", false},
        {device, "..device-key-0123456789abcdef.tmp-0123456789a", false},
        {device, ".wallet-key.bin.tmp-0123456789ab", false},
        {device, "device-key.removed-20250101T120000Z.bin", false},
    };
    for (const Case &c : cases)
        vaulttest::writeBytes(c.folder / c.name, {'x'});
    // Names of the removed form that are not files stay: a folder, and a link (and what it names).
    std::filesystem::create_directory(vaultDir() / ".vault-v2.tmp-0123456789ab");
    std::filesystem::create_symlink(vaultDir() / "notes.txt",
                                    device / ".device-key-fedcba9876543210");
    // Snapshots before the start. The expected result is these snapshots with the removed names
    // taken out.
    const auto vaultBefore = vaulttest::snapshot(vaultDir());
    const auto deviceBefore = vaulttest::snapshot(device);

    AppModel &model = makeModel();
    for (const Case &c : cases)
        EXPECT_EQ(files::exists(c.folder / c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(vaultDir() / ".vault-v2.tmp-0123456789ab"));
    EXPECT_TRUE(std::filesystem::is_symlink(device / ".device-key-fedcba9876543210"));
    // Every other file as it was, the wallet among them.
    auto vaultKept = vaultBefore;
    auto deviceKept = deviceBefore;
    for (const Case &c : cases)
        if (c.removed)
            (c.folder == device ? deviceKept : vaultKept).erase(c.name);
    EXPECT_EQ(vaulttest::snapshot(vaultDir()), vaultKept);
    EXPECT_EQ(vaulttest::snapshot(device), deviceKept);
    EXPECT_EQ(model.address(), addressOf(kKeyA));
    // The wallet file survived the sweep and still loads key A.
    EXPECT_EQ(VaultStore(vaultDir()).load("check"), secure(kKeyA));
    destroyModel(model);

    // While another holder keeps the replacement lock, the temporary of the new pair belongs to
    // that replacement and is kept. Once the lock is released at the end of the block, the next
    // start deletes it.
    const std::filesystem::path newPairTemporary =
        vaultDir() / ".wallet-key.new.bin.tmp-0123456789ab";
    {
        const files::TryFileLock replacing(vaultDir() / VaultStore::kReplacementLock);
        ASSERT_TRUE(replacing.locked());
        vaulttest::writeBytes(newPairTemporary, {'x'});
        destroyModel(makeModel());
        EXPECT_TRUE(files::exists(newPairTemporary)) << "a replacement under way";
    }
    destroyModel(makeModel());
    EXPECT_FALSE(files::exists(newPairTemporary));
}
