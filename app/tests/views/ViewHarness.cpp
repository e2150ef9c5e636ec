/*
 * Builds the test world that QML reaches as `harness` and keeps it in shared state: a fake HTTPS
 * bridge that listens for the harness's whole life, plus a temporary folder, scripted presence,
 * software secure element and bridge state that reset() replaces. makeModel() points each AppModel
 * at that folder, the bridge's URL and the test authority's certificate. The setters turn QML
 * values (maps, lists, decimal texts) into the bridge's JSON records or into a model's own payment
 * lists. reset() ends every model before replacing the folder and the bridge state, so no model
 * outlives the files its vault and settings use.
 */
#include "ViewHarness.h"

#include "support/ModelFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QSettings>
#include <QTest>

#include <fstream>

namespace orvanta::test {

namespace {

using namespace std::chrono_literals;

// Notifications go nowhere.
class QuietNotifier final : public Notifier {
public:
    void post(const QString &, const QString &) override {}
};

// A value that is not a map gives an empty object, because toMap() returns an empty map for it.
QJsonObject objectOf(const QVariant &value)
{
    return QJsonObject::fromVariantMap(value.toMap());
}

// QML's undefined arrives as an invalid QVariant and null as a null one; both count as nothing.
bool isNothing(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Amounts come as decimal text, so a value above 2^53 keeps digits a JavaScript number would
// round; text that is not a number gives 0.
std::uint64_t koinuOf(const QVariant &value)
{
    return value.toString().toULongLong();
}

} // namespace

ViewHarness::ViewHarness(QObject *parent) : QObject(parent)
{
    // Every model and every BridgeState depends on the listening bridge, so qFatal aborts the
    // whole run when it cannot listen.
    if (!bridge_.listen())
        qFatal("the fake bridge cannot listen");
    reset();
}

ViewHarness::~ViewHarness()
{
    for (auto &model : models_)
        endModel(model.get());
}

QString ViewHarness::keyA() const
{
    return modeltest::kKeyA;
}

QString ViewHarness::keyB() const
{
    return modeltest::kKeyB;
}

QString ViewHarness::otherAddress() const
{
    return modeltest::kOtherAddress;
}

void ViewHarness::reset()
{
    // endModel erases the model it ends, so each pass shrinks the vector until it is empty.
    while (!models_.empty())
        endModel(models_.back().get());
    state_.reset();
    // Replacing the pointer deletes the old temporary folder, along with the vault and settings of
    // models that have already ended.
    tmp_ = std::make_unique<vaulttest::TempDir>();
    presence_ = std::make_shared<vaulttest::ScriptedPresence>(vaulttest::kPassword);
    // Must follow the new folder and presence, since the element keeps its device key under tmp_
    // and asks presence_ for the password.
    installElement(true);
    state_ = std::make_unique<BridgeState>(bridge_);
    state_->info = modeltest::infoJson();
    state_->status = modeltest::statusJson();
}

void ViewHarness::installElement(bool available)
{
    // A device folder under a plain file cannot be made: no device key can be kept there.
    std::filesystem::path device = tmp_->path() / "device";
    // For example, the device path becomes <tmp>/not-a-folder/device; its parent is a regular file
    // holding "x", so the folder cannot be created.
    if (!available) {
        const auto blocker = tmp_->path() / "not-a-folder";
        std::ofstream(blocker) << "x";
        device = blocker / "device";
    }
    SecureElement::install(
        std::make_shared<SoftwareSecureElement>(device, presence_, vaulttest::kTestCost));
}

void ViewHarness::setSecureElementAvailable(bool available)
{
    // The model's vault keeps the element it was made with: its device folder itself goes (moved
    // aside, a plain file in its place, where no device key can be kept) or comes back.
    const std::filesystem::path device = tmp_->path() / "device";
    const std::filesystem::path away = tmp_->path() / "device-away";
    std::error_code error;
    // The error_code keeps each filesystem step quiet, for example when no device folder exists
    // yet to move aside.
    if (!available) {
        std::filesystem::rename(device, away, error);
        std::ofstream(device) << "x";
    } else if (std::filesystem::is_regular_file(device, error)) {
        std::filesystem::remove(device, error);
        std::filesystem::rename(away, device, error);
    }
}

void ViewHarness::storeKeyWithoutAddress(const QString &key)
{
    // Writes the key into the vault folder alone and touches no setting, so the next model finds
    // no address for it.
    VaultStore(tmp_->path() / "vault").save(key.toStdString());
}

QStringList ViewHarness::vaultFileNames() const
{
    QStringList names;
    for (const auto &[name, content] : vaulttest::snapshot(tmp_->path() / "vault"))
        names << QString::fromStdString(name);
    return names;
}

int ViewHarness::presenceRequests() const
{
    return int(presence_->asked().size());
}

AppModel::Environment ViewHarness::environment() const
{
    AppModel::Environment e;
    // Depends only on tmp_, so presetSetting() and makeModel() agree on this path until the next
    // reset().
    e.settingsFile = QString::fromStdString((tmp_->path() / "config" / "settings.conf").string());
    e.vaultDir = tmp_->path() / "vault";
    e.api.caCertificates = {authority_.certificate()};
    // Only an answer meant to be silent runs out of time, however slow the machine.
    e.api.timeout = 30s;
    e.pollInterval = 60s;
    // Kept short so reconnects and follow-up refreshes happen well inside a test's wait.
    e.reconnectDelay = 100ms;
    e.refreshSoonDelay = 100ms;
    e.streamSilence = 30s;
    e.notifier = std::make_shared<QuietNotifier>();
    return e;
}

AppModel *ViewHarness::makeModel()
{
    const AppModel::Environment e = environment();
    {
        // Scoped so the QSettings object is destroyed and writes the file before the model reads
        // it; a server preset by presetSetting() is left as it is.
        QSettings settings(e.settingsFile, QSettings::IniFormat);
        if (!settings.contains(QStringLiteral("server")))
            settings.setValue(QStringLiteral("server"), bridge_.url().toString());
    }
    models_.push_back(std::make_unique<AppModel>(e));
    AppModel *model = models_.back().get();
    // The network starts only after the model is in models_, so endModel() can always find it.
    model->startNetwork();
    // Keeps QML's garbage collector from deleting a model that models_ owns.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

void ViewHarness::endModel(QObject *model)
{
    for (auto it = models_.begin(); it != models_.end(); ++it) {
        if (it->get() != model)
            continue;
        // Taken before the erase, because the model is gone afterwards; the weak pointer expires
        // once the model's last pending task lets go of its token.
        const std::weak_ptr<const void> token = (*it)->tasksToken();
        models_.erase(it);
        // The event loop keeps running so those tasks can finish; after 60 seconds this only
        // warns, and the test is not failed.
        if (!QTest::qWaitFor([&] { return token.expired(); }, 60'000))
            qWarning("a coroutine of an ended model is still waiting");
        return;
    }
}

void ViewHarness::setInfo(const QVariant &info)
{
    // Null makes the endpoint answer 404; a record removes that override so the stored info is
    // served again.
    if (isNothing(info))
        state_->override("GET", "api/info",
                         FakeBridge::Answer::json(404, R"({"error":"not found"})"));
    else {
        state_->removeOverride("GET", "api/info");
        state_->info = objectOf(info);
    }
}

void ViewHarness::setStatus(const QVariant &status)
{
    if (isNothing(status))
        state_->override("GET", "api/status",
                         FakeBridge::Answer::json(404, R"({"error":"not found"})"));
    else {
        state_->removeOverride("GET", "api/status");
        state_->status = objectOf(status);
    }
}

QVariantMap ViewHarness::info() const
{
    return state_->info.toVariantMap();
}

QVariantMap ViewHarness::status() const
{
    return state_->status.toVariantMap();
}

void ViewHarness::setView(const QString &network, const QString &address, const QVariant &view)
{
    // Any network word other than "dogecoin" selects the Orvanta views.
    auto &views =
        network == QLatin1String("dogecoin") ? state_->dogecoinViews : state_->orvantaViews;
    if (isNothing(view))
        views.remove(address);
    else
        views.insert(address, objectOf(view));
}

void ViewHarness::setDeposits(const QString &address, const QVariant &deposits)
{
    // A value that is not a list stores an empty deposit array.
    state_->deposits.insert(address, QJsonArray::fromVariantList(deposits.toList()));
}

QString ViewHarness::serveWallet(const QString &key)
{
    const QString address = addressOf(key);
    // Replaces any view already set for that address on either network.
    state_->orvantaViews.insert(address, modeltest::viewJson(address));
    state_->dogecoinViews.insert(address, modeltest::viewJson(address));
    state_->deposits.insert(address, QJsonArray());
    return address;
}

QString ViewHarness::serveDepositAddress(const QString &address)
{
    // Derived from the same signers the fixtures use, so it matches what the client computes on
    // its own.
    const QString deposit = CoreClient::depositAddress(address, modeltest::signers());
    state_->depositAddresses.insert(address, deposit);
    return deposit;
}

QString ViewHarness::fund(const QString &address, const QString &network, const QString &koinu,
                          int seed)
{
    // Any network word other than "orvanta" funds the Dogecoin side.
    const bool orvanta = network == QLatin1String("orvanta");
    const QString script = CoreClient::decodeAddress(address);
    const std::uint64_t value = koinu.toULongLong();
    const modeltest::Funding f =
        modeltest::funding(script, {value}, static_cast<unsigned char>(seed));
    auto &views = orvanta ? state_->orvantaViews : state_->dogecoinViews;
    auto &raw = orvanta ? state_->orvantaRawTxs : state_->dogecoinRawTxs;
    // Appends to the address's current view, or starts from a fresh one, so repeated funding adds
    // outputs rather than replacing them.
    QJsonObject view = views.value(address, modeltest::viewJson(address));
    QJsonArray utxos = view.value(QStringLiteral("utxos")).toArray();
    utxos.append(modeltest::utxoJson(f.txid, 0, value, script, 3));
    view.insert(QStringLiteral("utxos"), utxos);
    views.insert(address, view);
    // The whole previous transaction is served under its txid next to the new output.
    raw.insert(f.txid, f.hex);
    return f.txid;
}

void ViewHarness::override(const QString &method, const QString &path, int status,
                           const QVariant &body)
{
    // Without a body, a fixed "unavailable" error object is sent.
    const QByteArray json = isNothing(body)
                                ? QByteArray(R"({"error":"unavailable"})")
                                : QJsonDocument(objectOf(body)).toJson(QJsonDocument::Compact);
    state_->override(method.toLatin1(), path.toLatin1(),
                     status == 0 ? FakeBridge::Answer::held()
                                 : FakeBridge::Answer::json(status, json));
}

void ViewHarness::removeOverride(const QString &method, const QString &path)
{
    state_->removeOverride(method.toLatin1(), path.toLatin1());
}

int ViewHarness::requestCount(const QString &method, const QString &path) const
{
    return state_->count(method.toLatin1(), path.toLatin1());
}

QString ViewHarness::addressOf(const QString &key) const
{
    return modeltest::addressOf(key);
}

void ViewHarness::setOutgoing(QObject *model, const QVariantList &records)
{
    auto *appModel = qobject_cast<AppModel *>(model);
    // Anything that is not an AppModel is ignored without a message.
    if (!appModel)
        return;
    QList<Outgoing> list;
    for (const QVariant &item : records) {
        const QVariantMap m = item.toMap();
        Outgoing o;
        o.txid = m.value(QStringLiteral("txid")).toString();
        // An unrecognised network word falls back to Dogecoin, and an unrecognised kind falls back
        // to send.
        o.network = networkFromRawValue(m.value(QStringLiteral("network")).toString())
                        .value_or(Network::dogecoin);
        o.kind = outgoingKindOfWord(m.value(QStringLiteral("kind")).toString())
                     .value_or(PaymentKind::send);
        o.to = m.value(QStringLiteral("to")).toString();
        o.amount = koinuOf(m.value(QStringLiteral("amount")));
        o.change = koinuOf(m.value(QStringLiteral("change")));
        // Each record is stamped with the current time; the records carry no time of their own.
        o.time = referenceSecondsNow();
        list.append(o);
    }
    testAccess(*appModel).setOutgoing(list);
}

void ViewHarness::setWithdrawals(QObject *model, const QVariantList &records)
{
    auto *appModel = qobject_cast<AppModel *>(model);
    if (!appModel)
        return;
    QList<Withdrawal> list;
    for (const QVariant &item : records) {
        const QVariantMap m = item.toMap();
        Withdrawal w;
        w.txid = m.value(QStringLiteral("txid")).toString();
        w.to = m.value(QStringLiteral("to")).toString();
        w.amount = koinuOf(m.value(QStringLiteral("amount")));
        w.status = PayoutStatus::fromWord(m.value(QStringLiteral("status")).toString());
        w.time = referenceSecondsNow();
        // The optional fields are set only when the record names them, so an absent key leaves the
        // field at its default.
        if (m.contains(QStringLiteral("pays")))
            w.pays = m.value(QStringLiteral("pays")).toString();
        if (m.contains(QStringLiteral("paymentTxid")))
            w.paymentTxid = m.value(QStringLiteral("paymentTxid")).toString();
        if (m.contains(QStringLiteral("paymentConfirmations")))
            w.paymentConfirmations = m.value(QStringLiteral("paymentConfirmations")).toLongLong();
        list.append(w);
    }
    testAccess(*appModel).setWithdrawals(list);
}

void ViewHarness::presetSetting(const QString &key, const QVariant &value)
{
    // Writes to the same file that environment() gives the next model, so that model reads the
    // value at start-up.
    QSettings settings(environment().settingsFile, QSettings::IniFormat);
    if (isNothing(value))
        settings.remove(key);
    else
        settings.setValue(key, value);
}

} // namespace orvanta::test
