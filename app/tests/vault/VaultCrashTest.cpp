// A process that dies in the middle of replacing the vault: a child process is killed (SIGKILL, as
// a power cut or a kill would end it) at each file step of a restore, of a migration, of the
// rollback after a reported failure and of the recovery itself; then a fresh vault value in the
// test's own process, as after a restart, must unlock without anyone doing anything.
//
// What a killed process wrote stays in the page cache, so flushing it to the disk, which every
// file step does, changes nothing these tests can see; on a busy disk those flushes took most of
// their time. Their folders are in memory (/dev/shm, where the system has it), and the device
// password is derived at the least scrypt cost, which nothing here is about: every step is still
// killed and every outcome still checked.

#include "support/ChildProcesses.h"
#include "support/VaultFixtures.h"

#include "vault/PlatformError.h"
#include "vault/VaultFiles.h"

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace vaulttest;
using orvanta::VaultStore;
using orvanta::files::Op;
using orvanta::files::Phase;

constexpr const char *kRecorded = "write after replacement.journal";
constexpr const char *kReason = "finish restoring your wallet";
constexpr const char *kSecretC = "c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee01";

std::string toString(const orvanta::SecureString &s)
{
    return std::string(s.data(), s.size());
}

// What a child process did before it died.
struct Crash {
    bool killed = false;            // false: the operation came to its end first
    int exitCode = -1;              // when not killed: 0, or 3 when the operation raised
    std::vector<std::string> steps; // every file step begun or finished, the fatal one last
};

