// AppModel: the one state object of the application. It lives on the GUI thread for the whole run;
// every view reads its properties and calls its operations. Its concerns live in separate files:
// AppModel.cpp (state, settings, start-up, the server), AppModelRefresh.cpp (refresh, poll loop,
// event stream), AppModelInFlight.cpp (payments in flight, withdrawals, notifications),
// AppModelLists.cpp (the lists the window repeats), AppModelLifecycle.cpp (the wallet's key) and
// AppModelPayments.cpp (preparing and confirming payments). The records it keeps are in
// Records.h.
//
// Observation. Every stored property has a NOTIFY signal. On-change properties (server, address,
// dogeNote, connectionError, streaming, refreshing, refreshAgain, backupRevision, vaultProblem,
// depositAddress, knownDepositStatus, settingsProblem) signal only when the new value differs;
// every-write properties (info, status, vm, doge, deposits, pendingBackup, review, outgoing,
// withdrawals) signal on every write, and the two lists on every in-place edit, even one that
// changed nothing.
//
// For QML. The model is one QObject; bind to its properties and call its invokables:
//
//   server            url      the bridge's base URL                  defaultServer (constant)
//   info              BridgeInfo or undefined       status     BridgeStatus or undefined
//   address           string or undefined           hasWalletFile   bool: "wallet-key.bin" exists
//   unfinishedWallet  bool: the vault holds a wallet key but there is no address (its setup was
//                     cut off before the address was stored); openUnfinishedWallet() opens it
//   secureElementAvailable   bool: a key can be protected on this computer
//   vm, doge          AddressView or undefined (Orvanta, Dogecoin)
//   dogeNote, connectionError, depositAddress       string or undefined
//   deposits          list<DepositEntry>            streaming, refreshing, refreshAgain   bool
//   pendingBackup     BackupPrompt or undefined, writable (the sheet sets it to null on close)
//   review            PendingPayment or undefined, writable (the sheet sets it to null on close)
//   backupRevision    number                        backupConfirmed, backupRequired       bool
//   vaultProblem      a Kinds.VaultFailure (Invalidated, Missing or Corrupt) or undefined
//   hasVaultProblem   bool: vaultProblem is Invalidated, Missing or Corrupt: the key no longer
//                     unlocks here (the vault bar offers restore and removal)
//   vaultProblemMessage  the problem's sentence, "" without one
//   outgoing          list<Outgoing>                withdrawals   list<Withdrawal>
//   knownDepositStatus   object (deposit id to status) or undefined
//
// The lists that the window repeats are item models of the model (RowList.h), each row its one
// role, kept from the values above: a refresh that brings the same values changes no row, and one
// that changes a record changes its row alone.
//   inFlightCards     role `card` (InFlightCardData): the in-flight cards of info, deposits,
//                     withdrawals, outgoing and status, keyed by the card's id
//   orvantaActivity, dogecoinActivity   role `row` (ActivityRow): the activity rows of vm and
//                     doge, keyed by the transaction id
//   depositRows       role `row` (DepositRow: the DepositEntry and its state): deposits, keyed by
//                     the deposit's id
//   withdrawalRows    role `row` (Withdrawal): withdrawals, keyed by the transaction id
//
// Records are value types read field by field, nested values included:
// `model.vm.history[i].confirmations`, `model.review.plan.outputs[0].address`,
// `model.withdrawals[i].status`, `model.status.dogecoinSync.progress`. Their optional fields read
// as undefined when absent. koinu counts (Outgoing amount and change, PendingPayment koinu, plan
// fee, totalIn and output values) read as exact decimal texts, since QML numbers are doubles.
// Texts from the bridge are plain text: show them with Text.PlainText. What a view tells apart
// reads as a kind of model/Kinds.h, registered as `Kinds`: a network
// (`model.review.network === Kinds.Network.Dogecoin`), a deposit row's and a withdrawal's
// `state`, an in-flight card's `progress` and the vault problem.
//
// Operations that can fail return a ModelCall; `call.then(function (r) {...})` receives r.ok,
// r.message (the error's own text on failure) and r.value:
//   setServer(url), requestRefresh()
//   prepareSend(to, amount, network)  network a Kinds.Network; sets review
//   prepareMoveIn(amount), prepareWithdraw(to, amount)               set review
//                                     (r.value: the prepared payment, as review; `to` as typed,
//                                     the spaces and tabs around it are dropped)
//   confirm(payment)                  r.value: the transaction id
//   createWallet(), importKey(text), revealKey(), unlockKey(reason), removeWallet(), restore(text)
//   openUnfinishedWallet()            takes the address from the vault's key, after the password
// unlockKey only says whether the key unlocks (and belongs to `address`); the key never leaves the
// model. removeWallet is done when it returns. Each operation has started when it returns.
// Operations that cannot fail return nothing: confirmBackup(), clearWallet(), removeVaultFiles().
// A payment's heading is payment.title. The texts the views show for the model's values are not
// the model's: they come from the text rules beside it (model/ViewTexts.h and its siblings), which
// QML reaches as singletons of the window's module.
#pragma once

