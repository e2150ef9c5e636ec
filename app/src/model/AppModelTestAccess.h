// For tests and benchmarks only: reaches the model's internal setters and bookkeeping, which are
// private because no view may call them, so that a test can arrange a state directly (a list
// already recorded, a view of the bridge already loaded) or call one step on its own.
#pragma once

#include "model/AppModel.h"

namespace orvanta {

// Holds a reference to one AppModel and forwards each call to the model's private member of the
// same name, unchanged; it adds no checks and no state of its own.
class AppModelTestAccess {
public:
    // Only a reference is kept, so the model must outlive this accessor.
    explicit AppModelTestAccess(AppModel &model) : model_(model) {}

    // Each setter moves its argument into the model's setter of the same name, so an empty
    // optional or list reaches the model exactly as given.
    void setInfo(std::optional<BridgeInfo> value) { model_.setInfo(std::move(value)); }
    void setStatus(std::optional<BridgeStatus> value) { model_.setStatus(std::move(value)); }
    void setAddress(std::optional<QString> value) { model_.setAddress(std::move(value)); }
    void setVm(std::optional<AddressView> value) { model_.setVm(std::move(value)); }
    void setDoge(std::optional<AddressView> value) { model_.setDoge(std::move(value)); }
    void setDogeNote(std::optional<QString> value) { model_.setDogeNote(std::move(value)); }
    void setDeposits(QList<DepositEntry> value) { model_.setDeposits(std::move(value)); }
    void setConnectionError(std::optional<QString> value)
    {
        model_.setConnectionError(std::move(value));
    }
    void setStreaming(bool value) { model_.setStreaming(value); }
    void setRefreshing(bool value) { model_.setRefreshing(value); }
    void setRefreshAgain(bool value) { model_.setRefreshAgain(value); }
    void setPendingBackup(std::optional<BackupPrompt> value)
    {
        model_.setPendingBackup(std::move(value));
    }
    void setBackupRevision(qint64 value) { model_.setBackupRevision(value); }
    void setVaultProblem(std::optional<VaultFailure::Kind> value) { model_.setVaultProblem(value); }
    void setReview(std::optional<PendingPayment> value) { model_.setReview(std::move(value)); }
    void setDepositAddress(std::optional<QString> value)
    {
        model_.setDepositAddress(std::move(value));
    }
    void setOutgoing(QList<Outgoing> value) { model_.setOutgoing(std::move(value)); }
    void setWithdrawals(QList<Withdrawal> value) { model_.setWithdrawals(std::move(value)); }
    void setKnownDepositStatus(std::optional<QMap<QString, DepositStatus>> value)
    {
        model_.setKnownDepositStatus(std::move(value));
    }

    // Single steps of the model's bookkeeping for its lists of outgoing payments and withdrawals,
    // each forwarded with its arguments as they stand, so a test can check each step's effect on
    // the lists.
    void loadOutgoing() { model_.loadOutgoing(); }
    void loadWithdrawals() { model_.loadWithdrawals(); }
    void recordOutgoing(Outgoing record) { model_.recordOutgoing(std::move(record)); }
    void recordWithdrawal(Withdrawal record) { model_.recordWithdrawal(std::move(record)); }
    void saveWithdrawals() { model_.saveWithdrawals(); }
    void dropOutgoing(const QString &txid) { model_.dropOutgoing(txid); }
    void notifyDeposits() { model_.notifyDeposits(); }
    void reconcileOutgoing(Network network, const QList<HistoryEntry> &history)
    {
        model_.reconcileOutgoing(network, history);
    }
    // As an import does it.
    QCoro::Task<> installKey(SecureString key)
    {
        // Passes KeyOrigin::imported, so the model installs the key with the origin an import
        // gives it; the key is moved in, and the returned task is the model's own.
        return model_.installKey(std::move(key), AppModel::KeyOrigin::imported);
    }

private:
    AppModel &model_;
};

// Returns the accessor by value around `model`; since it keeps only a reference, it must not be
// held past the model's lifetime.
inline AppModelTestAccess testAccess(AppModel &model)
{
    return AppModelTestAccess(model);
}

} // namespace orvanta
