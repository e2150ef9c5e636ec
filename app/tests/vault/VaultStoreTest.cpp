// The vault's files, the wrapping scheme, saving, unlocking, setting aside and removing, on real
// files in a temporary folder with the real cryptography and the software secure element.

#include "support/VaultFixtures.h"

#include "vault/PlatformError.h"
#include "vault/VaultFiles.h"

#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <clocale>
#include <latch>
#include <locale>
#include <regex>

namespace {

using namespace vaulttest;
using orvanta::VaultError;
using orvanta::VaultFailure;
using orvanta::VaultStore;

std::string toString(const orvanta::SecureString &s)
{
    return std::string(s.data(), s.size());
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

orvanta::VaultTime utc(int y, unsigned m, unsigned d, int hh, int mm, int ss)
{
    using namespace std::chrono;
    return sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss);
}

using VaultStoreTest = VaultFixture;

TEST_F(VaultStoreTest, SaveAndLoadRoundTrip)
{
    const VaultStore store = vault();
    std::string upper = kSecretA;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    store.save(upper);

    // Files, sizes and modes.
    EXPECT_EQ(fs::file_size(at("wallet-key.bin")), 125u);
    EXPECT_EQ(fs::file_size(at("vault-v2")), 13u);
    const auto marker = readBytes(at("vault-v2"));
    EXPECT_EQ(std::string(marker.begin(), marker.end()), "userPresence\n");
    EXPECT_GT(fs::file_size(at("enclave-wrap.bin")), 0u);
    for (const char *name : {"wallet-key.bin", "enclave-wrap.bin", "vault-v2"})
        EXPECT_EQ(modeOf(at(name)), 0600u) << name;
    EXPECT_EQ(modeOf(vaultDir()), 0700u);
    EXPECT_EQ(names(vaultDir()),
              (std::vector<std::string>{"enclave-wrap.bin", "vault-v2", "wallet-key.bin"}));

    // The device key store: its own folder, private, and the password was chosen once.
    EXPECT_EQ(modeOf(deviceDir()), 0700u);
    EXPECT_EQ(modeOf(deviceDir() / "device-key.bin"), 0600u);
    auto asked = presence->asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request, UserPresence::Request::choosePassword);

    // The unlock asks once, with the caller's reason, and gives lower-case hexadecimal.
    presence->forget();
    EXPECT_EQ(toString(store.load("sign the payment")), kSecretA);
    asked = presence->asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request, UserPresence::Request::confirm);
    EXPECT_EQ(asked[0].reason, "sign the payment");

    // The secret is nowhere in clear, in the vault or in the device key store.
    const auto secret = *orvanta::dataFromHex(kSecretA);
    for (const fs::path &dir : {vaultDir(), deviceDir()})
        for (const auto &[name, content] : snapshot(dir))
            EXPECT_EQ(std::search(content.begin(), content.end(), secret.begin(), secret.end()),
                      content.end())
                << name;

    // A second unlock reads the files and asks again.
    EXPECT_EQ(toString(store.load("show the key")), kSecretA);
    EXPECT_EQ(presence->confirmations(), 2u);
}

TEST_F(VaultStoreTest, TwoWrapsOfOneSecretDiffer)
{
    auto key = element->createKey(*element->makeAccessControl(orvanta::kAccessUserPresence));
    const auto secret = *orvanta::dataFromHex(kSecretA);
    const auto first = VaultStore::wrap(secret, key->publicKey());
    const auto second = VaultStore::wrap(secret, key->publicKey());
    ASSERT_EQ(first.size(), 125u);
    ASSERT_EQ(second.size(), 125u);
    EXPECT_EQ(first[0], 0x04);
    // A fresh ephemeral key and a fresh nonce each time.
    EXPECT_FALSE(std::equal(first.begin(), first.begin() + 65, second.begin()));
    EXPECT_FALSE(std::equal(first.begin() + 65, first.begin() + 77, second.begin() + 65));

    // Both open to the same secret.
    fs::create_directories(vaultDir());
    writeBytes(at("enclave-wrap.bin"), key->dataRepresentation());
    for (const auto &wrapped : {first, second}) {
        writeBytes(at("wallet-key.bin"), wrapped);
        orvanta::AuthContext context("test");
        const auto opened = vault().unwrap(at("wallet-key.bin"), at("enclave-wrap.bin"), context);
        EXPECT_TRUE(std::equal(opened.begin(), opened.end(), secret.begin(), secret.end()));
    }
}