#include "bridge/API.h"
#include "bridge/BridgeRecords.h"
#include "bridge/EventStream.h"
#include "common/SecureBytes.h"
#include "model/Kinds.h"
#include "model/ModelCall.h"
#include "model/ModelLife.h"
#include "model/Records.h"
#include "model/RowList.h"
#include "model/SettingsKeys.h"
#include "model/StoredList.h"
#include "model/TransferTexts.h"
#include "model/ViewTexts.h"
#include "platform/Notifier.h"
#include "platform/SettingsStore.h"
#include "vault/VaultStore.h"

#include <QList>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QVariant>

#include <QCoroTask>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace orvanta {

// Not final: the window's QML module registers it as a type (see app/qml/cpp/ModelTypes.h).
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl server READ server NOTIFY serverChanged)
    Q_PROPERTY(QUrl defaultServer READ defaultServer CONSTANT)
    Q_PROPERTY(QVariant info READ qmlInfo NOTIFY infoChanged)
    Q_PROPERTY(QVariant status READ qmlStatus NOTIFY statusChanged)
    Q_PROPERTY(QVariant address READ qmlAddress NOTIFY addressChanged)
    Q_PROPERTY(bool hasWalletFile READ hasWalletFile NOTIFY walletFilesChanged)
    Q_PROPERTY(bool unfinishedWallet READ unfinishedWallet NOTIFY walletFilesChanged)
    Q_PROPERTY(bool secureElementAvailable READ secureElementAvailable CONSTANT)
    Q_PROPERTY(QVariant vm READ qmlVm NOTIFY vmChanged)
    Q_PROPERTY(QVariant doge READ qmlDoge NOTIFY dogeChanged)
    Q_PROPERTY(QVariant dogeNote READ qmlDogeNote NOTIFY dogeNoteChanged)
    Q_PROPERTY(QList<orvanta::DepositEntry> deposits READ deposits NOTIFY depositsChanged)
    Q_PROPERTY(QVariant connectionError READ qmlConnectionError NOTIFY connectionErrorChanged)
    Q_PROPERTY(bool streaming READ streaming NOTIFY streamingChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool refreshAgain READ refreshAgain NOTIFY refreshAgainChanged)
    Q_PROPERTY(QVariant pendingBackup READ qmlPendingBackup WRITE setQmlPendingBackup NOTIFY
                   pendingBackupChanged)
    Q_PROPERTY(qint64 backupRevision READ backupRevision NOTIFY backupRevisionChanged)
    Q_PROPERTY(bool backupConfirmed READ backupConfirmed NOTIFY backupStateChanged)
    Q_PROPERTY(bool backupRequired READ backupRequired NOTIFY backupStateChanged)
    Q_PROPERTY(QVariant vaultProblem READ qmlVaultProblem NOTIFY vaultProblemChanged)
    Q_PROPERTY(bool hasVaultProblem READ hasVaultProblem NOTIFY vaultProblemChanged)
    Q_PROPERTY(QString vaultProblemMessage READ vaultProblemMessage NOTIFY vaultProblemChanged)
    // Why the settings file was not used (the model then runs on defaults and stores nothing), or
    // why the last write of the settings failed; empty while they are used and saved.
    Q_PROPERTY(QString settingsProblem READ settingsProblem NOTIFY settingsProblemChanged)
    Q_PROPERTY(QVariant review READ qmlReview WRITE setQmlReview NOTIFY reviewChanged)
    Q_PROPERTY(QVariant depositAddress READ qmlDepositAddress NOTIFY depositAddressChanged)
    Q_PROPERTY(QList<orvanta::Outgoing> outgoing READ outgoing NOTIFY outgoingChanged)
    Q_PROPERTY(QList<orvanta::Withdrawal> withdrawals READ withdrawals NOTIFY withdrawalsChanged)
    Q_PROPERTY(
        QVariant knownDepositStatus READ qmlKnownDepositStatus NOTIFY knownDepositStatusChanged)
    Q_PROPERTY(QObject *inFlightCards READ qmlInFlightCards CONSTANT)
    Q_PROPERTY(QObject *orvantaActivity READ qmlOrvantaActivity CONSTANT)
    Q_PROPERTY(QObject *dogecoinActivity READ qmlDogecoinActivity CONSTANT)
    Q_PROPERTY(QObject *depositRows READ qmlDepositRows CONSTANT)
    Q_PROPERTY(QObject *withdrawalRows READ qmlWithdrawalRows CONSTANT)