// Runs `operation` in a child process that is killed at file step `killAt` (counting every before
// and after of every write, move, replace and delete from 0; a negative number never kills). At
// step `failAt` the step reports a failure instead, as a full disk would.
Crash crashAt(int killAt, const std::function<void()> &operation, int failAt = -1)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    const pid_t pid = orvanta::test::forkEndingWithThisProcess();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(pipeFds[0]);
        int count = 0;
        orvanta::files::setFaultHook([&](Op op, Phase phase, const fs::path &path) {
            const std::string line = describeStep(op, phase, path) + "\n";
            if (::write(pipeFds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                ::_exit(4);
            const int step = count++;
            if (step == killAt)
                ::raise(SIGKILL);
            if (step == failAt)
                throw orvanta::PlatformError(orvanta::kPosixErrorDomain, EIO, "injected failure");
        });
        int code = 0;
        try {
            operation();
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    Crash crash;
    crash.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    crash.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        crash.steps.push_back(output.substr(start, end - start));
    return crash;
}

// The file steps of an operation that runs to its end.
std::vector<std::string> stepsOf(const std::function<void()> &operation)
{
    const Crash run = crashAt(-1, operation);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.exitCode, 0);
    return run.steps;
}

std::size_t count(const std::vector<std::string> &steps, const std::string &step)
{
    return static_cast<std::size_t>(std::count(steps.begin(), steps.end(), step));
}

// The folder holds a complete vault, `copies` set-aside copies and nothing of a replacement.
void expectSettled(const fs::path &dir, std::size_t copies, const std::string &where)
{
    const auto all = names(dir);
    for (const char *name : {"wallet-key.bin", "enclave-wrap.bin", "vault-v2"})
        EXPECT_EQ(std::count(all.begin(), all.end(), name), 1) << name << ", " << where;
    EXPECT_EQ(all.size(), 3 + copies) << ::testing::PrintToString(all) << ", " << where;
}

// The key that the copies a set-aside made (the names in `after` but neither in `before` nor in
// `others`) unlock to.
std::string keyOfNewCopies(const VaultStore &store, const std::vector<std::string> &before,
                           const std::vector<std::string> &after,
                           const std::vector<std::string> &others)
{
    fs::path walletKey, enclaveWrap;
    for (const std::string &name : after) {
        if (std::find(before.begin(), before.end(), name) != before.end() ||
            std::find(others.begin(), others.end(), name) != others.end())
            continue;
        if (name.starts_with("wallet-key.") && name != "wallet-key.bin")
            walletKey = store.dir / name;
        if (name.starts_with("enclave-wrap.") && name != "enclave-wrap.bin")
            enclaveWrap = store.dir / name;
    }
    orvanta::AuthContext context("test");
    const auto secret = store.unwrap(walletKey, enclaveWrap, context);
    return toString(orvanta::hexString(secret));
}

// A folder in memory, or the system's temporary folder without one.
fs::path memoryFolder()
{
    const fs::path shm = "/dev/shm";
    std::error_code error;
    if (fs::is_directory(shm, error) && ::access(shm.c_str(), W_OK | X_OK) == 0)
        return shm;
    return fs::temp_directory_path();
}

class VaultCrashTest : public VaultFixture {
protected:
    VaultCrashTest() : VaultFixture(memoryFolder(), orvanta::ScryptCost{1, 1, 1}) {}
};

// A restore killed at each step. Until the record of the replacement is on disk the old vault is
// untouched and stays; from then on the verified new vault is what the next use completes. The
// next use is an unlock in one run and another restore in the other: that restore sets the
// completed vault aside instead of deleting any of it.
TEST_F(VaultCrashTest, RestoreKilledAtEachStep)
{
    const VaultStore counted(tmp.path() / "count");
    counted.save(kSecretA);
    const auto steps = stepsOf([&] { counted.restore(kSecretB, kReason); });
    ASSERT_EQ(count(steps, kRecorded), 1u) << ::testing::PrintToString(steps);

    for (int nextIsRestore = 0; nextIsRestore < 2; ++nextIsRestore) {
        for (int k = 0; k < static_cast<int>(steps.size()); ++k) {
            const VaultStore store(tmp.path() / ("restore-" + std::to_string(nextIsRestore) + "-" +
                                                 std::to_string(k)));
            store.save(kSecretA);
            auto before = snapshot(store.dir);
            const Crash crash = crashAt(k, [&] { store.restore(kSecretB, kReason); });
            ASSERT_TRUE(crash.killed) << k;
            const std::string where = "killed at " + crash.steps.back();
            const bool recorded = count(crash.steps, kRecorded) == 1;
            const char *expected = recorded ? kSecretB : kSecretA;

            const VaultStore next(store.dir);
            if (nextIsRestore) {
                // The copies that the killed restore had planned are not the ones to look at.
                std::vector<std::string> planned;
                const fs::path recordFile = store.file(VaultStore::kReplacementRecord);
                if (fs::exists(recordFile)) {
                    const auto record = VaultStore::ReplacementRecord::parse(readBytes(recordFile));
                    ASSERT_TRUE(record.has_value()) << where;
                    for (const auto &entry : record->entries)
                        planned.push_back(entry.copy);
                }
                const auto namesBefore = names(store.dir);
                next.restore(kSecretC, kReason);
                EXPECT_EQ(toString(next.load("test")), kSecretC) << where;
                const auto namesAfter = names(store.dir);
                EXPECT_EQ(keyOfNewCopies(next, namesBefore, namesAfter, planned), expected)
                    << where;
                expectSettled(store.dir, recorded ? 6 : 3, where);
                continue;
            }
            EXPECT_EQ(toString(next.load("test")), expected) << where;
            if (recorded) {
                expectSettled(store.dir, 3, where);
                EXPECT_EQ(
                    matching(store.dir,
                             R"((wallet-key|enclave-wrap|vault-v2)\.unusable-\d{8}T\d{6}Z\.bin)")
                        .size(),
                    3u)
                    << where;
            } else {
                // The old vault as it was; a new pair written before the crash may stay until
                // the next replacement clears it.
                auto after = snapshot(store.dir);
                after.erase("wallet-key.new.bin");
                after.erase("enclave-wrap.new.bin");
                EXPECT_EQ(after, before) << where;
            }
            // Settled: the next unlock changes nothing.
            const auto settled = snapshot(store.dir);
            EXPECT_EQ(toString(VaultStore(store.dir).load("test")), expected) << where;
            EXPECT_EQ(snapshot(store.dir), settled) << where;
        }
    }
}

// A migration killed at each step: the unlock that follows gives the key, and leaves a current
// vault that the unlock after it does not migrate again.
TEST_F(VaultCrashTest, MigrationKilledAtEachStep)
{
    auto olderVault = [](const VaultStore &store) {
        store.save(kSecretA);
        fs::remove(store.file(VaultStore::kMarker));
    };
    const VaultStore counted(tmp.path() / "count");
    olderVault(counted);
    const auto steps = stepsOf([&] { counted.load("test"); });
    ASSERT_EQ(count(steps, kRecorded), 1u) << ::testing::PrintToString(steps);

    for (int k = 0; k < static_cast<int>(steps.size()); ++k) {
        const VaultStore store(tmp.path() / ("migrate-" + std::to_string(k)));
        olderVault(store);
        const Crash crash = crashAt(k, [&] { store.load("test"); });
        ASSERT_TRUE(crash.killed) << k;
        const std::string where = "killed at " + crash.steps.back();

        EXPECT_EQ(toString(VaultStore(store.dir).load("test")), kSecretA) << where;
        auto settled = snapshot(store.dir);
        settled.erase("wallet-key.new.bin");
        settled.erase("enclave-wrap.new.bin");
        expectSettled(store.dir, 2, where);
        EXPECT_EQ(matching(store.dir,
                           R"((wallet-key|enclave-wrap)\.pre-0\.2\.4-\d{8}T\d{6}Z(-\d+)?\.bin)")
                      .size(),
                  2u)
            << where;
        EXPECT_EQ(toString(VaultStore(store.dir).load("test")), kSecretA) << where;
        EXPECT_EQ(names(store.dir).size(), 5u) << where;
    }
}

// A restore whose marker write reports a failure rolls back, and is killed at each step of that
// rollback. Once the rollback is recorded the old vault is what the next use completes; killed
// before that, the new vault (complete at that point) is.
TEST_F(VaultCrashTest, RollbackKilledAtEachStep)
{
    const VaultStore counted(tmp.path() / "count");
    counted.save(kSecretA);
    const auto steps = stepsOf([&] { counted.restore(kSecretB, kReason); });
    const auto markerWrite =
        std::find(steps.begin(), steps.end(), "write before vault-v2") - steps.begin();
    ASSERT_LT(markerWrite, static_cast<long>(steps.size()));

    // The steps of the rollback, from a run that fails at the marker and is not killed.
    const VaultStore failed(tmp.path() / "failed");
    failed.save(kSecretA);
    const Crash reported = crashAt(
        -1, [&] { failed.restore(kSecretB, kReason); }, static_cast<int>(markerWrite));
    EXPECT_EQ(reported.exitCode, 3);
    EXPECT_EQ(toString(VaultStore(failed.dir).load("test")), kSecretA);

    for (int k = static_cast<int>(markerWrite) + 1; k < static_cast<int>(reported.steps.size());
         ++k) {
        const VaultStore store(tmp.path() / ("rollback-" + std::to_string(k)));
        store.save(kSecretA);
        const Crash crash = crashAt(
            k, [&] { store.restore(kSecretB, kReason); }, static_cast<int>(markerWrite));
        ASSERT_TRUE(crash.killed) << k;
        const std::string where = "killed at " + crash.steps.back();
        const bool rollbackRecorded = count(crash.steps, kRecorded) == 2;

        EXPECT_EQ(toString(VaultStore(store.dir).load("test")),
                  rollbackRecorded ? kSecretA : kSecretB)
            << where;
        expectSettled(store.dir, rollbackRecorded ? 0 : 3, where);
    }
}

// The recovery itself killed at each of its steps, from each state a killed restore can leave
// with its record on disk: the unlock after that still completes the new vault.
TEST_F(VaultCrashTest, RecoveryKilledAtEachStep)
{
    const VaultStore counted(tmp.path() / "count");
    counted.save(kSecretA);
    const auto steps = stepsOf([&] { counted.restore(kSecretB, kReason); });
    const auto recorded = std::find(steps.begin(), steps.end(), kRecorded) - steps.begin();
    ASSERT_LT(recorded, static_cast<long>(steps.size()));

    for (int k = static_cast<int>(recorded); k < static_cast<int>(steps.size()); ++k) {
        const VaultStore crashed(tmp.path() / ("crashed-" + std::to_string(k)));
        crashed.save(kSecretA);
        ASSERT_TRUE(crashAt(k, [&] { crashed.restore(kSecretB, kReason); }).killed);

        // The recovery's steps from this state, on a copy of it.
        auto copyOf = [&](const std::string &name) {
            const VaultStore copy(tmp.path() / name);
            fs::copy(crashed.dir, copy.dir);
            return copy;
        };
        const VaultStore probe = copyOf("probe-" + std::to_string(k));
        const auto recovery = stepsOf([&] { probe.load("test"); });

        for (int j = 0; j < static_cast<int>(recovery.size()); ++j) {
            const VaultStore store =
                copyOf("recover-" + std::to_string(k) + "-" + std::to_string(j));
            const Crash crash = crashAt(j, [&] { store.load("test"); });
            ASSERT_TRUE(crash.killed);
            const std::string where = "restore killed at " + steps[static_cast<std::size_t>(k)] +
                                      ", recovery killed at " + crash.steps.back();
            EXPECT_EQ(toString(VaultStore(store.dir).load("test")), kSecretB) << where;
            expectSettled(store.dir, 3, where);
        }
    }
}

} // namespace