// Each failure kind from its real cause.
TEST_F(VaultStoreTest, UnlockFailuresFromRealCauses)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    const auto wallet = readBytes(at("wallet-key.bin"));
    const auto blob = readBytes(at("enclave-wrap.bin"));
    auto restoreFiles = [&] {
        writeBytes(at("wallet-key.bin"), wallet);
        writeBytes(at("enclave-wrap.bin"), blob);
    };

    // The user dismisses the prompt, or it cannot be shown.
    presence->then(ScriptedPresence::cancel());
    EXPECT_EQ(loadFailure(store), VaultFailure::cancelled);
    presence->then(ScriptedPresence::fail());
    EXPECT_EQ(loadFailure(store), VaultFailure::cancelled);

    // A wrong password.
    presence->then(ScriptedPresence::approve("wrong horse"));
    EXPECT_EQ(loadFailure(store), VaultFailure::authFailed);
    presence->then(ScriptedPresence::approve(""));
    EXPECT_EQ(loadFailure(store), VaultFailure::authFailed);

    // Missing files.
    fs::remove(at("enclave-wrap.bin"));
    EXPECT_EQ(loadFailure(store), VaultFailure::missing);
    restoreFiles();
    fs::remove(at("wallet-key.bin"));
    EXPECT_EQ(loadFailure(store), VaultFailure::missing);
    restoreFiles();

    // Damaged wrapped secret: cut to 65 bytes (no sealed box), to 90 (too short a box), a changed
    // byte in the box, a first part that is not a point, nothing at all.
    presence->forget();
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {wallet.begin(), wallet.begin() + 65},
        {wallet.begin(), wallet.begin() + 90},
        [&] {
            auto w = wallet;
            w[100] ^= 0x01;
            return w;
        }(),
        [&] {
            auto w = wallet;
            w[0] = 0x05;
            return w;
        }(),
        [&] {
            auto w = wallet;
            w[1] ^= 0x01;
            return w;
        }(),
        {},
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        writeBytes(at("wallet-key.bin"), damaged[i]);
        EXPECT_EQ(loadFailure(store), VaultFailure::corrupt) << "case " << i;
    }
    // Only the altered box got as far as asking the user.
    EXPECT_EQ(presence->confirmations(), 1u);
    restoreFiles();
    EXPECT_EQ(toString(store.load("test")), kSecretA);
}

// Only a regular file is read at a vault path: a FIFO (which would block a plain open for ever), a
// symbolic link (even to the right file) or a folder there is a damaged file.
TEST_F(VaultStoreTest, SpecialFilesAtReadPathsAreDamaged)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    const fs::path deviceKey = element->deviceKeyFile();
    const fs::path keep = tmp.path() / "keep";
    fs::create_directories(keep);

    enum class Kind { fifo, link, folder };
    const struct {
        fs::path path;
        VaultFailure::Kind failure;
    } paths[] = {
        {at("wallet-key.bin"), VaultFailure::corrupt},
        {at("enclave-wrap.bin"), VaultFailure::corrupt},
        // The device key's own file: damaged, so the key protected by it no longer works.
        {deviceKey, VaultFailure::invalidated},
    };
    for (const auto &[path, failure] : paths) {
        const fs::path real = keep / path.filename();
        fs::rename(path, real);
        for (Kind kind : {Kind::fifo, Kind::link, Kind::folder}) {
            SCOPED_TRACE(path.filename().string() + " as " +
                         (kind == Kind::fifo   ? "FIFO"
                          : kind == Kind::link ? "link"
                                               : "folder"));
            if (kind == Kind::fifo)
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            else if (kind == Kind::link)
                fs::create_symlink(real, path);
            else
                fs::create_directory(path);
            presence->forget();
            EXPECT_EQ(loadFailure(store), failure);
            EXPECT_EQ(presence->confirmations(), 0u);
            fs::remove(path);
        }
        fs::rename(real, path);
    }

    // The record of an unfinished replacement, read by every unlock, is not followed or waited for
    // either. Followed, this one (going back from a replacement that had set nothing aside) would
    // delete the vault's files.
    const std::string goBack = "orvanta-vault-replacement 1\nback\n";
    writeBytes(keep / "record", std::vector<std::uint8_t>(goBack.begin(), goBack.end()));
    const fs::path record = at("replacement.journal");
    for (Kind kind : {Kind::fifo, Kind::link, Kind::folder}) {
        SCOPED_TRACE(kind == Kind::fifo ? "FIFO" : kind == Kind::link ? "link" : "folder");
        if (kind == Kind::fifo)
            ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
        else if (kind == Kind::link)
            fs::create_symlink(keep / "record", record);
        else
            fs::create_directory(record);
        const auto before = snapshot(vaultDir());
        EXPECT_EQ(toString(store.load("test")), kSecretA);
        EXPECT_EQ(snapshot(vaultDir()), before);
        fs::remove(record);
    }
    EXPECT_EQ(toString(store.load("test")), kSecretA);
}

