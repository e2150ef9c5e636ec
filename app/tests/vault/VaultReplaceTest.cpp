// Replacing a vault: restore from a backup key, migration of a vault without the marker, and what
// the folder holds after a failure at each file step.

#include "support/VaultFixtures.h"

#include "vault/PlatformError.h"
#include "vault/VaultFiles.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace vaulttest;
using orvanta::VaultError;
using orvanta::VaultFailure;
using orvanta::VaultStore;
using orvanta::files::Op;
using orvanta::files::Phase;

std::string toString(const orvanta::SecureString &s)
{
    return std::string(s.data(), s.size());
}

orvanta::VaultTime noon()
{
    using namespace std::chrono;
    return sys_days(year(2025) / 1 / 1) + hours(12);
}

// Makes the file operation with the given number fail (counting from 0, before and after each
// operation separately) and logs every operation.
class FaultInjector {
public:
    explicit FaultInjector(int failAt = -1) : failAt_(failAt)
    {
        orvanta::files::setFaultHook([this](Op op, Phase phase, const fs::path &path) {
            const int index = calls_++;
            log_.push_back(describeStep(op, phase, path));
            if (index == failAt_)
                throw orvanta::PlatformError(orvanta::kPosixErrorDomain, EIO, "injected failure");
        });
    }
    ~FaultInjector() { orvanta::files::setFaultHook(nullptr); }

    int calls() const { return calls_; }
    const std::vector<std::string> &log() const { return log_; }

private:
    int failAt_;
    int calls_ = 0;
    std::vector<std::string> log_;
};

using VaultReplaceTest = VaultFixture;

TEST_F(VaultReplaceTest, RestoreOverACompleteVault)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    const auto before = snapshot(vaultDir());
    presence->forget();

    store.restore(kSecretB, "finish restoring your wallet");
    // The user was asked once, to verify the new files, with the restore's reason.
    auto asked = presence->asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].reason, "finish restoring your wallet");

    const auto copies =
        matching(vaultDir(), R"((wallet-key|enclave-wrap|vault-v2)\.unusable-(\d{8}T\d{6}Z)\.bin)");
    ASSERT_EQ(copies.size(), 3u);
    // One stamp for all three.
    const std::string stamp = copies[0].substr(copies[0].find('-', 12) + 1, 16);
    for (const std::string &copy : copies)
        EXPECT_NE(copy.find(stamp), std::string::npos) << copy;
    EXPECT_EQ(readBytes(vaultDir() / ("wallet-key.unusable-" + stamp + ".bin")),
              before.at("wallet-key.bin"));
    EXPECT_EQ(readBytes(vaultDir() / ("enclave-wrap.unusable-" + stamp + ".bin")),
              before.at("enclave-wrap.bin"));
    EXPECT_EQ(readBytes(vaultDir() / ("vault-v2.unusable-" + stamp + ".bin")),
              before.at("vault-v2"));
    for (const char *name : {"wallet-key.bin", "enclave-wrap.bin", "vault-v2"})
        EXPECT_EQ(modeOf(at(name)), 0600u) << name;
    EXPECT_EQ(names(vaultDir()).size(), 6u);

    EXPECT_EQ(toString(store.load("test")), kSecretB);
}

TEST_F(VaultReplaceTest, RestoreIntoAnEmptyFolder)
{
    const VaultStore store = vault();
    store.restore(kSecretA, "finish restoring your wallet");
    EXPECT_EQ(names(vaultDir()),
              (std::vector<std::string>{"enclave-wrap.bin", "vault-v2", "wallet-key.bin"}));
    EXPECT_EQ(toString(store.load("test")), kSecretA);
}

TEST_F(VaultReplaceTest, RestoreCancelledOrWrongPasswordLeavesTheOldVault)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    const auto before = snapshot(vaultDir());

    const std::pair<ScriptedPresence::Answer, VaultFailure::Kind> cases[] = {
        {ScriptedPresence::cancel(), VaultFailure::cancelled},
        {ScriptedPresence::approve("wrong horse"), VaultFailure::authFailed},
    };
    for (const auto &[answer, kind] : cases) {
        presence->then({answer.outcome, answer.password});
        try {
            store.restore(kSecretB, "finish restoring your wallet");
            FAIL() << "restored";
        } catch (const VaultFailure &f) {
            EXPECT_EQ(f.kind(), kind);
        }
        EXPECT_EQ(snapshot(vaultDir()), before);
    }
    EXPECT_EQ(toString(store.load("test")), kSecretA);
}

