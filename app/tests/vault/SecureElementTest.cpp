// The software secure element: its device key store, key agreement behind the device password,
// approvals held by an authentication context, and keys that no longer open.

#include "support/VaultFixtures.h"

#include "vault/PlatformError.h"
#include "vault/VaultCrypto.h"

#include <optional>
#include <thread>

namespace {

using namespace vaulttest;
using orvanta::AuthContext;
using orvanta::PlatformError;
using orvanta::VaultFailure;
using orvanta::crypto::P256Key;

using SecureElementTest = VaultFixture;

std::unique_ptr<orvanta::SecureElementKey> newKey(orvanta::SecureElement &element)
{
    return element.createKey(
        *element.makeAccessControl(orvanta::kAccessPrivateKeyUsage | orvanta::kAccessUserPresence));
}

VaultFailure::Kind failureOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (...) {
        return VaultFailure::fromError(std::current_exception()).kind();
    }
    ADD_FAILURE() << "no failure";
    return VaultFailure::invalidated;
}

TEST_F(SecureElementTest, AgreementMatchesThePeersSide)
{
    auto key = newKey(*element);
    EXPECT_EQ(modeOf(deviceDir()), 0700u);
    EXPECT_EQ(modeOf(element->deviceKeyFile()), 0600u);
    EXPECT_EQ(fs::file_size(element->deviceKeyFile()), 170u);
    EXPECT_EQ(key->dataRepresentation().size(), 214u);
    ASSERT_EQ(key->publicKey().size(), 65u);

    // The blob's reader sees the key without the device key.
    const auto parsed = orvanta::SoftwareSecureElement::parseKeyBlob(key->dataRepresentation());
    EXPECT_EQ(parsed.publicKey, key->publicKey());
    EXPECT_EQ(parsed.flags, orvanta::kAccessPrivateKeyUsage | orvanta::kAccessUserPresence);

    AuthContext context("agree");
    auto reopened = element->openKey(key->dataRepresentation(), context);
    EXPECT_EQ(reopened->publicKey(), key->publicKey());

    P256Key peer = P256Key::generate();
    const auto ours = reopened->sharedSecretFromKeyAgreement(peer.publicX963());
    const auto theirs = peer.agree(*P256Key::fromPublic(key->publicKey()));
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ours.size(), 32u);
}

TEST_F(SecureElementTest, AContextIsApprovedOnceAndOnlyByTheRightPassword)
{
    auto key = newKey(*element);
    const auto blob = key->dataRepresentation();
    P256Key peer = P256Key::generate();
    presence->forget();

    AuthContext context("sign the payment");
    auto opened = element->openKey(blob, context);
    // Opening does not ask; the first agreement does, with the context's reason.
    EXPECT_TRUE(presence->asked().empty());

    presence->then(ScriptedPresence::approve("wrong horse"));
    EXPECT_EQ(failureOf([&] { opened->sharedSecretFromKeyAgreement(peer.publicX963()); }),
              VaultFailure::authFailed);
    // The wrong password did not approve the context: asked again, then approved for good.
    opened->sharedSecretFromKeyAgreement(peer.publicX963());
    opened->sharedSecretFromKeyAgreement(peer.publicX963());
    auto second = element->openKey(blob, context);
    second->sharedSecretFromKeyAgreement(peer.publicX963());
    auto asked = presence->asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].reason, "sign the payment");

    // Invalidated, or a new context: asked again.
    context.invalidate();
    second->sharedSecretFromKeyAgreement(peer.publicX963());
    AuthContext other("show the key");
    element->openKey(blob, other)->sharedSecretFromKeyAgreement(peer.publicX963());
    asked = presence->asked();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[3].reason, "show the key");

    presence->then(ScriptedPresence::cancel());
    AuthContext cancelled("cancel me");
    EXPECT_EQ(
        failureOf([&] {
            element->openKey(blob, cancelled)->sharedSecretFromKeyAgreement(peer.publicX963());
        }),
        VaultFailure::cancelled);
}