TEST_F(VaultStoreTest, KeyFromAnotherDeviceKeyIsInvalidated)
{
    const VaultStore store = vault();
    store.save(kSecretA);

    // A vault made on another computer (another device key), copied here with its files.
    TempDir elsewhere;
    {
        auto otherPresence = std::make_shared<ScriptedPresence>(kPassword);
        orvanta::SecureElement::install(std::make_shared<orvanta::SoftwareSecureElement>(
            elsewhere.path() / "device", otherPresence, kTestCost));
        VaultStore(elsewhere.path() / "vault").save(kSecretB);
        orvanta::SecureElement::install(element);
    }
    fs::copy_file(elsewhere.path() / "vault" / "enclave-wrap.bin", at("enclave-wrap.bin"),
                  fs::copy_options::overwrite_existing);
    fs::copy_file(elsewhere.path() / "vault" / "wallet-key.bin", at("wallet-key.bin"),
                  fs::copy_options::overwrite_existing);
    presence->forget();
    EXPECT_EQ(loadFailure(store), VaultFailure::invalidated);
    EXPECT_EQ(presence->confirmations(), 0u);

    // A blob that is not a key at all.
    writeBytes(at("enclave-wrap.bin"), {1, 2, 3});
    EXPECT_EQ(loadFailure(store), VaultFailure::invalidated);
}

TEST_F(VaultStoreTest, ResetDeviceKeyInvalidatesTheVault)
{
    const VaultStore store = vault();
    store.save(kSecretA);

    // The user resets the device key store (forgot the password): the vault no longer opens.
    fs::remove_all(deviceDir());
    EXPECT_EQ(loadFailure(store), VaultFailure::invalidated);

    // A new device key, with a new password, made by the next key.
    presence->setDefault(ScriptedPresence::approve("new password"));
    element->createKey(*element->makeAccessControl(orvanta::kAccessUserPresence));
    EXPECT_EQ(loadFailure(store), VaultFailure::invalidated);

    // Restoring from the backup key makes the wallet usable again.
    store.restore(kSecretA, "finish restoring your wallet");
    EXPECT_EQ(toString(store.load("test")), kSecretA);
}

TEST_F(VaultStoreTest, SaveRefusalsTouchNothing)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    fs::path leftover = vaultDir() / "notes.txt";
    writeBytes(leftover, {'x'});
    const auto before = snapshot(vaultDir());
    const auto deviceBefore = snapshot(deviceDir());
    presence->forget();

    auto refusal = [&](const std::string &hex) -> std::string {
        try {
            store.save(hex);
            return "saved";
        } catch (const VaultError &e) {
            return e.message();
        }
    };
    const std::string hex64 = kSecretB;
    const std::pair<std::string, const char *> cases[] = {
        {hex64.substr(0, 63), "invalid key"},
        {hex64 + "ab", "invalid key"},
        {hex64.substr(0, 62) + "g0", "invalid key"},
        {hex64.substr(0, 63) + " ", "invalid key"},
        {"", "invalid key"},
        {hex64, "This computer already has a wallet. Remove it first."},
    };
    for (const auto &[hex, message] : cases)
        EXPECT_EQ(refusal(hex), message) << hex;

    EXPECT_EQ(snapshot(vaultDir()), before);
    EXPECT_EQ(snapshot(deviceDir()), deviceBefore);
    EXPECT_TRUE(presence->asked().empty());
    EXPECT_EQ(toString(store.load("test")), kSecretA);
}