TEST_F(VaultReplaceTest, RestoreRefusesABadKeyBeforeTouchingAnything)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    const auto before = snapshot(vaultDir());
    presence->forget();
    for (const char *hex : {"", "abc", "zz"}) {
        try {
            store.restore(hex, "finish restoring your wallet");
            FAIL() << "restored";
        } catch (const VaultError &e) {
            EXPECT_EQ(e.message(), "invalid key");
        }
    }
    EXPECT_EQ(snapshot(vaultDir()), before);
    EXPECT_TRUE(presence->asked().empty());
}

TEST_F(VaultReplaceTest, EngineRefusesUnwrittenOrDifferentFiles)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    const auto before = snapshot(vaultDir());
    const auto secretA = *orvanta::dataFromHex(kSecretA);
    const auto secretB = *orvanta::dataFromHex(kSecretB);
    orvanta::AuthContext context("finish restoring your wallet");

    auto failureOf = [&](const std::function<void()> &writer,
                         const std::function<bool()> &check) -> std::string {
        try {
            store.replaceVault("unusable", writer, check, noon());
            return "replaced";
        } catch (const VaultError &e) {
            return e.message();
        }
    };
    // The new pair holds another secret than the one it is checked against.
    EXPECT_EQ(failureOf([&] { store.writeNewFiles(secretB); },
                        [&] { return store.verifyNewFiles(context, secretA); }),
              "the new vault didn't give back the same wallet");
    EXPECT_EQ(snapshot(vaultDir()), before);
    // A writer that leaves one of the pair out.
    EXPECT_EQ(failureOf(
                  [&] {
                      store.writeNewFiles(secretA);
                      fs::remove(at("enclave-wrap.new.bin"));
                  },
                  [] { return true; }),
              "the new vault files weren't written");
    EXPECT_EQ(snapshot(vaultDir()), before);

    // Leftovers of an earlier attempt are cleared before writing.
    writeBytes(at("wallet-key.new.bin"), {9, 9});
    writeBytes(at("enclave-wrap.new.bin"), {9, 9});
    EXPECT_EQ(failureOf([] {}, [] { return true; }), "the new vault files weren't written");
    EXPECT_EQ(snapshot(vaultDir()), before);
}

// A set-aside that fails part-way puts back what it had already moved, so the old vault stays
// whole, and clears the verified new pair.
TEST_F(VaultReplaceTest, PartialSetAsideIsPutBack)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    const auto before = snapshot(vaultDir());
    const auto secretB = *orvanta::dataFromHex(kSecretB);
    orvanta::AuthContext context("finish restoring your wallet");

    orvanta::files::setFaultHook([&](Op op, Phase phase, const fs::path &path) {
        if (op == Op::move && phase == Phase::before && path == at("enclave-wrap.bin"))
            throw orvanta::PlatformError(orvanta::kPosixErrorDomain, EIO, "injected failure");
    });
    try {
        store.replaceVault(
            "unusable", [&] { store.writeNewFiles(secretB); },
            [&] { return store.verifyNewFiles(context, secretB); }, noon());
        ADD_FAILURE() << "replaced";
    } catch (const orvanta::PlatformError &e) {
        EXPECT_EQ(e.code(), EIO);
    }
    orvanta::files::setFaultHook(nullptr);
    EXPECT_EQ(snapshot(vaultDir()), before);
    EXPECT_EQ(toString(store.load("test")), kSecretA);
}