// A person who does not approve, or a prompt that cannot be shown (or no prompt at all), ends the
// operation with a refusal that says what was not done, over the prompt's own error: for the
// password chosen with the first key and for the password that allows a use alike.
TEST_F(SecureElementTest, APromptNotApprovedIsRefusedWithWhatWasNotDone)
{
    const std::string notChosen =
        "No device password was chosen, so the key could not be protected.";
    const std::string cancelled = "The password prompt was cancelled.";
    const std::string notShown = "The password prompt could not be shown.";
    const struct {
        const char *name;
        bool choosing; // the first key, which asks to choose the device password
        std::optional<UserPresence::Outcome> outcome; // none: an element with no prompt at all
        std::int64_t presenceCode;
        std::string presenceMessage;
        std::string message;
    } cases[] = {
        // The uses first: the choosing cases remove the device key that opens the key used.
        {"using, cancelled", false, UserPresence::Outcome::cancelled,
         orvanta::presence_code::userCancel, cancelled,
         "The key was not used: the password prompt was cancelled."},
        {"using, not shown", false, UserPresence::Outcome::failed,
         orvanta::presence_code::notInteractive, notShown,
         "The key was not used: the password prompt could not be shown."},
        {"using, no prompt", false, std::nullopt, orvanta::presence_code::notInteractive, notShown,
         "The key was not used: the password prompt could not be shown."},
        {"choosing, cancelled", true, UserPresence::Outcome::cancelled,
         orvanta::presence_code::userCancel, cancelled, notChosen},
        {"choosing, not shown", true, UserPresence::Outcome::failed,
         orvanta::presence_code::notInteractive, notShown, notChosen},
        {"choosing, no prompt", true, std::nullopt, orvanta::presence_code::notInteractive,
         notShown, notChosen},
    };
    const auto blob = newKey(*element)->dataRepresentation();
    const P256Key peer = P256Key::generate();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.choosing)
            fs::remove_all(deviceDir());
        auto asking = element;
        if (c.outcome)
            presence->then({*c.outcome, {}});
        else
            asking =
                std::make_shared<orvanta::SoftwareSecureElement>(deviceDir(), nullptr, kTestCost);
        try {
            if (c.choosing) {
                newKey(*asking);
            } else {
                AuthContext context("use");
                asking->openKey(blob, context)->sharedSecretFromKeyAgreement(peer.publicX963());
            }
            ADD_FAILURE() << "approved";
        } catch (const PlatformError &e) {
            EXPECT_EQ(e.domain(), orvanta::kKeyStatusErrorDomain);
            EXPECT_EQ(e.code(), orvanta::key_status::interactionRefused);
            EXPECT_EQ(e.what(), c.message);
            ASSERT_TRUE(e.underlying());
            try {
                std::rethrow_exception(e.underlying());
            } catch (const PlatformError &prompt) {
                EXPECT_EQ(prompt.domain(), orvanta::kPresenceErrorDomain);
                EXPECT_EQ(prompt.code(), c.presenceCode);
                EXPECT_EQ(prompt.what(), c.presenceMessage);
            }
        }
        if (c.choosing) {
            EXPECT_FALSE(fs::exists(element->deviceKeyFile())) << "nothing is made";
        }
    }
}