// Another writer puts a key file in place while a save is under way: the save's own file never
// replaces it, and the save is refused as if the wallet had been there from the start.
TEST_F(VaultStoreTest, SaveNeverReplacesAKeyFileThatAppearsMeanwhile)
{
    for (const char *name : {"enclave-wrap.bin", "wallet-key.bin"}) {
        SCOPED_TRACE(name);
        const VaultStore store(tmp.path() / name);
        const fs::path target = store.file(name);
        const std::vector<std::uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
        orvanta::files::setFaultHook(
            [&](orvanta::files::Op op, orvanta::files::Phase phase, const fs::path &path) {
                if (op == orvanta::files::Op::write && phase == orvanta::files::Phase::before &&
                    path == target)
                    writeBytes(target, theirs);
            });
        try {
            store.save(kSecretA);
            ADD_FAILURE() << "saved";
        } catch (const VaultError &e) {
            EXPECT_EQ(e.message(), "This computer already has a wallet. Remove it first.");
        }
        orvanta::files::setFaultHook(nullptr);
        EXPECT_EQ(readBytes(target), theirs);
        // No file of ours is left under another name.
        for (const std::string &file : names(store.dir))
            EXPECT_TRUE(file == name || file == "enclave-wrap.bin") << file;
    }
}

// Two saves at once into one folder: one stores its key, the other is refused with the
// wallet-exists message, and the vault unlocks to the key that was stored.
TEST_F(VaultStoreTest, OfTwoSavesAtOnceOneIsRefused)
{
    // The device key exists already, so neither save asks for a password.
    element->createKey(*element->makeAccessControl(orvanta::kAccessUserPresence));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const VaultStore store(tmp.path() / ("race-" + std::to_string(round)));
        const char *secrets[2] = {kSecretA, kSecretB};
        std::string outcome[2];
        std::latch start(2);
        std::vector<std::thread> savers;
        for (int i = 0; i < 2; ++i)
            savers.emplace_back([&, i] {
                start.arrive_and_wait();
                try {
                    VaultStore(store.dir).save(secrets[i]);
                    outcome[i] = "saved";
                } catch (const VaultError &e) {
                    outcome[i] = e.message();
                } catch (const std::exception &e) {
                    outcome[i] = std::string("failed: ") + e.what();
                }
            });
        for (std::thread &saver : savers)
            saver.join();

        const int winner = outcome[0] == "saved" ? 0 : 1;
        EXPECT_EQ(outcome[winner], "saved");
        EXPECT_EQ(outcome[1 - winner], "This computer already has a wallet. Remove it first.");
        EXPECT_EQ(loadFailure(store), std::nullopt);
        EXPECT_EQ(toString(store.load("test")), secrets[winner]);
        EXPECT_EQ(names(store.dir),
                  (std::vector<std::string>{"enclave-wrap.bin", "vault-v2", "wallet-key.bin"}));
    }
}

TEST_F(VaultStoreTest, NoSecureElementComesFirst)
{
    // A device key folder that cannot exist (its parent is a file).
    writeBytes(tmp.path() / "blocker", {'x'});
    orvanta::SecureElement::install(std::make_shared<orvanta::SoftwareSecureElement>(
        tmp.path() / "blocker" / "device", presence, kTestCost));
    for (const char *hex : {kSecretA, "not hex"}) {
        try {
            vault().save(hex);
            FAIL() << "saved";
        } catch (const VaultError &e) {
            EXPECT_EQ(e.message(), "This computer can't keep a device key, which the wallet needs "
                                   "to protect your key.");
        }
        try {
            vault().restore(hex, "finish restoring your wallet");
            FAIL() << "restored";
        } catch (const VaultError &e) {
            EXPECT_EQ(e.message(), "This computer can't keep a device key, which the wallet needs "
                                   "to protect your key.");
        }
    }
    EXPECT_FALSE(fs::exists(vaultDir() / "wallet-key.bin"));
}

TEST_F(VaultStoreTest, FirstSaveCancelledWhenChoosingThePassword)
{
    presence->then(ScriptedPresence::cancel());
    try {
        vault().save(kSecretA);
        FAIL() << "saved";
    } catch (const orvanta::PlatformError &e) {
        // Passed on unchanged; the chain says the user cancelled.
        EXPECT_EQ(e.domain(), orvanta::kKeyStatusErrorDomain);
        EXPECT_EQ(VaultFailure::fromError(std::current_exception()), VaultFailure::cancelled);
    }
    EXPECT_FALSE(fs::exists(at("wallet-key.bin")));
    EXPECT_FALSE(fs::exists(deviceDir() / "device-key.bin"));

    // The next save asks again and succeeds.
    vault().save(kSecretA);
    EXPECT_EQ(toString(vault().load("test")), kSecretA);
}

