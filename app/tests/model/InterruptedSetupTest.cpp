// A setup ended in the middle: a child process (InterruptedSetupChild.cpp) creates or imports a
// wallet through the real model and is killed (SIGKILL, as a power cut or a kill ends the program)
// at each step, between every file write of the vault and the device key and after the settings
// are written. Then a new model starts on the same folders, as the next start of the program, and
// must lead, from what the window offers alone, to a wallet that signs with the right key, or to a
// welcome whose Create and Import both work; a key in the vault is never deleted on the way. Each
// setup runs on a fresh profile, and on one whose settings still name a wallet that was removed.
#include "support/ChildProcesses.h"
#include "support/ModelFixtures.h"

#include <QProcess>

#include <csignal>
#include <set>

#include <unistd.h>

using namespace modeltest;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kDoge = 100'000'000;

enum class Setup { create, import };

// What the profile holds before the setup: nothing, or the address of a wallet that was removed
// while the program was cut off before its settings were written (the vault holds no key, the
// settings still name its address).
enum class Before { nothing, removedWallet };

struct Case {
    Setup setup;
    Before before;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << (c.setup == Setup::create ? "create" : "import")
         << (c.before == Before::removedWallet ? " after a removal" : "");
}

struct Ended {
    bool killed = false;
    int exitCode = -1;
    QStringList steps; // every step begun, the fatal one last
};

class InterruptedSetup : public ModelFixture, public ::testing::WithParamInterface<Case> {
protected:
    // The folders of one profile, as the child uses them.
    static QString settingsOf(const fs::path &profile)
    {
        return QString::fromStdString((profile / "config/settings.conf").string());
    }

    // A fresh profile whose saved server is the fake bridge, with what the case holds before.
    fs::path freshProfile(const std::string &name) const
    {
        const fs::path profile = tmp.path() / name;
        fs::create_directories(profile);
        QSettings settings(settingsOf(profile), QSettings::IniFormat);
        settings.setValue("server", bridge.url().toString());
        if (GetParam().before == Before::removedWallet)
            settings.setValue("address", kOtherAddress);
        return profile;
    }

    fs::path copyOf(const fs::path &profile, const std::string &suffix) const
    {
        const fs::path copy = profile.string() + "-" + suffix;
        fs::copy(profile, copy, fs::copy_options::recursive);
        return copy;
    }

    // Runs the setup in a child process on `profile`, killed at step `killAt` (never when
    // negative). The child ends with this process, however this one ends.
    Ended runChild(const fs::path &profile, int killAt)
    {
        orvanta::test::GuardedProcess guarded;
        QProcess &child = guarded.process();
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Ended ended;
        if (!guarded.start(QStringLiteral(ORVANTA_SETUP_CHILD),
                           {QString::fromStdString(profile.string()),
                            GetParam().setup == Setup::create ? "create" : "import", kKeyA,
                            QString::number(killAt)}))
            return ended;
        // The event loop runs meanwhile: the fake bridge answers the child's refresh.
        EXPECT_TRUE(waitFor([&] { return child.state() == QProcess::NotRunning; }))
            << "the child did not end";
        ended.killed = child.exitStatus() == QProcess::CrashExit;
        ended.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                ended.steps << QString::fromUtf8(line);
        return ended;
    }

    // The secure element of `profile`, the person at its prompt knowing the device password.
    std::shared_ptr<SoftwareSecureElement> elementOf(const fs::path &profile) const
    {
        return std::make_shared<SoftwareSecureElement>(profile / "device", presence,
                                                       vaulttest::kTestCost);
    }

    // The program started again on `profile`.
    AppModel &startOn(const fs::path &profile)
    {
        AppModel::Environment environment = this->environment();
        environment.settingsFile = settingsOf(profile);
        environment.vaultDir = profile / "vault";
        environment.secureElement = elementOf(profile);
        AppModel &model = makeUnstartedModel(environment, false);
        model.startNetwork();
        settleRefreshes(model);
        return model;
    }

    // What a killed write may leave: a temporary file of a vault file or a new device key.
    static std::vector<std::string> leftovers(const fs::path &profile)
    {
        std::vector<std::string> found;
        for (const char *folder : {"vault", "device"})
            for (const std::string &name :
                 vaulttest::matching(profile / folder, R"(\..*(tmp-|device-key-).*)"))
                found.push_back(std::string(folder) + "/" + name);
        return found;
    }

    // The wallet's key as the vault gives it back, the person typing the device password.
    SecureString vaultKey(const fs::path &profile) const
    {
        return VaultStore(profile / "vault", elementOf(profile)).load("check");
    }