TEST_F(SecureElementTest, KeysThatNoLongerOpen)
{
    auto key = newKey(*element);
    auto blob = key->dataRepresentation();
    P256Key peer = P256Key::generate();
    AuthContext context("use");

    // The sealed private half altered: found once the device key is unlocked.
    auto altered = blob;
    altered.back() ^= 0x01;
    EXPECT_EQ(
        failureOf([&] {
            element->openKey(altered, context)->sharedSecretFromKeyAgreement(peer.publicX963());
        }),
        VaultFailure::invalidated);
    // Not a key blob at all, or cut short.
    EXPECT_EQ(failureOf([&] { element->openKey(std::vector<std::uint8_t>(214, 0), context); }),
              VaultFailure::invalidated);
    EXPECT_EQ(failureOf([&] { element->openKey(std::span(blob).first(100), context); }),
              VaultFailure::invalidated);

    // A damaged device key file: keys no longer open, and no new key is made over it.
    const auto deviceFile = readBytes(element->deviceKeyFile());
    auto damaged = deviceFile;
    damaged.resize(100);
    writeBytes(element->deviceKeyFile(), damaged);
    EXPECT_EQ(failureOf([&] { element->openKey(blob, context); }), VaultFailure::invalidated);
    EXPECT_THROW(newKey(*element), PlatformError);
    EXPECT_EQ(readBytes(element->deviceKeyFile()), damaged);

    // The device key's header altered (its scrypt salt): the password no longer opens it.
    auto salted = deviceFile;
    salted[30] ^= 0x01;
    writeBytes(element->deviceKeyFile(), salted);
    AuthContext fresh("use");
    EXPECT_EQ(failureOf([&] {
                  element->openKey(blob, fresh)->sharedSecretFromKeyAgreement(peer.publicX963());
              }),
              VaultFailure::authFailed);

    // A cost beyond what any device key is made with is refused without trying it.
    auto costly = deviceFile;
    costly[20] = 40;
    writeBytes(element->deviceKeyFile(), costly);
    EXPECT_EQ(failureOf([&] { element->openKey(blob, context); }), VaultFailure::invalidated);

    writeBytes(element->deviceKeyFile(), deviceFile);
    element->openKey(blob, context)->sharedSecretFromKeyAgreement(peer.publicX963());
}

// The device key file's scrypt cost is not authenticated before scrypt runs, so only the cost this
// program writes (and the one a test element is made with) is accepted; any other is a damaged
// file, refused before the user is asked and before scrypt runs.
TEST_F(SecureElementTest, AnUnknownScryptCostIsRefusedAtOnce)
{
    auto key = newKey(*element);
    const auto blob = key->dataRepresentation();
    const auto deviceFile = readBytes(element->deviceKeyFile());
    const struct {
        std::uint8_t logN;
        std::uint32_t r;
        std::uint32_t p;
    } costs[] = {
        {22, 8, 1},  {20, 8, 1}, {17, 32, 1},         {17, 8, 16},         {10, 4096, 1},
        {10, 8, 64}, {12, 4, 2}, {0, 8, 1},           {255, 8, 1},         {10, 0, 1},
        {10, 8, 0},  {17, 8, 2}, {10, 0xffffffff, 1}, {10, 8, 0xffffffff},
    };
    // Were the cost tried, the person at the prompt would cancel rather than let it run.
    presence->setDefault(ScriptedPresence::cancel());
    for (const auto &cost : costs) {
        SCOPED_TRACE(::testing::Message()
                     << "logN " << int(cost.logN) << " r " << cost.r << " p " << cost.p);
        auto costly = deviceFile;
        costly[20] = cost.logN;
        for (int i = 0; i < 4; ++i) {
            costly[21 + i] = static_cast<std::uint8_t>(cost.r >> (24 - 8 * i));
            costly[25 + i] = static_cast<std::uint8_t>(cost.p >> (24 - 8 * i));
        }
        writeBytes(element->deviceKeyFile(), costly);
        presence->forget();
        AuthContext context("use");
        EXPECT_EQ(failureOf([&] {
                      element->openKey(blob, context)
                          ->sharedSecretFromKeyAgreement(P256Key::generate().publicX963());
                  }),
                  VaultFailure::invalidated);
        EXPECT_THROW(orvanta::SoftwareSecureElement::parseDeviceKeyFile(costly, kTestCost),
                     PlatformError);
        EXPECT_TRUE(presence->asked().empty());
    }

    // The file as written opens; its parse says what it holds.
    writeBytes(element->deviceKeyFile(), deviceFile);
    const auto parsed = orvanta::SoftwareSecureElement::parseDeviceKeyFile(deviceFile, kTestCost);
    EXPECT_EQ(parsed.cost, kTestCost);
    // An element made with another cost does not take this one.
    EXPECT_THROW(orvanta::SoftwareSecureElement::parseDeviceKeyFile(deviceFile, {}), PlatformError);
    auto other = std::make_shared<orvanta::SoftwareSecureElement>(deviceDir(), presence,
                                                                  orvanta::ScryptCost{12, 4, 2});
    AuthContext otherContext("use");
    EXPECT_EQ(failureOf([&] { other->openKey(blob, otherContext); }), VaultFailure::invalidated);
    presence->setDefault(ScriptedPresence::approve(kPassword));
    AuthContext context("use");
    element->openKey(blob, context)->sharedSecretFromKeyAgreement(P256Key::generate().publicX963());
}