// Two replacements within one second: the second sets the first one's vault aside under names of
// its own, and both succeed.
TEST_F(VaultReplaceTest, TwoReplacementsWithinOneSecond)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    const auto secretB = *orvanta::dataFromHex(kSecretB);
    const auto secretA = *orvanta::dataFromHex(kSecretA);
    orvanta::AuthContext context("finish restoring your wallet");
    for (const auto *secret : {&secretB, &secretA}) {
        store.replaceVault(
            "unusable", [&] { store.writeNewFiles(*secret); },
            [&] { return store.verifyNewFiles(context, *secret); }, noon());
    }
    EXPECT_EQ(matching(vaultDir(),
                       R"((wallet-key|enclave-wrap|vault-v2)\.unusable-20250101T120000Z\.bin)")
                  .size(),
              3u);
    EXPECT_EQ(matching(vaultDir(),
                       R"((wallet-key|enclave-wrap|vault-v2)\.unusable-20250101T120000Z-2\.bin)")
                  .size(),
              3u);
    EXPECT_EQ(names(vaultDir()).size(), 9u);
    EXPECT_EQ(toString(store.load("test")), kSecretA);

    // The same through restore, at the real time: three in a row, within a second or two.
    for (const char *hex : {kSecretB, kSecretA, kSecretB})
        store.restore(hex, "finish restoring your wallet");
    EXPECT_EQ(names(vaultDir()).size(), 18u);
    EXPECT_EQ(toString(store.load("test")), kSecretB);
}

// Restore with a failure injected at each file operation, before or after it took effect: the
// restore raises, and the folder holds the old vault, which unlocks to the old key.
TEST_F(VaultReplaceTest, RestoreWithAFailureAtEachFileStep)
{
    int steps = 0;
    {
        // A run without failures, to count the operations.
        const VaultStore store(tmp.path() / "count");
        store.save(kSecretA);
        FaultInjector counter;
        store.restore(kSecretB, "finish restoring your wallet");
        steps = counter.calls();
        // Two new files, the record, three set-aside moves, two moves into place, the marker,
        // the record deleted.
        EXPECT_EQ(steps, 20) << ::testing::PrintToString(counter.log());
    }

    for (int k = 0; k < steps; ++k) {
        const VaultStore store(tmp.path() / ("restore-" + std::to_string(k)));
        store.save(kSecretA);
        const auto before = snapshot(store.dir);
        std::vector<std::string> log;
        {
            FaultInjector injector(k);
            EXPECT_ANY_THROW(store.restore(kSecretB, "finish restoring your wallet"))
                << "step " << k;
            log = injector.log();
        }
        const std::string where = "failure at " + log.at(static_cast<std::size_t>(k));
        auto after = snapshot(store.dir);
        // A ".new" file that was not moved into place may stay; no set-aside copy does.
        after.erase("wallet-key.new.bin");
        after.erase("enclave-wrap.new.bin");
        EXPECT_EQ(after, before) << where;
        EXPECT_EQ(toString(store.load("test")), kSecretA) << where;
    }
}

// Migration with a failure injected at each file operation: the unlock still gives the key, the
// old files stay exactly as they were, and the next unlock migrates.
TEST_F(VaultReplaceTest, MigrationWithAFailureAtEachFileStep)
{
    auto olderVault = [&](const VaultStore &store) {
        store.save(kSecretA);
        fs::remove(store.file(VaultStore::kMarker));
    };
    int steps = 0;
    {
        const VaultStore store(tmp.path() / "count");
        olderVault(store);
        FaultInjector counter;
        EXPECT_EQ(toString(store.load("test")), kSecretA);
        steps = counter.calls();
        // Two new files, the record, two set-aside moves, two moves into place, the marker, the
        // record deleted.
        EXPECT_EQ(steps, 18) << ::testing::PrintToString(counter.log());
    }

    for (int k = 0; k < steps; ++k) {
        const VaultStore store(tmp.path() / ("migrate-" + std::to_string(k)));
        olderVault(store);
        const auto before = snapshot(store.dir);
        std::vector<std::string> log;
        {
            FaultInjector injector(k);
            EXPECT_EQ(toString(store.load("test")), kSecretA) << "step " << k;
            log = injector.log();
        }
        const std::string where = "failure at " + log.at(static_cast<std::size_t>(k));
        auto after = snapshot(store.dir);
        after.erase("wallet-key.new.bin");
        after.erase("enclave-wrap.new.bin");
        EXPECT_EQ(after, before) << where;

        // The next unlock migrates.
        EXPECT_EQ(toString(store.load("test")), kSecretA) << where;
        EXPECT_TRUE(fs::exists(store.file(VaultStore::kMarker))) << where;
        EXPECT_EQ(toString(store.load("test")), kSecretA) << where;
    }
}

