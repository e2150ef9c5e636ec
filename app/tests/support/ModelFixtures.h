#pragma once
// Shared pieces of the model's tests: a model on the real core, a real vault and software secure
// element in a temporary folder (cheap scrypt cost, a scripted person at the prompt), its settings
// in a temporary file, and a stateful fake bridge over HTTPS on 127.0.0.1 that the test drives.
// Notifications go to a recorder, the clock is the test's, and the loops' waits are short.

#include "BridgeState.h"
#include "FakeBridge.h"
#include "TestAuthority.h"
#include "core/CoreClient.h"
#include "model/AppModel.h"
#include "model/AppModelTestAccess.h"
#include "platform/Notifier.h"
#include "support/AwaitTask.h"
#include "support/Printing.h"
#include "support/VaultFixtures.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <memory>
#include <string>
#include <vector>

namespace modeltest {

using namespace orvanta;
using namespace std::chrono_literals;
using vaulttest::ScriptedPresence;
using vaulttest::TempDir;

// Stands for the desktop's notification service.
class RecordingNotifier final : public Notifier {
public:
    struct Posted {
        QString title;
        QString body;
    };
    void post(const QString &title, const QString &body) override { posted.append({title, body}); }
    QList<Posted> posted;
};

// Keys whose addresses the tests know.
inline const QString kKeyA =
    QStringLiteral("3b1f6c0a9e4d2b7c8a5f0e1d3c2b4a69788796a5b4c3d2e1f00112233445566a");
inline const QString kKeyB =
    QStringLiteral("a0b1c2d3e4f5061728394a5b6c7d8e9fa0b1c2d3e4f5061728394a5b6c7d8e9f");

inline SecureString secure(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    SecureString out;
    out.reserve(64);
    out.assign(utf8.constData(), std::size_t(utf8.size()));
    return out;
}

inline QString addressOf(const QString &key)
{
    return CoreClient::keyInfo(secure(key));
}

// A 2-of-3 signer set of valid compressed public keys.
inline const QStringList kSignerKeys = {
    QStringLiteral("02c6047f9441ed7d6d3045406e95c07cd85c778e4b8cef3ca7abac09b95c709ee5"),
    QStringLiteral("02f9308a019258c31049344f85f89d5229b531c845836f99b08601f113bce036f9"),
    QStringLiteral("02e493dbf1c10d80f3581e4904930b1404cc6c13900ee0758474fa94abe8c4cd13")};
inline const QString kReserveAddress = QStringLiteral("DD4KSSuBJqcjuTcvUg1CgUKeurPUFeEZkE");
inline const QString kPegAddress = QStringLiteral("A7HRQk3GFCW2QasvdZxXuYj8kkQK5QrYLs");
inline const QString kOtherAddress = QStringLiteral("DFpN6QqFfUm3gKNaxN6tNcab1FArL9cZLE");

inline Signers signers()
{
    return Signers{2, kSignerKeys};
}

// A previous transaction: one input from a made-up outpoint (`seed` tells transactions apart) and
// one output of each value to `script`.
struct Funding {
    QString hex;
    QString txid;
};

inline Funding funding(const QString &script, const std::vector<std::uint64_t> &values,
                       unsigned char seed = 0x42)
{
    std::vector<unsigned char> tx = {1, 0, 0, 0, 1};
    tx.insert(tx.end(), 32, seed);
    tx.insert(tx.end(), {0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff});
    tx.push_back(static_cast<unsigned char>(values.size()));
    const QByteArray scriptBytes = QByteArray::fromHex(script.toLatin1());
    for (const std::uint64_t value : values) {
        for (int i = 0; i < 8; ++i)
            tx.push_back(static_cast<unsigned char>(value >> (8 * i)));
        tx.push_back(static_cast<unsigned char>(scriptBytes.size()));
        tx.insert(tx.end(), scriptBytes.begin(), scriptBytes.end());
    }
    tx.insert(tx.end(), 4, 0);
    const QString hex = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(tx.data()), qsizetype(tx.size())).toHex());
    return {hex, BridgeState::transactionId(hex)};
}

inline QJsonObject utxoJson(const QString &txid, qint64 vout, std::uint64_t koinu,
                            const QString &script, qint64 confirmations)
{
    return {{"txid", txid},
            {"vout", vout},
            {"value", QString::number(koinu)},
            {"script", script},
            {"confirmations", confirmations}};
}