TEST_F(VaultStoreTest, SaveSetsLeftoversAsideAsStale)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    const auto oldWrap = readBytes(at("enclave-wrap.bin"));
    fs::remove(at("wallet-key.bin"));
    EXPECT_EQ(loadFailure(store), VaultFailure::missing);

    store.save(kSecretB);
    EXPECT_EQ(toString(store.load("test")), kSecretB);

    const std::regex stale(R"((enclave-wrap|vault-v2)\.stale-\d{8}T\d{6}Z\.bin)");
    std::vector<std::string> copies;
    for (const std::string &name : names(vaultDir()))
        if (std::regex_match(name, stale))
            copies.push_back(name);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].substr(0, 13), "enclave-wrap.");
    EXPECT_EQ(copies[1].substr(0, 9), "vault-v2.");
    EXPECT_EQ(readBytes(vaultDir() / copies[0]), oldWrap);
    for (const std::string &copy : copies)
        EXPECT_EQ(modeOf(vaultDir() / copy), 0600u);
    EXPECT_EQ(names(vaultDir()).size(), 5u);
}

TEST_F(VaultStoreTest, SetAsideNamesAndCollisions)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    const auto noon = utc(2025, 1, 1, 12, 0, 0);
    const auto copies = store.setAside("unusable", noon);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0], at("wallet-key.unusable-20250101T120000Z.bin"));
    EXPECT_EQ(copies[1], at("enclave-wrap.unusable-20250101T120000Z.bin"));
    EXPECT_EQ(copies[2], at("vault-v2.unusable-20250101T120000Z.bin"));
    for (const auto &copy : copies)
        EXPECT_EQ(modeOf(copy), 0600u);
    EXPECT_TRUE(store.setAside("unusable", noon).empty());
    EXPECT_EQ(loadFailure(store), VaultFailure::missing);
}

// A copy of the same name from the same second (another set-aside in that second) is never
// touched: the new copies take the first suffix free for all of them, keeping tag and stamp.
TEST_F(VaultStoreTest, SetAsideNamesStayUniqueWithinOneSecond)
{
    const VaultStore store = vault();
    const auto noon = utc(2025, 1, 1, 12, 0, 0);
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    store.save(kSecretA);
    writeBytes(at("enclave-wrap.unusable-20250101T120000Z.bin"), old);
    // Taken for one file only: the suffix is still one for all three copies.
    writeBytes(at("vault-v2.unusable-20250101T120000Z-2.bin"), old);

    const auto first = store.setAside("unusable", noon);
    EXPECT_EQ(first, (std::vector<fs::path>{at("wallet-key.unusable-20250101T120000Z-3.bin"),
                                            at("enclave-wrap.unusable-20250101T120000Z-3.bin"),
                                            at("vault-v2.unusable-20250101T120000Z-3.bin")}));
    store.save(kSecretB);
    const auto second = store.setAside("unusable", noon);
    EXPECT_EQ(second, (std::vector<fs::path>{at("wallet-key.unusable-20250101T120000Z-4.bin"),
                                             at("enclave-wrap.unusable-20250101T120000Z-4.bin"),
                                             at("vault-v2.unusable-20250101T120000Z-4.bin")}));
    EXPECT_EQ(readBytes(at("enclave-wrap.unusable-20250101T120000Z.bin")), old);
    EXPECT_EQ(readBytes(at("vault-v2.unusable-20250101T120000Z-2.bin")), old);
    for (const auto &copy : first)
        EXPECT_EQ(modeOf(copy), 0600u);

    // Each set of copies still holds its wallet.
    store.putBack(first);
    EXPECT_EQ(toString(store.load("test")), kSecretA);
    store.remove();
    store.putBack(second);
    EXPECT_EQ(toString(store.load("test")), kSecretB);
}