// The record of a replacement names files that recovery moves and deletes: only what the vault
// writes is read as one, and anything else leaves every file where it is.
TEST_F(VaultReplaceTest, ReplacementRecordReadsOnlyWhatItWrites)
{
    using Record = VaultStore::ReplacementRecord;
    auto bytes = [](const std::string &text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    const std::string header = "orvanta-vault-replacement 1\n";

    Record written;
    written.rollingBack = true;
    written.entries = {{VaultStore::kWalletKey, "wallet-key.unusable-20250101T120000Z-2.bin"},
                       {VaultStore::kMarker, "vault-v2.pre-0.2.4-20250101T120000Z.bin"}};
    const auto serialized = written.serialize();
    EXPECT_EQ(std::string(serialized.begin(), serialized.end()),
              header + "back\nwallet-key.bin wallet-key.unusable-20250101T120000Z-2.bin\n"
                       "vault-v2 vault-v2.pre-0.2.4-20250101T120000Z.bin\n");
    const auto read = Record::parse(serialized);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->rollingBack);
    ASSERT_EQ(read->entries.size(), 2u);
    EXPECT_STREQ(read->entries[1].name, "vault-v2");
    EXPECT_EQ(read->entries[1].copy, "vault-v2.pre-0.2.4-20250101T120000Z.bin");
    EXPECT_TRUE(Record::parse(bytes(header + "forward\n")).has_value());

    const std::string refused[] = {
        "",
        header,
        "orvanta-vault-replacement 2\nforward\n",
        header + "sideways\n",
        header + "forward",
        header + "forward\n\n",
        header + "forward\nwallet-key.bin wallet-key.x.bin",
        header + "forward\nwallet-key.bin ../wallet-key.x.bin\n",
        header + "forward\nwallet-key.bin wallet-key.x/../../y.bin\n",
        header + "forward\nwallet-key.bin wallet-key.new.bin\n",
        header + "forward\nwallet-key.bin wallet-key.bin\n",
        header + "forward\nwallet-key.bin wallet-key..bin\n",
        header + "forward\nwallet-key.bin enclave-wrap.x.bin\n",
        header + "forward\nwallet-key.bin wallet-key.x.txt\n",
        header + "forward\nwallet-key.bin  wallet-key.x.bin\n",
        header + "forward\nnotes.txt notes.x.txt\n",
        header + "forward\nvault-v2 vault-v2.x.bin\nwallet-key.bin wallet-key.x.bin\n",
        header + "forward\nwallet-key.bin wallet-key.x.bin\nwallet-key.bin wallet-key.y.bin\n",
        header + "forward\nwallet-key.bin wallet-key." + std::string(300, 'x') + ".bin\n",
    };
    for (const std::string &text : refused)
        EXPECT_FALSE(Record::parse(bytes(text)).has_value()) << text;

    // Such a record in the folder moves nothing: the vault unlocks as it is.
    const VaultStore store = vault();
    store.save(kSecretA);
    writeBytes(at("wallet-key.elsewhere.bin"), {1, 2, 3});
    writeBytes(at("replacement.journal"),
               bytes(header + "forward\nwallet-key.bin wallet-key.new.bin\n"));
    const auto before = snapshot(vaultDir());
    EXPECT_EQ(toString(store.load("test")), kSecretA);
    EXPECT_EQ(snapshot(vaultDir()), before);
}

TEST_F(VaultReplaceTest, MigrationMovesAnOlderVaultToANewKey)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    fs::remove(at("vault-v2"));
    const auto before = snapshot(vaultDir());
    presence->forget();

    EXPECT_EQ(toString(store.load("sign the payment")), kSecretA);
    // The check of the new files used the unlock's approval: one question in all.
    EXPECT_EQ(presence->confirmations(), 1u);

    const auto copies =
        matching(vaultDir(), R"((wallet-key|enclave-wrap)\.pre-0\.2\.4-\d{8}T\d{6}Z\.bin)");
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(readBytes(vaultDir() / copies[0]), before.at("enclave-wrap.bin"));
    EXPECT_EQ(readBytes(vaultDir() / copies[1]), before.at("wallet-key.bin"));
    EXPECT_NE(readBytes(at("enclave-wrap.bin")), before.at("enclave-wrap.bin"));
    EXPECT_TRUE(fs::exists(at("vault-v2")));
    EXPECT_EQ(names(vaultDir()).size(), 5u);

    // Now a current vault: no further migration.
    EXPECT_EQ(toString(store.load("test")), kSecretA);
    EXPECT_EQ(names(vaultDir()).size(), 5u);
}

} // namespace