inline QJsonObject historyJson(const QString &txid, qint64 confirmations)
{
    return {{"txid", txid}, {"net", "-1"}, {"confirmations", confirmations}};
}

inline QJsonObject viewJson(const QString &address, const QJsonArray &utxos = {},
                            const QJsonArray &history = {})
{
    return {{"address", address},
            {"confirmed", "1"},
            {"pending", "0"},
            {"utxos", utxos},
            {"history", history}};
}

inline QJsonObject depositJson(const QString &txid, qint64 vout, const QString &amount,
                               const QString &status, const QString &credited = {})
{
    QJsonObject d{{"txid", txid},       {"vout", vout},  {"amount", amount},
                  {"confirmations", 3}, {"required", 6}, {"status", status}};
    if (!credited.isEmpty())
        d.insert("credited", credited);
    return d;
}

inline QJsonObject infoJson()
{
    return {{"dogecoinNetwork", "main"},
            {"orvantaNetwork", "orvanta"},
            {"pegAddress", kPegAddress},
            {"reserveAddress", kReserveAddress},
            {"signers",
             QJsonObject{{"required", 2}, {"publicKeys", QJsonArray::fromStringList(kSignerKeys)}}},
            {"depositConfirmations", 6},
            {"vmFee", "0.01"},
            {"dogeFee", "1"},
            {"minDeposit", "10"},
            {"minPegOut", "5"},
            {"maxDeposit", "1000"},
            {"maxCirculating", "1000000"},
            {"dogeWallet", true}};
}

inline QJsonObject statusJson(qint64 orvantaHeight = 100, qint64 dogecoinHeight = 5000)
{
    return {{"orvantaHeight", orvantaHeight}, {"dogecoinHeight", dogecoinHeight}};
}

// The outcome of a model operation: its value, or the exception it raised.
struct Result {
    QVariant value;
    std::exception_ptr error;

    bool ok() const { return !error; }
    QString message() const { return error ? errorText(error) : QString(); }
    // Where the failure came from; none on success.
    std::optional<Failure::Kind> kind() const
    {
        return error ? std::optional(failureOf(error).kind) : std::nullopt;
    }
};

inline Result await(const ModelCall &call, std::chrono::milliseconds limit = 60s)
{
    auto [value, error] = orvanta::test::settle(call.result(), limit);
    return {value.value_or(QVariant()), error};
}

inline Result await(QCoro::Task<> task, std::chrono::milliseconds limit = 60s)
{
    return {QVariant(), orvanta::test::settle(std::move(task), limit)};
}

// Runs the event loop until `done` holds; false when it did not within `limit`.
template <typename Predicate>
bool waitFor(Predicate done, std::chrono::milliseconds limit = 60s)
{
    return QTest::qWaitFor(done, int(limit.count()));
}