TEST(VaultStamp, IsUtcWhateverTheZoneAndLocale)
{
    using namespace std::chrono;
    const auto instant = sys_days(year(2025) / 1 / 1) + hours(12);
    const auto lateInYear =
        sys_days(year(1999) / 12 / 31) + hours(23) + minutes(59) + seconds(59) + milliseconds(999);

    const char *zones[] = {"UTC", "Pacific/Kiritimati", "America/St_Johns", "Asia/Kathmandu",
                           "XYZ-5:45"};
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::Arabic, QLocale::Egypt),
                               QLocale(QLocale::Persian, QLocale::Iran),
                               QLocale(QLocale::Thai, QLocale::Thailand)};
    const char *oldTz = getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    for (const char *zone : zones) {
        setenv("TZ", zone, 1);
        tzset();
        for (const QLocale &locale : locales) {
            QLocale::setDefault(locale);
            // A C++ locale that groups digits, to catch formatting through streams.
            struct Grouping : std::numpunct<char> {
                std::string do_grouping() const override { return "\1"; }
                char do_thousands_sep() const override { return ','; }
            };
            std::locale::global(std::locale(std::locale::classic(), new Grouping));
            std::setlocale(LC_ALL, "C.UTF-8");
            EXPECT_EQ(orvanta::setAsideStamp(instant), "20250101T120000Z") << zone;
            EXPECT_EQ(orvanta::setAsideStamp(lateInYear), "19991231T235959Z") << zone;
        }
    }
    std::locale::global(std::locale::classic());
    QLocale::setDefault(QLocale::c());
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(VaultHex, EncodesAndDecodes)
{
    std::vector<std::uint8_t> bytes(32);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 200);
    const auto hex = orvanta::hexString(bytes);
    ASSERT_EQ(hex.size(), 64u);
    EXPECT_EQ(std::string(hex.data(), hex.size()), lower(std::string(hex.data(), hex.size())));
    const auto back = orvanta::dataFromHex(std::string_view(hex.data(), hex.size()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::equal(back->begin(), back->end(), bytes.begin(), bytes.end()));

    EXPECT_EQ(orvanta::dataFromHex("0aFf")->size(), 2u);
    EXPECT_EQ((*orvanta::dataFromHex("0aFf"))[1], 0xff);
    EXPECT_TRUE(orvanta::dataFromHex("")->empty());
    for (const char *bad : {"abc", "0g", "+1", " 0", "0x", "\xc3\xa9\xc3\xa9"})
        EXPECT_FALSE(orvanta::dataFromHex(bad)) << bad;
}

TEST_F(VaultStoreTest, RemoveDeletesVaultFilesAndKeepsCopies)
{
    const VaultStore store = vault();
    store.remove(); // no folder at all
    fs::create_directories(vaultDir());
    store.remove(); // empty folder
    EXPECT_TRUE(names(vaultDir()).empty());

    store.save(kSecretA);
    const auto copies = store.setAside("removed", utc(2025, 1, 1, 12, 0, 0));
    store.save(kSecretB);
    writeBytes(at("wallet-key.new.bin"), {1});
    writeBytes(at("enclave-wrap.new.bin"), {2});
    store.remove();
    EXPECT_EQ(names(vaultDir()),
              (std::vector<std::string>{"enclave-wrap.removed-20250101T120000Z.bin",
                                        "vault-v2.removed-20250101T120000Z.bin",
                                        "wallet-key.removed-20250101T120000Z.bin"}));
    EXPECT_EQ(loadFailure(store), VaultFailure::missing);

    // The copies still hold the first wallet.
    store.putBack(copies);
    EXPECT_EQ(toString(store.load("test")), kSecretA);
}

TEST_F(VaultStoreTest, PutBackByName)
{
    const VaultStore store = vault();
    store.save(kSecretA);
    const auto copies = store.setAside("removed", utc(2025, 1, 1, 12, 0, 0));
    writeBytes(at("notes.txt"), {'n'});

    // A new marker in place: the copy goes over it in one step.
    writeBytes(at("vault-v2"), {'n', 'e', 'w'});
    std::vector<fs::path> list = {at("notes.txt"), copies[2], copies[0], copies[1],
                                  at("missing.bin")};
    store.putBack(list);
    EXPECT_EQ(names(vaultDir()), (std::vector<std::string>{"enclave-wrap.bin", "notes.txt",
                                                           "vault-v2", "wallet-key.bin"}));
    const auto marker = readBytes(at("vault-v2"));
    EXPECT_EQ(std::string(marker.begin(), marker.end()), "userPresence\n");
    EXPECT_EQ(toString(store.load("test")), kSecretA);
}

TEST(VaultShared, LivesInTheDataHome)
{
    TempDir home;
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    const VaultStore &shared = VaultStore::shared();
    EXPECT_EQ(&shared, &VaultStore::shared());
    EXPECT_EQ(shared.dir, home.path() / "data" / "Orvanta Wallet");
    EXPECT_TRUE(fs::is_directory(shared.dir));
    EXPECT_EQ(modeOf(shared.dir), 0700u);
    EXPECT_EQ(orvanta::SoftwareSecureElement::defaultDeviceDir(),
              home.path() / "data" / "Orvanta Device Key");
}

} // namespace
