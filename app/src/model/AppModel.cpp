// AppModel's state: start-up, the stored properties with their observation rule, the settings,
// and the server.
#include "model/AppModel.h"

#include "bridge/DecimalDoge.h"
#include "core/CoreClient.h"

#include <cmath>
#include <limits>

namespace orvanta {

namespace {

// The value types that QML receives from the model.
void registerTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<ModelCall>();
        qRegisterMetaType<Outcome>();
        qRegisterMetaType<Outgoing>();
        qRegisterMetaType<Withdrawal>();
        qRegisterMetaType<PendingPayment>();
        qRegisterMetaType<BackupPrompt>();
        qRegisterMetaType<PaymentPlan>();
        qRegisterMetaType<PlannedOutput>();
        qRegisterMetaType<BridgeInfo>();
        qRegisterMetaType<BridgeConfirmationTier>();
        qRegisterMetaType<Signers>();
        qRegisterMetaType<BridgeStatus>();
        qRegisterMetaType<BridgeSync>();
        qRegisterMetaType<BridgeAudit>();
        qRegisterMetaType<BridgePause>();
        qRegisterMetaType<AddressView>();
        qRegisterMetaType<Utxo>();
        qRegisterMetaType<HistoryEntry>();
        qRegisterMetaType<DepositEntry>();
        return true;
    }();
    Q_UNUSED(registered);
}

QCoro::Task<QVariant> withoutValue(QCoro::Task<> task)
{
    co_await task;
    co_return QVariant();
}

} // namespace

const QString AppModel::kBridgeChangedMessage =
    QStringLiteral("The bridge changed while this payment was being prepared. Try again.");

const QUrl &AppModel::defaultServer()
{
    // A reserved name that never resolves: the bridge's answers decide where deposits go, so the
    // built-in server must not be a domain that someone else could register. Until the project
    // runs a bridge, a fresh install shows the connection error until a server is set.
    static const QUrl server(QStringLiteral("https://bridge.orvanta.invalid/"));
    return server;
}

AppModel::AppModel(QObject *parent) : AppModel(Environment{}, parent) {}

AppModel::AppModel(Environment environment, QObject *parent)
    : QObject(parent), environment_(std::move(environment)), settings_(environment_.settingsFile),
      vault_(environment_.vaultDir ? *environment_.vaultDir : VaultStore::shared().dir,
             environment_.secureElement ? environment_.secureElement : SecureElement::current()),
      notifier_(environment_.notifier)
{
    registerTypes();
    connect(&settings_, &SettingsStore::problemChanged, this, &AppModel::settingsProblemChanged);
    vaultThread_.setMaxThreadCount(1);
    if (!notifier_)
        notifier_ = std::make_shared<DesktopNotifier>();

    // The saved server when it reads as a URL, else the default; a bad setting is left as it is.
    server_ = defaultServer();
    if (const std::optional<QString> saved = settings_.text(settingsKeys::server)) {
        const QUrl url(*saved, QUrl::StrictMode);
        if (url.isValid() && !saved->isEmpty())
            server_ = url;
    }
    api_ = new API(server_, environment_.api, this);
    stream_ = new EventStream(
        EventStream::Options{environment_.api.caCertificates, environment_.streamSilence}, this);

    // What writes of an earlier run left when it ended in the middle of one: the vault's folder
    // and the device key's are this run's alone from here on (one program per profile).
    vault_.removeLeftovers();
    vault_.element()->removeLeftovers();

    // The address only while its wallet file is there; the setting itself stays.
    address_ = settings_.text(settingsKeys::address);
    if (address_ && !hasWalletFile())
        address_.reset();
    followListSources();
    loadWithdrawals();
    loadOutgoing();
}

void AppModel::startNetwork(std::optional<QList<QSslCertificate>> caCertificates)
{
    if (networkStarted_)
        return;
    networkStarted_ = true;
    if (caCertificates) {
        environment_.api.caCertificates = std::move(*caCertificates);
        api_->setCaCertificates(environment_.api.caCertificates);
        stream_->setCaCertificates(environment_.api.caCertificates);
    }
    // Notifications need no permission on the desktop. The two loops run until the model goes.
    pollLoop();
    eventStream();
}