class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bridge.listen());
        presence = std::make_shared<ScriptedPresence>(vaulttest::kPassword);
        element = std::make_shared<SoftwareSecureElement>(tmp.path() / "device", presence,
                                                          vaulttest::kTestCost);
        SecureElement::install(element);
        state.info = infoJson();
        state.status = statusJson();
    }

    void TearDown() override
    {
        // Every model goes, and every coroutine it started ends without touching it.
        std::vector<std::weak_ptr<const void>> tokens;
        for (auto &model : models_)
            tokens.push_back(model->tasksToken());
        models_.clear();
        EXPECT_TRUE(waitFor([&] {
            for (const auto &token : tokens)
                if (!token.expired())
                    return false;
            return true;
        })) << "a coroutine of a destroyed model is still waiting";
    }

    QString settingsFile() const
    {
        return QString::fromStdString((tmp.path() / "config" / "settings.conf").string());
    }
    std::filesystem::path vaultDir() const { return tmp.path() / "vault"; }

    AppModel::Environment environment() const
    {
        AppModel::Environment e;
        e.settingsFile = settingsFile();
        e.vaultDir = vaultDir();
        e.api.caCertificates = {authority.certificate()};
        e.api.timeout = apiTimeout;
        e.api.maxAnswerBytes = maxAnswerBytes;
        e.pollInterval = pollInterval;
        e.reconnectDelay = reconnectDelay;
        e.refreshSoonDelay = refreshSoonDelay;
        e.streamSilence = streamSilence;
        e.notifier = notifier;
        e.clock = [clock = clock] { return *clock; };
        return e;
    }

    // Settings as a model would find them at start-up; written before it starts.
    void presetSetting(const QString &key, const QVariant &value) const
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    // A model whose saved server is the fake bridge (unless a server is already saved), its
    // network started.
    AppModel &makeModel(bool useBridge = true)
    {
        AppModel &model = makeUnstartedModel(environment(), useBridge);
        model.startNetwork();
        return model;
    }

    // The same on `environment`, its poll loop and event stream waiting for startNetwork.
    AppModel &makeUnstartedModel(const AppModel::Environment &environment, bool useBridge = true)
    {
        if (useBridge) {
            QSettings settings(settingsFile(), QSettings::IniFormat);
            if (!settings.contains("server"))
                settings.setValue("server", bridge.url().toString());
        }
        models_.push_back(std::make_unique<AppModel>(environment));
        return *models_.back();
    }

    // Destroys the model and waits until every coroutine it started has ended.
    void destroyModel(AppModel &model)
    {
        for (auto it = models_.begin(); it != models_.end(); ++it) {
            if (it->get() == &model) {
                const std::weak_ptr<const void> token = model.tasksToken();
                models_.erase(it);
                EXPECT_TRUE(waitFor([&] { return token.expired(); }))
                    << "a coroutine of a destroyed model is still waiting";
                return;
            }
        }
    }

    // A model with the wallet of `key` imported, its first refresh done.
    AppModel &walletModel(const QString &key = kKeyA)
    {
        AppModel &model = makeModel();
        const Result imported = await(model.importKey(key));
        EXPECT_TRUE(imported.ok()) << imported.message().toStdString();
        settleRefreshes(model);
        return model;
    }

    // Waits until no refresh runs. A refresh that the model begins at its start, on a new key or
    // on a request has begun before control comes back to the test; one that it begins later (a
    // refresh soon after a payment) is waited for by the test first, by its requests.
    static void settleRefreshes(AppModel &model)
    {
        EXPECT_TRUE(waitFor([&] { return !model.refreshing(); }));
    }

    static QString scriptOf(const QString &address) { return CoreClient::decodeAddress(address); }

    // The wallet's views, with nothing to spend, on both networks, and no deposits.
    QString serveWallet(const QString &key = kKeyA)
    {
        const QString address = addressOf(key);
        state.orvantaViews.insert(address, viewJson(address));
        state.dogecoinViews.insert(address, viewJson(address));
        state.deposits.insert(address, QJsonArray());
        return address;
    }

    static QByteArray path(const char *prefix, const QString &address)
    {
        return QByteArray(prefix) + address.toLatin1();
    }

    // A confirmed output of `koinu` to `address` on `network`, served with its raw transaction.
    Funding fund(const QString &address, Network network, std::uint64_t koinu,
                 unsigned char seed = 0x42, qint64 confirmations = 3)
    {
        const Funding f = funding(scriptOf(address), {koinu}, seed);
        auto &views = network == Network::orvanta ? state.orvantaViews : state.dogecoinViews;
        auto &raw = network == Network::orvanta ? state.orvantaRawTxs : state.dogecoinRawTxs;
        QJsonObject view = views.value(address, viewJson(address));
        QJsonArray utxos = view.value("utxos").toArray();
        utxos.append(utxoJson(f.txid, 0, koinu, scriptOf(address), confirmations));
        view.insert("utxos", utxos);
        views.insert(address, view);
        raw.insert(f.txid, f.hex);
        return f;
    }

    TempDir tmp;
    std::shared_ptr<ScriptedPresence> presence;
    std::shared_ptr<SoftwareSecureElement> element;
    TestAuthority authority;
    FakeBridge bridge{authority.issue()};
    BridgeState state{bridge};
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::shared_ptr<double> clock = std::make_shared<double>(760'000'000.0);
    std::chrono::milliseconds pollInterval = 60s;
    // No shorter than refreshSoonDelay: a refresh that the model schedules has begun by the time
    // its event stream, ended later, is open again.
    std::chrono::milliseconds reconnectDelay = 100ms;
    std::chrono::milliseconds refreshSoonDelay = 100ms;
    // Long enough that only an answer or a stream meant to be silent runs out of time, however
    // slowly the machine sets up its connections; a test of a timeout shortens it on the model's
    // API or event stream once the connection is up.
    std::chrono::milliseconds streamSilence = 30s;
    std::chrono::milliseconds apiTimeout = 30s;
    qint64 maxAnswerBytes = 256 * 1024;

private:
    std::vector<std::unique_ptr<AppModel>> models_;
};

} // namespace modeltest