    // The model shows the wallet of the vault's key (for an import, the imported key), and a
    // payment from it is signed and sent.
    void expectSigns(AppModel &model, const fs::path &profile, const QString &where)
    {
        ASSERT_TRUE(model.address()) << where.toStdString();
        const QString address = *model.address();
        EXPECT_EQ(CoreClient::keyInfo(vaultKey(profile)), address) << where.toStdString();
        if (GetParam().setup == Setup::import) {
            EXPECT_EQ(address, addressOf(kKeyA)) << where.toStdString();
        }

        state.orvantaViews.insert(address, viewJson(address));
        state.deposits.insert(address, QJsonArray());
        fund(address, Network::dogecoin, 10 * kDoge, ++seed_);
        // After the refresh that opening the wallet began, if it still runs.
        ASSERT_TRUE(await(model.requestRefresh()).ok());
        settleRefreshes(model);
        const Result prepared =
            await(model.prepareSend(kOtherAddress, "1", kinds::Network::Dogecoin));
        ASSERT_TRUE(prepared.ok())
            << where.toStdString() << ": " << prepared.message().toStdString();
        const qsizetype sentBefore = state.broadcasts.size();
        const Result sent = await(model.confirm(prepared.value.value<PendingPayment>()));
        ASSERT_TRUE(sent.ok()) << where.toStdString() << ": " << sent.message().toStdString();
        EXPECT_EQ(state.broadcasts.size(), sentBefore + 1) << where.toStdString();
    }

    // Creating, and importing, a wallet work on the profile (each on a copy of its own), and set
    // aside the vault's earlier key, when there is one, rather than delete it.
    void expectCreateAndImportWork(const fs::path &profile, const QString &where)
    {
        const bool heldKey = fs::exists(profile / "vault" / VaultStore::kWalletKey);
        const auto keyBefore =
            heldKey ? vaulttest::readBytes(profile / "vault" / VaultStore::kWalletKey)
                    : std::vector<std::uint8_t>();
        for (const char *action : {"create", "import"}) {
            const fs::path copy = copyOf(profile, action);
            AppModel &model = startOn(copy);
            const Result done = std::string(action) == "create" ? await(model.createWallet())
                                                                : await(model.importKey(kKeyB));
            EXPECT_TRUE(done.ok())
                << where.toStdString() << ", " << action << ": " << done.message().toStdString();
            EXPECT_TRUE(model.address() && model.hasWalletFile()) << where.toStdString();
            if (std::string(action) == "import") {
                EXPECT_EQ(model.address(), addressOf(kKeyB)) << where.toStdString();
            }
            if (heldKey) {
                const auto stale =
                    vaulttest::matching(copy / "vault", R"(wallet-key\.stale-\d{8}T\d{6}Z\.bin)");
                EXPECT_EQ(stale.size(), 1u) << where.toStdString() << ", " << action;
                if (stale.size() == 1) {
                    EXPECT_EQ(vaulttest::readBytes(copy / "vault" / stale.front()), keyBefore)
                        << where.toStdString();
                }
            }
            destroyModel(model);
        }
    }

private:
    unsigned char seed_ = 0x10;
};

} // namespace

TEST_P(InterruptedSetup, EveryStepLeadsToAUsableWallet)
{
    const Ended whole = runChild(freshProfile("whole"), -1);
    ASSERT_EQ(whole.exitCode, 0) << whole.steps.join(", ").toStdString();
    ASSERT_EQ(whole.steps.last(), "settings written");
    ASSERT_TRUE(whole.steps.contains("write after wallet-key.bin"))
        << whole.steps.join(", ").toStdString();

    std::set<std::string> outcomes;
    for (int k = 0; k < whole.steps.size(); ++k) {
        const fs::path profile = freshProfile("killed-" + std::to_string(k));
        const Ended ended = runChild(profile, k);
        ASSERT_TRUE(ended.killed) << k;
        ASSERT_EQ(ended.steps.size(), k + 1);
        const QString where = QStringLiteral("killed at ") + ended.steps.last();

        AppModel &model = startOn(profile);
        EXPECT_EQ(leftovers(profile), std::vector<std::string>()) << where.toStdString();
        if (model.address()) {
            outcomes.insert("wallet");
            // A created key whose address is stored has its backup asked for.
            if (GetParam().setup == Setup::create) {
                EXPECT_TRUE(model.backupRequired()) << where.toStdString();
            }
            expectSigns(model, profile, where);
        } else if (model.unfinishedWallet()) {
            outcomes.insert("unfinished");
            expectCreateAndImportWork(profile, where);
            // Opened with the device password: the key's own wallet, whose backup is asked for.
            const std::size_t asked = presence->confirmations();
            const Result opened = await(model.openUnfinishedWallet());
            ASSERT_TRUE(opened.ok())
                << where.toStdString() << ": " << opened.message().toStdString();
            EXPECT_EQ(presence->confirmations(), asked + 1) << where.toStdString();
            EXPECT_TRUE(model.backupRequired()) << where.toStdString();
            EXPECT_FALSE(model.unfinishedWallet());
            expectSigns(model, profile, where);
        } else {
            outcomes.insert("welcome");
            EXPECT_FALSE(model.hasWalletFile()) << where.toStdString();
            expectCreateAndImportWork(profile, where);
        }
        destroyModel(model);
    }
    // Each of the three states was met.
    EXPECT_EQ(outcomes, (std::set<std::string>{"wallet", "unfinished", "welcome"}));
}

INSTANTIATE_TEST_SUITE_P(, InterruptedSetup,
                         ::testing::Values(Case{Setup::create, Before::nothing},
                                           Case{Setup::import, Before::nothing},
                                           Case{Setup::create, Before::removedWallet},
                                           Case{Setup::import, Before::removedWallet}),
                         [](const auto &info) {
                             return std::string(info.param.setup == Setup::create ? "Create"
                                                                                  : "Import") +
                                    (info.param.before == Before::removedWallet ? "AfterARemoval"
                                                                                : "");
                         });