AppModel::~AppModel()
{
    life_->end();
    stream_->close();
}

ModelCall AppModel::call(QCoro::Task<QVariant> &&task)
{
    return ModelCall(std::move(task), this);
}

double AppModel::now() const
{
    return environment_.clock ? environment_.clock() : referenceSecondsNow();
}

bool AppModel::stillCurrent(const Context &context) const
{
    return serverEpoch_ == context.serverEpoch &&
           (!context.addressCounts || address_ == context.address);
}

void AppModel::throwModelGone()
{
    throw ModelError(QStringLiteral("The wallet closed before this finished."));
}

// ---- stored properties ----

void AppModel::assignServer(const QUrl &value)
{
    if (value == server_) {
        server_ = value;
        return;
    }
    server_ = value;
    emit serverChanged();
}

void AppModel::setInfo(std::optional<BridgeInfo> value)
{
    info_ = std::move(value);
    emit infoChanged();
}

void AppModel::setStatus(std::optional<BridgeStatus> value)
{
    status_ = std::move(value);
    emit statusChanged();
}

void AppModel::setAddress(std::optional<QString> value)
{
    changeAddress(std::move(value));
}

bool AppModel::changeAddress(std::optional<QString> value)
{
    if (value == address_)
        return false;
    address_ = std::move(value);
    emit addressChanged();
    emit walletFilesChanged();
    emit backupStateChanged();
    // Nothing of the old address is shown, or saved under the new one.
    resetAddressData();
    return true;
}

void AppModel::resetAddressData()
{
    setVm(std::nullopt);
    setDoge(std::nullopt);
    setDeposits({});
    setKnownDepositStatus(std::nullopt);
    if (address_) {
        loadWithdrawals();
        loadOutgoing();
    } else {
        setWithdrawals({});
        setOutgoing({});
    }
}

void AppModel::setVm(std::optional<AddressView> value)
{
    vm_ = std::move(value);
    emit vmChanged();
}

void AppModel::setDoge(std::optional<AddressView> value)
{
    doge_ = std::move(value);
    emit dogeChanged();
}

void AppModel::setDogeNote(std::optional<QString> value)
{
    if (value == dogeNote_)
        return;
    dogeNote_ = std::move(value);
    emit dogeNoteChanged();
}

void AppModel::setDeposits(QList<DepositEntry> value)
{
    // An equal list keeps the one held: the lists made from it then see at once that it is the
    // one they were made of.
    if (value != deposits_)
        deposits_ = std::move(value);
    emit depositsChanged();
}

void AppModel::setConnectionError(std::optional<QString> value)
{
    if (value == connectionError_)
        return;
    connectionError_ = std::move(value);
    emit connectionErrorChanged();
}

void AppModel::setStreaming(bool value)
{
    if (value == streaming_)
        return;
    streaming_ = value;
    emit streamingChanged();
}

void AppModel::setRefreshing(bool value)
{
    if (value == refreshing_)
        return;
    refreshing_ = value;
    emit refreshingChanged();
}

void AppModel::setRefreshAgain(bool value)
{
    if (value == refreshAgain_)
        return;
    refreshAgain_ = value;
    emit refreshAgainChanged();
}

void AppModel::setPendingBackup(std::optional<BackupPrompt> value)
{
    pendingBackup_ = std::move(value);
    emit pendingBackupChanged();
}

void AppModel::setBackupRevision(qint64 value)
{
    if (value == backupRevision_)
        return;
    backupRevision_ = value;
    emit backupRevisionChanged();
    emit backupStateChanged();
}

void AppModel::setVaultProblem(std::optional<VaultFailure::Kind> value)
{
    if (value == vaultProblem_)
        return;
    vaultProblem_ = value;
    emit vaultProblemChanged();
}

void AppModel::setReview(std::optional<PendingPayment> value)
{
    review_ = std::move(value);
    emit reviewChanged();
}