TEST_F(SecureElementTest, TheDeviceKeyIsMadeOnce)
{
    // Several first keys at once: the password is chosen once.
    std::vector<std::thread> threads;
    std::vector<std::vector<std::uint8_t>> blobs(4);
    for (std::size_t i = 0; i < blobs.size(); ++i)
        threads.emplace_back([&, i] { blobs[i] = newKey(*element)->dataRepresentation(); });
    for (auto &t : threads)
        t.join();
    std::size_t chosen = 0;
    for (const auto &asked : presence->asked())
        chosen += asked.request == UserPresence::Request::choosePassword;
    EXPECT_EQ(chosen, 1u);

    // Another instance on the same folder uses the same device key. (An instance made with another
    // cost refuses it: AnUnknownScryptCostIsRefusedAtOnce.)
    auto otherPresence = std::make_shared<ScriptedPresence>(kPassword);
    auto other =
        std::make_shared<orvanta::SoftwareSecureElement>(deviceDir(), otherPresence, kTestCost);
    P256Key peer = P256Key::generate();
    for (const auto &blob : blobs) {
        AuthContext context("use");
        other->openKey(blob, context)->sharedSecretFromKeyAgreement(peer.publicX963());
    }
    newKey(*other);
    for (const auto &asked : otherPresence->asked())
        EXPECT_EQ(asked.request, UserPresence::Request::confirm);
}

// A key holds on to the secure element that made or opened it: another thread may install a new
// element between opening a key and using it, and the key still works with its own element, which
// lives exactly as long as something needs it.
TEST(SecureElementOwnership, AKeyKeepsItsElementAlive)
{
    TempDir tmp;
    auto presence = std::make_shared<ScriptedPresence>(kPassword);
    auto made = std::make_shared<orvanta::SoftwareSecureElement>(tmp.path() / "device", presence,
                                                                 kTestCost);
    const std::weak_ptr<orvanta::SecureElement> first = made;
    orvanta::SecureElement::install(std::move(made));

    auto created = newKey(*orvanta::SecureElement::current());
    const auto blob = created->dataRepresentation();
    AuthContext context("use");
    auto opened = orvanta::SecureElement::current()->openKey(blob, context);

    std::thread([&] {
        orvanta::SecureElement::install(std::make_shared<orvanta::SoftwareSecureElement>(
            tmp.path() / "other", presence, kTestCost));
    }).join();
    EXPECT_FALSE(first.expired());

    const P256Key peer = P256Key::generate();
    const auto expected = peer.agree(*P256Key::fromPublic(created->publicKey()));
    EXPECT_EQ(opened->sharedSecretFromKeyAgreement(peer.publicX963()), expected);
    AuthContext later("use");
    EXPECT_EQ(created->sharedSecretFromKeyAgreement(peer.publicX963()), expected);

    opened.reset();
    EXPECT_FALSE(first.expired());
    created.reset();
    EXPECT_TRUE(first.expired());
}