namespace {

// Stands for the people at two windows: every request waits at the prompt until the test lets
// it through, with the right password; the test can wait until a given number are waiting, or
// until something else has happened.
class HeldPresence final : public orvanta::UserPresence {
public:
    Answer ask(Request, const std::string &) override
    {
        std::unique_lock lock(mutex_);
        const int mine = asked_++;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_ > mine; });
        return {Outcome::approved, orvanta::securePassword(kPassword)};
    }
    // Waits until `count` requests have come, or `done` holds (checked whenever anything changed).
    void waitForAsked(
        int count, const std::function<bool()> &done = [] { return false; })
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return asked_ >= count || done(); });
    }
    void release(int count)
    {
        std::lock_guard lock(mutex_);
        released_ = count;
        changed_.notify_all();
    }
    // Tells the waiters that something else happened.
    void poke()
    {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int asked_ = 0;
    int released_ = 0;
};

} // namespace

// Two restores at once on one folder (two windows over one vault): the second, started while the
// first waits for the user, never touches the first one's new files. It is refused at once, the
// first moves in exactly the pair it wrote and checked, and the vault holds what it reported.
TEST_F(VaultReplaceTest, TwoRestoresAtOnceNeverSwapInTheOthersFiles)
{
    vault().save(kSecretA);
    auto held = std::make_shared<HeldPresence>();
    auto heldElement =
        std::make_shared<orvanta::SoftwareSecureElement>(deviceDir(), held, kTestCost);
    const VaultStore first(vaultDir(), heldElement);
    const VaultStore second(vaultDir(), heldElement);
    const std::string secretC(64, 'c');

    const auto restoreOn = [](const VaultStore &store, std::string hex, std::string &outcome,
                              std::atomic<bool> &done, HeldPresence &presence) {
        return std::thread([&store, hex, &outcome, &done, &presence] {
            try {
                store.restore(hex, "finish restoring your wallet");
                outcome = "restored";
            } catch (const std::exception &e) {
                outcome = e.what();
            }
            done = true;
            presence.poke();
        });
    };
    std::string firstOutcome, secondOutcome;
    std::atomic<bool> firstDone = false, secondDone = false;
    std::thread a = restoreOn(first, kSecretB, firstOutcome, firstDone, *held);
    held->waitForAsked(1);
    // The first waits in its prompt; the second goes as far as it goes.
    std::thread b = restoreOn(second, secretC, secondOutcome, secondDone, *held);
    held->waitForAsked(2, [&] { return secondDone.load(); });
    // The first is answered first, then the second, if it is asking.
    held->release(1);
    a.join();
    held->release(2);
    b.join();

    EXPECT_EQ(firstOutcome, "restored");
    EXPECT_EQ(secondOutcome, orvanta::kReplacementBusyMessage);
    held->release(100);
    EXPECT_EQ(toString(first.load("test")), kSecretB) << "the vault holds what the first reported";
    EXPECT_TRUE(matching(vaultDir(), R"(.*\.new\.bin)").empty());

    // Once the first has ended, the next restore goes ahead.
    second.restore(secretC, "finish restoring your wallet");
    EXPECT_EQ(toString(second.load("test")), secretC);
}

// New files that changed after they were checked (a writer that takes no turns) are not moved in.
TEST_F(VaultReplaceTest, NewFilesChangedAfterTheCheckAreNotMovedIn)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    const auto secretB = *orvanta::dataFromHex(kSecretB);
    orvanta::AuthContext context("finish restoring your wallet");
    std::vector<std::uint8_t> foreign;
    try {
        store.replaceVault(
            "unusable", [&] { store.writeNewFiles(secretB); },
            [&] {
                const bool same = store.verifyNewFiles(context, secretB);
                // Another program's pair takes the names once this one is checked.
                foreign = readBytes(at("wallet-key.new.bin"));
                foreign.back() ^= 1;
                writeBytes(at("wallet-key.new.bin"), foreign);
                return same;
            },
            noon());
        ADD_FAILURE() << "replaced";
    } catch (const VaultError &e) {
        EXPECT_EQ(e.message(), orvanta::kNewFilesChangedMessage);
    }
    EXPECT_EQ(toString(store.load("test")), kSecretA);
    EXPECT_EQ(readBytes(at("wallet-key.new.bin")), foreign) << "not this replacement's to delete";
}