void AppModel::setDepositAddress(std::optional<QString> value)
{
    if (value == depositAddress_)
        return;
    depositAddress_ = std::move(value);
    emit depositAddressChanged();
}

void AppModel::setOutgoing(QList<Outgoing> value)
{
    outgoing_.assign(std::move(value));
    emit outgoingChanged();
}

void AppModel::setWithdrawals(QList<Withdrawal> value)
{
    withdrawals_.assign(std::move(value));
    emit withdrawalsChanged();
}

void AppModel::setKnownDepositStatus(std::optional<QMap<QString, DepositStatus>> value)
{
    depositsTold_.reset();
    if (value == knownDepositStatus_)
        return;
    knownDepositStatus_ = std::move(value);
    emit knownDepositStatusChanged();
}

// ---- QML's view ----

QVariant AppModel::qmlInfo() const
{
    return optionalVariant(info_);
}

QVariant AppModel::qmlStatus() const
{
    return optionalVariant(status_);
}

QVariant AppModel::qmlAddress() const
{
    return optionalVariant(address_);
}

QVariant AppModel::qmlVm() const
{
    return optionalVariant(vm_);
}

QVariant AppModel::qmlDoge() const
{
    return optionalVariant(doge_);
}

QVariant AppModel::qmlDogeNote() const
{
    return optionalVariant(dogeNote_);
}

QVariant AppModel::qmlConnectionError() const
{
    return optionalVariant(connectionError_);
}

QVariant AppModel::qmlPendingBackup() const
{
    return optionalVariant(pendingBackup_);
}

void AppModel::setQmlPendingBackup(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<BackupPrompt>())
        setPendingBackup(value.value<BackupPrompt>());
    else
        setPendingBackup(std::nullopt);
}

QVariant AppModel::qmlVaultProblem() const
{
    if (!vaultProblem_)
        return {};
    switch (*vaultProblem_) {
    case VaultFailure::cancelled: return QVariant::fromValue(kinds::VaultFailure::Cancelled);
    case VaultFailure::authFailed: return QVariant::fromValue(kinds::VaultFailure::AuthFailed);
    case VaultFailure::invalidated: return QVariant::fromValue(kinds::VaultFailure::Invalidated);
    case VaultFailure::missing: return QVariant::fromValue(kinds::VaultFailure::Missing);
    case VaultFailure::corrupt: return QVariant::fromValue(kinds::VaultFailure::Corrupt);
    }
    return {};
}

QString AppModel::vaultProblemMessage() const
{
    if (!vaultProblem_)
        return {};
    return QString::fromUtf8(VaultFailure::message(*vaultProblem_));
}

QVariant AppModel::qmlReview() const
{
    return optionalVariant(review_);
}

void AppModel::setQmlReview(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<PendingPayment>())
        setReview(value.value<PendingPayment>());
    else
        setReview(std::nullopt);
}

QVariant AppModel::qmlDepositAddress() const
{
    return optionalVariant(depositAddress_);
}

QVariant AppModel::qmlKnownDepositStatus() const
{
    if (!knownDepositStatus_)
        return {};
    QVariantMap map;
    for (auto it = knownDepositStatus_->constBegin(); it != knownDepositStatus_->constEnd(); ++it)
        map.insert(it.key(), it.value().word());
    return map;
}

// ---- the server ----

ModelCall AppModel::setServer(const QUrl &server)
{
    if (server != server_)
        ++serverEpoch_;
    assignServer(server);
    settings_.setText(settingsKeys::server, server.toString(QUrl::FullyEncoded));
    api_->setBase(server);
    setInfo(std::nullopt);
    setVm(std::nullopt);
    setDoge(std::nullopt);
    // The open stream belongs to the old server; the next connection goes to the new one.
    stream_->close();
    return call(withoutValue(coalescedRefresh()));
}

ModelCall AppModel::requestRefresh()
{
    return call(withoutValue(coalescedRefresh()));
}

} // namespace orvanta