TEST_F(SecureElementTest, CopiedFilesDoNotOpenWithoutThePassword)
{
    vault().save(kSecretA);

    // Someone copies the vault and the device key store to another account and guesses.
    TempDir stolen;
    fs::copy(vaultDir(), stolen.path() / "vault");
    fs::copy(deviceDir(), stolen.path() / "device");
    auto guesser = std::make_shared<ScriptedPresence>("password");
    orvanta::SecureElement::install(std::make_shared<orvanta::SoftwareSecureElement>(
        stolen.path() / "device", guesser, kTestCost));
    for (const char *guess : {"", "password", "correct horse", "Correct horse battery staple"}) {
        guesser->then(ScriptedPresence::approve(guess));
        EXPECT_EQ(loadFailure(orvanta::VaultStore(stolen.path() / "vault")),
                  VaultFailure::authFailed)
            << guess;
    }
    // With the password, the copy opens: the files are bound to the password, not to the account.
    guesser->then(ScriptedPresence::approve(kPassword));
    const auto key = orvanta::VaultStore(stolen.path() / "vault").load("test");
    EXPECT_EQ(std::string(key.data(), key.size()), kSecretA);
}

} // namespace

namespace {

// A device key file sealed under `password`, laid out as the element writes one (as an earlier
// version did, which took any password).
std::vector<std::uint8_t> deviceKeyFileFor(const std::string &password)
{
    using namespace orvanta::crypto;
    P256Key device = P256Key::generate();
    std::array<std::uint8_t, 16> id{}, salt{};
    randomBytes(id);
    randomBytes(salt);
    Bytes header = {'O', 'D', 'K', '1'};
    header.insert(header.end(), id.begin(), id.end());
    header.push_back(kTestCost.logN);
    for (std::uint32_t v : {kTestCost.r, kTestCost.p})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(std::uint8_t(v >> shift));
    header.insert(header.end(), salt.begin(), salt.end());
    const Bytes publicKey = device.publicX963();
    header.insert(header.end(), publicKey.begin(), publicKey.end());
    const auto sealKey =
        scrypt({reinterpret_cast<const std::uint8_t *>(password.data()), password.size()}, salt,
               std::uint64_t(1) << kTestCost.logN, kTestCost.r, kTestCost.p, 32);
    const Bytes sealed = sealGcm(sealKey, device.privateScalar(), header);
    header.insert(header.end(), sealed.begin(), sealed.end());
    return header;
}

} // namespace

// A device password that is chosen has at least 8 characters (not bytes); a device key made
// before with a shorter one keeps opening with it.
TEST_F(SecureElementTest, AChosenPasswordHasEightCharactersAndOldShortOnesKeepWorking)
{
    struct Case {
        const char *password;
        bool accepted;
    };
    for (const Case c :
         {Case{"", false}, Case{"abc", false}, Case{"7 chars", false},
          Case{"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", false},
          Case{"8 chars!", true},
          Case{"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", true}}) {
        SCOPED_TRACE(c.password);
        fs::remove_all(deviceDir());
        presence->then(ScriptedPresence::approve(c.password));
        if (c.accepted) {
            EXPECT_NO_THROW(newKey(*element));
            EXPECT_TRUE(fs::exists(element->deviceKeyFile()));
        } else {
            try {
                newKey(*element);
                ADD_FAILURE() << "accepted";
            } catch (const PlatformError &e) {
                EXPECT_STREQ(e.what(), orvanta::SoftwareSecureElement::kShortPasswordMessage);
            }
            EXPECT_FALSE(fs::exists(element->deviceKeyFile())) << "nothing is made";
        }
    }

    // An existing device key with a three-letter password: keys are made and used with it.
    fs::remove_all(deviceDir());
    fs::create_directories(deviceDir());
    writeBytes(element->deviceKeyFile(), deviceKeyFileFor("abc"));
    presence->setDefault(ScriptedPresence::approve("abc"));
    const orvanta::VaultStore store = vault();
    store.save(kSecretA);
    EXPECT_EQ(std::string(store.load("test").c_str()), kSecretA);
}