public:
    using Outgoing = orvanta::Outgoing;
    using Withdrawal = orvanta::Withdrawal;

    // What the model runs on. The application uses the defaults; tests point every part at
    // temporary folders, a bridge of their own and shorter waits.
    struct Environment {
        QString settingsFile = SettingsStore::defaultFilePath();
        // None: the folder of the application's one vault (VaultStore::shared).
        std::optional<std::filesystem::path> vaultDir;
        // The secure element that protects the vault's key; null: the one installed for the
        // process (SecureElement::current) when the model is made.
        std::shared_ptr<SecureElement> secureElement;
        // The bridge requests' transport; the event stream trusts the same authorities.
        API::Options api;
        std::chrono::milliseconds pollInterval{15'000};
        std::chrono::milliseconds reconnectDelay{3'000};
        std::chrono::milliseconds refreshSoonDelay{2'000};
        std::chrono::milliseconds streamSilence{60'000};
        // Null: the desktop's notification service on the session bus.
        std::shared_ptr<Notifier> notifier;
        // Null: the system clock. Seconds since 2001-01-01 00:00:00 UTC.
        std::function<double()> clock;
    };

    // At most this many records of a list are stored.
    static constexpr qsizetype kMaxStoredRecords = StoredList<Outgoing>::kMaxStored;

    static const QUrl &defaultServer();

    // Runs the start-up: reads the settings, makes the bridge client and loads the lists. The poll
    // loop and the event stream wait for startNetwork.
    explicit AppModel(QObject *parent = nullptr);
    explicit AppModel(Environment environment, QObject *parent = nullptr);
    // Stops both loops: every coroutine of the model ends, from the event loop, without touching
    // it again. Waits for a vault job that is running: the application shuts its presence prompt
    // down first (PresencePrompt::shutDown), so that no job still waits for the user.
    ~AppModel() override;

    // Starts the poll loop and the event stream, which run until the model goes; a later call does
    // nothing. `caCertificates`, when given, take the place of the environment's from now on, for
    // every bridge request and stream. The application starts the network once its window has
    // drawn its first frame, so that neither the network's set-up nor the reading of the
    // authorities delays it.
    void startNetwork(std::optional<QList<QSslCertificate>> caCertificates = std::nullopt);

    // Expires once the model is gone and every coroutine it started has ended.
    std::weak_ptr<const void> tasksToken() const { return life_; }

    // Stored properties.
    const QUrl &server() const { return server_; }
    const std::optional<BridgeInfo> &info() const { return info_; }
    const std::optional<BridgeStatus> &status() const { return status_; }
    const std::optional<QString> &address() const { return address_; }
    const std::optional<AddressView> &vm() const { return vm_; }
    const std::optional<AddressView> &doge() const { return doge_; }
    const std::optional<QString> &dogeNote() const { return dogeNote_; }
    const QList<DepositEntry> &deposits() const { return deposits_; }
    const std::optional<QString> &connectionError() const { return connectionError_; }
    bool streaming() const { return streaming_; }
    bool refreshing() const { return refreshing_; }
    bool refreshAgain() const { return refreshAgain_; }
    const std::optional<BackupPrompt> &pendingBackup() const { return pendingBackup_; }
    qint64 backupRevision() const { return backupRevision_; }
    const std::optional<VaultFailure::Kind> &vaultProblem() const { return vaultProblem_; }
    // The vault problem is one that lasts (invalidated, missing, corrupt): the key no longer
    // unlocks on this computer, and the wallet can only be restored or removed.
    bool hasVaultProblem() const;
    const std::optional<PendingPayment> &review() const { return review_; }
    const std::optional<QString> &depositAddress() const { return depositAddress_; }
    const QList<Outgoing> &outgoing() const { return outgoing_.records(); }
    const QList<Withdrawal> &withdrawals() const { return withdrawals_.records(); }
    const std::optional<QMap<QString, DepositStatus>> &knownDepositStatus() const
    {
        return knownDepositStatus_;
    }

    // The lists the window repeats.
    const RowList<InFlightCardData> &inFlightCards() const { return inFlightCards_; }
    const RowList<ActivityRow> &activity(Network network) const
    {
        return network == Network::orvanta ? orvantaActivity_ : dogecoinActivity_;
    }
    const RowList<DepositEntry, DepositRow> &depositRows() const { return depositRows_; }
    const RowList<Withdrawal> &withdrawalRows() const { return withdrawalRows_; }

    // The server: stores it and the setting, points the bridge client at it, forgets the old
    // bridge's data and refreshes. Cannot fail.
    Q_INVOKABLE orvanta::ModelCall setServer(const QUrl &server);

    // Refresh. Runs a refresh now, or asks the one running to run once more. Cannot fail.
    Q_INVOKABLE orvanta::ModelCall requestRefresh();

    // The wallet's key. Creating and importing are refused while the model shows a wallet whose
    // file is there; an unfinished wallet's files are set aside first (tag "stale", nothing is
    // deleted).
    Q_INVOKABLE orvanta::ModelCall createWallet();
    // Onboarding's import: the typed key read by the core, installed and counted as backed up.
    Q_INVOKABLE orvanta::ModelCall importKey(const QString &text);
    // Opens the unfinished wallet: unlocks the vault's key once (asking the user, "open the wallet
    // on this computer"), stores its address and shows it. Its backup is required unless it was
    // confirmed before: a created key whose setup was cut off was never shown to the user. An
    // unlock failure is raised as it is; with an address already, nothing happens.
    Q_INVOKABLE orvanta::ModelCall openUnfinishedWallet();
    Q_INVOKABLE void confirmBackup();
    bool backupConfirmed() const;
    bool backupRequired() const;
    Q_INVOKABLE orvanta::ModelCall revealKey();
    // Unlocks the key with `reason` shown to the user and checks that it belongs to `address`.
    // The key itself stays inside the model: this only says whether the unlock succeeded.
    Q_INVOKABLE orvanta::ModelCall unlockKey(const QString &reason);
    Q_INVOKABLE void clearWallet();
    Q_INVOKABLE orvanta::ModelCall removeWallet();
    // Deletes the vault's files (set-aside copies stay); for the settings view's removal, after
    // unlockKey succeeded. Never fails.
    Q_INVOKABLE void removeVaultFiles();
    Q_INVOKABLE orvanta::ModelCall restore(const QString &text);
    // For a forgotten device password: gives up this computer's device key (the vault's files
    // stay, to be replaced by a restore), marks a wallet's key as one that no longer opens here
    // and asks the views to open the restore sheet (restoreRequested).
    Q_INVOKABLE orvanta::ModelCall forgetDeviceKey();
    bool hasWalletFile() const;
    // The vault holds a wallet key and the model has no address.
    bool unfinishedWallet() const;
    // Why the settings file was not used; empty when it was.
    QString settingsProblem() const { return settings_.problem().value_or(QString()); }
    // Whether the secure element can protect a key here (without it, creating and importing a
    // wallet are refused).
    bool secureElementAvailable() const;

    // Payments.
    // `to` as typed: spaces and tabs around it are dropped here (before the wallet core reads
    // it), the same for a withdrawal's payout address; the amount is read as typed.
    Q_INVOKABLE orvanta::ModelCall prepareSend(const QString &to, const QString &amount,
                                               orvanta::kinds::Network network);
    Q_INVOKABLE orvanta::ModelCall prepareMoveIn(const QString &amount);
    Q_INVOKABLE orvanta::ModelCall prepareWithdraw(const QString &to, const QString &amount);
    Q_INVOKABLE orvanta::ModelCall confirm(const orvanta::PendingPayment &payment);

    // "The bridge changed while this payment was being prepared. Try again."
    static const QString kBridgeChangedMessage;

signals:
    void serverChanged();
    void infoChanged();
    void statusChanged();
    void addressChanged();
    // The vault's files may have changed: hasWalletFile and unfinishedWallet are to be read again.
    void walletFilesChanged();
    void vmChanged();
    void dogeChanged();
    void dogeNoteChanged();
    void depositsChanged();
    void connectionErrorChanged();
    void streamingChanged();
    void refreshingChanged();
    void refreshAgainChanged();
    void pendingBackupChanged();
    void backupRevisionChanged();
    void backupStateChanged();
    void vaultProblemChanged();
    void reviewChanged();
    void depositAddressChanged();
    void outgoingChanged();
    void withdrawalsChanged();
    void knownDepositStatusChanged();
    void settingsProblemChanged();
    // The restore sheet is wanted (after the device key was given up).
    void restoreRequested();

private:
    // Tests and benchmarks arrange a state through it.
    friend class AppModelTestAccess;

    // Setters with the notify behaviour above, for the model's own parts. A change of `address` to
    // another value also resets what belonged to the old one: vm, doge, deposits and
    // knownDepositStatus start over, and the two lists are those stored for the new address (empty
    // when it is absent).
    void setInfo(std::optional<BridgeInfo> value);
    void setStatus(std::optional<BridgeStatus> value);
    void setAddress(std::optional<QString> value);
    void setVm(std::optional<AddressView> value);
    void setDoge(std::optional<AddressView> value);
    void setDogeNote(std::optional<QString> value);
    void setDeposits(QList<DepositEntry> value);
    void setConnectionError(std::optional<QString> value);
    void setStreaming(bool value);
    void setRefreshing(bool value);
    void setRefreshAgain(bool value);
    void setPendingBackup(std::optional<BackupPrompt> value);
    void setBackupRevision(qint64 value);
    void setVaultProblem(std::optional<VaultFailure::Kind> value);
    void setReview(std::optional<PendingPayment> value);
    void setDepositAddress(std::optional<QString> value);
    void setOutgoing(QList<Outgoing> value);
    void setWithdrawals(QList<Withdrawal> value);
    void setKnownDepositStatus(std::optional<QMap<QString, DepositStatus>> value);

    // Payments in flight and withdrawals: the stored lists of the current address.
    void loadOutgoing();
    void loadWithdrawals();
    // At most the newest kMaxStoredRecords records, under the key of the current address.
    void saveOutgoing();
    void saveWithdrawals();
    void recordOutgoing(Outgoing record);
    void recordWithdrawal(Withdrawal record);
    void dropOutgoing(const QString &txid);
    void reconcileOutgoing(Network network, const QList<HistoryEntry> &history);
    void notifyDeposits();

    // Where an installed key comes from, which says its backup flag: a created key's backup is
    // required, an imported key's is done. The flag is stored before the address.
    enum class KeyOrigin { created, imported };
    // Installs `key` as the wallet's key (create, import).
    QCoro::Task<> installKey(SecureString key, KeyOrigin origin);
    // Removes a stored address that the model does not show (its key is gone) before a new key
    // is written to the vault.
    void forgetStoredAddress();

    // What a piece of work started under: it stores its answers only while both still hold.
    struct Context {
        quint64 serverEpoch;
        std::optional<QString> address;
        // False for the steps before the address is read: only the server counts.
        bool addressCounts = true;
    };

    // How one request that a piece of work awaited ended: the answer or its failure, whether the
    // model went away meanwhile (then nothing of it may be touched), and whether the server or the
    // address changed (then the answer belongs to another bridge or wallet).
    template <typename T>
    struct Settled {
        std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
        std::exception_ptr error;
        bool modelGone = false;
        bool stale = false;

        bool current() const { return !modelGone && !stale; }
    };

    // QML's view of the stored properties.
    QVariant qmlInfo() const;
    QVariant qmlStatus() const;
    QVariant qmlAddress() const;
    QVariant qmlVm() const;
    QVariant qmlDoge() const;
    QVariant qmlDogeNote() const;
    QVariant qmlConnectionError() const;
    QVariant qmlPendingBackup() const;
    void setQmlPendingBackup(const QVariant &value);
    QVariant qmlVaultProblem() const;
    QString vaultProblemMessage() const;
    QVariant qmlReview() const;
    void setQmlReview(const QVariant &value);
    QVariant qmlDepositAddress() const;
    QVariant qmlKnownDepositStatus() const;
    // As QObject: Qt 6.4's QML tools know no item model type without the QtQml.Models module;
    // a Repeater takes the list as the item model it is.
    QObject *qmlInFlightCards() { return &inFlightCards_; }
    QObject *qmlOrvantaActivity() { return &orvantaActivity_; }
    QObject *qmlDogecoinActivity() { return &dogecoinActivity_; }
    QObject *qmlDepositRows() { return &depositRows_; }
    QObject *qmlWithdrawalRows() { return &withdrawalRows_; }

    // The lists the window repeats (AppModelLists.cpp): follow the values they are made of.
    void followListSources();
    void updateInFlightCards();
    void updateActivity(Network network);

    // What the in-flight cards were last made of: the same sources make the same cards, so a
    // write that brings equal values makes none.
    struct InFlightSources {
        std::optional<QString> vmFee;
        std::optional<QString> stalled;
        QList<DepositEntry> deposits;
        QList<Withdrawal> withdrawals;
        QList<Outgoing> outgoing;
        QLocale locale;

        bool operator==(const InFlightSources &) const = default;
    };

    // A ModelCall following `task`.
    ModelCall call(QCoro::Task<QVariant> &&task);
    double now() const;
    bool changeAddress(std::optional<QString> value);
    void resetAddressData();
    void assignServer(const QUrl &value);

    // Refresh (AppModelRefresh.cpp).
    QCoro::Task<> coalescedRefresh();
    QCoro::Task<> refresh();
    // False when the refresh is to end: the model, the server or the address changed.
    QCoro::Task<bool> refreshDogecoin(Context context);
    QCoro::Task<> pollLoop();
    QCoro::Task<> eventStream();
    QCoro::Task<> refreshSoon();

    // In flight (AppModelInFlight.cpp).
    QCoro::Task<bool> pollWithdrawals(Context context);
    void postNotification(const QString &title, const QString &body);
    // Removes the records of `txid` that one confirmation made from the lists of `address`: the
    // in-memory lists while it is still the current address, else the stored ones.
    void dropRecords(const QString &txid, const std::optional<QString> &address, bool outgoing,
                     bool withdrawal);
    template <typename Record>
    void dropRecord(StoredList<Record> &list, void (AppModel::*changed)(), const QString &txid,
                    const std::optional<QString> &address);

    // Life cycle (AppModelLifecycle.cpp).
    QCoro::Task<QVariant> createWalletTask();
    QCoro::Task<QVariant> importKeyTask(SecureString text);
    QCoro::Task<QVariant> revealKeyTask();
    QCoro::Task<QVariant> unlockKeyTask(QString reason);
    QCoro::Task<QVariant> restoreTask(SecureString text);
    // The key after the user's presence, of the address shown; off the GUI thread.
    QCoro::Task<SecureString> unlock(QString reason);
    QCoro::Task<QVariant> removeWalletTask();
    // Whether a vault job may change which wallet files there are (hasWalletFile,
    // unfinishedWallet).
    enum class VaultWrites { nothing, walletFiles };
    // Runs the vault's blocking `job` on the vault's thread and awaits it. Once it has ended, the
    // model gone is raised first; then, for a job that writes wallet files, walletFilesChanged is
    // emitted whatever its outcome; then the job's exception comes back here.
    QCoro::Task<> vaultJob(std::function<void()> job, VaultWrites writes = VaultWrites::nothing);
    // The wallet key from the vault, asking the user with `reason` (a vault job).
    QCoro::Task<SecureString> loadKey(QString reason);
    QCoro::Task<QVariant> forgetDeviceKeyTask();
    QCoro::Task<QVariant> openUnfinishedWalletTask();

    // Payments (AppModelPayments.cpp).
    QCoro::Task<QVariant> prepareSendTask(QString to, QString amount, kinds::Network network);
    QCoro::Task<QVariant> prepareMoveInTask(QString amount);
    QCoro::Task<QVariant> prepareWithdrawTask(QString to, QString amount);
    QCoro::Task<PendingPayment> preparePayment(PendingPayment::Kind kind, Network network,
                                               QString to, std::uint64_t koinu,
                                               std::optional<QString> data,
                                               std::optional<QString> withdrawalTo,
                                               Context context);
    QCoro::Task<QVariant> confirmTask(PendingPayment payment);

    Context context() const { return {serverEpoch_, address_}; }
    Context serverContext() const { return {serverEpoch_, address_, false}; }
    bool stillCurrent(const Context &context) const;
    // What an operation raises when the model went away while it waited.
    [[noreturn]] static void throwModelGone();

    // Awaits `request`, keeps its failure, and tells whether the work started under `context` may
    // still use what came. Both stay the caller's: `request` is the temporary of the caller's
    // co_await expression and `context` a variable of the caller, so that nothing is copied into
    // this coroutine from that expression (GCC 12 destroys such copies twice).
    template <typename T>
    QCoro::Task<Settled<T>> settle(QCoro::Task<T> &&request, const Context &context);
    // The answer a payment's preparation goes on with, or what it raises: the model is gone, the
    // bridge changed, or the request's own failure.
    template <typename T>
    static T answerForPayment(Settled<T> &&settled);
    // Whether a refresh goes on with a current answer (`Settled::current`, checked before: no model
    // is left to call on otherwise) of a server's request it needs (its parameters, its status):
    // not when the request failed, whose text then becomes the connection error.
    template <typename T>
    bool serverAnswered(const Settled<T> &settled);

    Environment environment_;
    std::shared_ptr<ModelLife> life_ = std::make_shared<ModelLife>();
    SettingsStore settings_;
    VaultStore vault_;
    std::shared_ptr<Notifier> notifier_;
    // The vault's blocking work, one job at a time.
    QThreadPool vaultThread_;
    API *api_ = nullptr;
    EventStream *stream_ = nullptr;
    // Counts the server changes; work tagged with an older value is dropped.
    quint64 serverEpoch_ = 0;
    // Payments whose confirmation is running, by id.
    QSet<QUuid> confirming_;

    QUrl server_;
    std::optional<BridgeInfo> info_;
    std::optional<BridgeStatus> status_;
    std::optional<QString> address_;
    std::optional<AddressView> vm_;
    std::optional<AddressView> doge_;
    std::optional<QString> dogeNote_;
    QList<DepositEntry> deposits_;
    std::optional<QString> connectionError_;
    bool networkStarted_ = false;
    bool streaming_ = false;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    std::optional<BackupPrompt> pendingBackup_;
    qint64 backupRevision_ = 0;
    std::optional<VaultFailure::Kind> vaultProblem_;
    std::optional<PendingPayment> review_;
    std::optional<QString> depositAddress_;
    StoredList<Outgoing> outgoing_{settingsKeys::outgoingPrefix, writeOutgoingList,
                                   readOutgoingList};
    StoredList<Withdrawal> withdrawals_{settingsKeys::withdrawalsPrefix, writeWithdrawalList,
                                        readWithdrawalList};
    std::optional<QMap<QString, DepositStatus>> knownDepositStatus_;
    // The deposits that knownDepositStatus was last made of, while it still is theirs.
    std::optional<QList<DepositEntry>> depositsTold_;
    RowList<InFlightCardData> inFlightCards_{"card", &InFlightCardData::id, this};
    RowList<ActivityRow> orvantaActivity_{"row", &ActivityRow::txid, this};
    RowList<ActivityRow> dogecoinActivity_{"row", &ActivityRow::txid, this};
    RowList<DepositEntry, DepositRow> depositRows_{"row", &DepositEntry::id, this};
    RowList<Withdrawal> withdrawalRows_{"row", &Withdrawal::txid, this};
    std::optional<InFlightSources> inFlightSources_;
};

template <typename T>
QCoro::Task<AppModel::Settled<T>> AppModel::settle(QCoro::Task<T> &&request, const Context &context)
{
    const std::shared_ptr<ModelLife> life = life_;
    Settled<T> settled;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(request);
            settled.value.emplace();
        } else {
            settled.value = co_await std::move(request);
        }
    } catch (...) {
        settled.error = std::current_exception();
    }
    settled.modelGone = life->ended();
    settled.stale = !settled.modelGone && !stillCurrent(context);
    co_return settled;
}

template <typename T>
T AppModel::answerForPayment(Settled<T> &&settled)
{
    if (settled.modelGone)
        throwModelGone();
    if (settled.stale)
        throw ModelError(kBridgeChangedMessage);
    if (settled.error)
        std::rethrow_exception(settled.error);
    return std::move(*settled.value);
}

} // namespace orvanta
