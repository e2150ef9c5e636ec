#pragma once
// What the view tests and the screenshots run the window on: real AppModels (the real core, a real
// vault and software secure element in a temporary folder with a scripted person at the password
// prompt, settings in a temporary file) against a stateful fake bridge over HTTPS on 127.0.0.1.
// QML reaches it as one object: it makes models, sets what the bridge answers (records given as
// plain objects, as the bridge's JSON has them), and sets the lists a model keeps of its own
// payments. reset() starts everything over.

#include "BridgeState.h"
#include "FakeBridge.h"
#include "TestAuthority.h"
#include "model/AppModel.h"
#include "model/AppModelTestAccess.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace vaulttest {
class TempDir;
class ScriptedPresence;
} // namespace vaulttest

namespace orvanta::test {

class ViewHarness final : public QObject {
    Q_OBJECT
    // Two keys, as 64 hexadecimal characters, whose wallets the tests use.
    Q_PROPERTY(QString keyA READ keyA CONSTANT)
    Q_PROPERTY(QString keyB READ keyB CONSTANT)
    Q_PROPERTY(QString otherAddress READ otherAddress CONSTANT)

public:
    explicit ViewHarness(QObject *parent = nullptr);
    ~ViewHarness() override;

    QString keyA() const;
    QString keyB() const;
    QString otherAddress() const;

    // Ends every model (and waits until their work has ended) and starts over: a new temporary
    // folder, a bridge that answers the default info and status and knows no address, a device
    // key that can be made.
    Q_INVOKABLE void reset();

    // A new model whose saved server is the fake bridge. The harness owns it.
    Q_INVOKABLE orvanta::AppModel *makeModel();
    // Ends `model` and waits until its work has ended.
    Q_INVOKABLE void endModel(QObject *model);

    // Bridge records, as the JSON objects the bridge sends; null or undefined makes the endpoint
    // answer 404.
    Q_INVOKABLE void setInfo(const QVariant &info);
    Q_INVOKABLE void setStatus(const QVariant &status);
    Q_INVOKABLE QVariantMap info() const;
    Q_INVOKABLE QVariantMap status() const;
    // "orvanta" or "dogecoin".
    Q_INVOKABLE void setView(const QString &network, const QString &address, const QVariant &view);
    Q_INVOKABLE void setDeposits(const QString &address, const QVariant &deposits);
    // The wallet of `key` known to the bridge on both networks with nothing to spend and no
    // deposits; its address.
    Q_INVOKABLE QString serveWallet(const QString &key);
    // The bridge gives `address` the deposit address derived from it and the bridge's signers, as
    // an honest bridge does; that address.
    Q_INVOKABLE QString serveDepositAddress(const QString &address);
    // A confirmed output of `koinu` (a decimal text) to `address` on `network`, served with its
    // previous transaction; its txid.
    Q_INVOKABLE QString fund(const QString &address, const QString &network, const QString &koinu,
                             int seed = 0x42);
    // Every request for `method` and `path` (relative to the bridge's base) answered with
    // `status` and the JSON `body` until removed; a status of 0 holds the requests unanswered.
    Q_INVOKABLE void override(const QString &method, const QString &path, int status,
                              const QVariant &body = {});
    Q_INVOKABLE void removeOverride(const QString &method, const QString &path);
    // How many requests for `path` (or under it, when it ends with "/") have arrived.
    Q_INVOKABLE int requestCount(const QString &method, const QString &path) const;
    Q_INVOKABLE QString addressOf(const QString &key) const;

    // What a model keeps of its own payments, set directly: a list of plain objects with the
    // fields of Outgoing and Withdrawal.
    Q_INVOKABLE void setOutgoing(QObject *model, const QVariantList &records);
    Q_INVOKABLE void setWithdrawals(QObject *model, const QVariantList &records);

    // A setting as the next model finds it at start-up; an undefined value removes it.
    Q_INVOKABLE void presetSetting(const QString &key, const QVariant &value);
    // The vault holds the wallet of `key` and the settings no address: what a setup cut off between
    // the two leaves (the next model finds an unfinished wallet).
    Q_INVOKABLE void storeKeyWithoutAddress(const QString &key);
    // The names of the files in the vault's folder, sorted.
    Q_INVOKABLE QStringList vaultFileNames() const;
    // A secure element that cannot keep a device key here, or the working one again.
    Q_INVOKABLE void setSecureElementAvailable(bool available);
    // How many times the person was asked for the device password.
    Q_INVOKABLE int presenceRequests() const;

private:
    AppModel::Environment environment() const;
    void installElement(bool available);

    std::unique_ptr<vaulttest::TempDir> tmp_;
    std::shared_ptr<vaulttest::ScriptedPresence> presence_;
    TestAuthority authority_;
    FakeBridge bridge_{authority_.issue()};
    std::unique_ptr<BridgeState> state_;
    std::vector<std::unique_ptr<AppModel>> models_;
};

} // namespace orvanta::test
