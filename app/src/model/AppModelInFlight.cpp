// The bookkeeping of what the wallet sent and what the bridge owes it: the stored lists of
// payments in flight and withdrawals, their reconciliation, deposit notifications and the polling
// of withdrawals.
#include "model/AppModel.h"

#include "bridge/DecimalDoge.h"

#include <QHash>

#include <algorithm>

namespace orvanta {

namespace {

// A dictionary from a list of key and value pairs; a repeated key keeps its first value.
template <typename Map, typename List, typename Pair>
Map dictionaryKeepingFirst(const List &list, Pair pair)
{
    Map map;
    for (const auto &element : list) {
        auto [key, value] = pair(element);
        if (!map.contains(key))
            map.insert(key, value);
    }
    return map;
}

QMap<QString, DepositStatus> depositStatuses(const QList<DepositEntry> &deposits)
{
    return dictionaryKeepingFirst<QMap<QString, DepositStatus>>(
        deposits, [](const DepositEntry &d) { return std::pair(d.id(), d.status); });
}

} // namespace

void AppModel::loadOutgoing()
{
    outgoing_.load(settings_, address_);
    emit outgoingChanged();
}

void AppModel::loadWithdrawals()
{
    withdrawals_.load(settings_, address_);
    emit withdrawalsChanged();
}

void AppModel::saveOutgoing()
{
    outgoing_.save(settings_, address_);
}

void AppModel::saveWithdrawals()
{
    withdrawals_.save(settings_, address_);
}

void AppModel::recordOutgoing(Outgoing record)
{
    outgoing_.record(std::move(record));
    emit outgoingChanged();
    saveOutgoing();
}

void AppModel::recordWithdrawal(Withdrawal record)
{
    withdrawals_.record(std::move(record));
    emit withdrawalsChanged();
    saveWithdrawals();
}

void AppModel::dropOutgoing(const QString &txid)
{
    dropRecord(outgoing_, &AppModel::outgoingChanged, txid, address_);
}

template <typename Record>
void AppModel::dropRecord(StoredList<Record> &list, void (AppModel::*changed)(),
                          const QString &txid, const std::optional<QString> &address)
{
    if (address != address_) {
        // Made for an address that is no longer shown: edit its stored list.
        list.removeStored(settings_, address, txid);
        return;
    }
    list.remove(txid);
    emit(this->*changed)();
    list.save(settings_, address_);
}

void AppModel::dropRecords(const QString &txid, const std::optional<QString> &address,
                           bool outgoing, bool withdrawal)
{
    if (outgoing)
        dropRecord(outgoing_, &AppModel::outgoingChanged, txid, address);
    if (withdrawal)
        dropRecord(withdrawals_, &AppModel::withdrawalsChanged, txid, address);
}

void AppModel::reconcileOutgoing(Network network, const QList<HistoryEntry> &history)
{
    // The confirmations of the payments on `network`, as the history first lists them: one walk
    // of the history, looking up only the few payments in flight.
    QHash<QString, std::optional<qint64>> confirmations;
    for (const Outgoing &o : outgoing_.records()) {
        if (o.network == network)
            confirmations.insert(o.txid, std::nullopt);
    }
    qsizetype missing = confirmations.size();
    for (qsizetype i = 0; i < history.size() && missing > 0; ++i) {
        const auto wanted = confirmations.find(history.at(i).txid);
        if (wanted != confirmations.end() && !*wanted) {
            *wanted = history.at(i).confirmations;
            --missing;
        }
    }
    const double time = now();
    const qsizetype removed = outgoing_.removeIf([&](const Outgoing &o) {
        if (o.network != network)
            return false;
        const std::optional<qint64> listed = confirmations.value(o.txid);
        if (listed)
            return *listed > 0;
        return time - o.time > 3600.0;
    });
    emit outgoingChanged();
    if (removed != 0)
        saveOutgoing();
}

void AppModel::notifyDeposits()
{
    // The same list as last time: every status in it is known already.
    if (knownDepositStatus_ && depositsTold_ == deposits_)
        return;
    QMap<QString, DepositStatus> current = depositStatuses(deposits_);
    if (!knownDepositStatus_) {
        // The first list since start-up, an install or a clear: what is credited already was
        // told before.
        setKnownDepositStatus(std::move(current));
        depositsTold_ = deposits_;
        return;
    }
    for (const DepositEntry &deposit : deposits_) {
        if (deposit.status != DepositState::credited)
            continue;
        if (knownDepositStatus_->value(deposit.id()) == DepositState::credited)
            continue;
        postNotification(QStringLiteral("Deposit credited"),
                         orvanta::displayAmount(deposit.credited.value_or(deposit.amount)) +
                             QStringLiteral(" DOGE is in your Orvanta balance."));
    }
    setKnownDepositStatus(std::move(current));
    depositsTold_ = deposits_;
}

QCoro::Task<bool> AppModel::pollWithdrawals(Context context)
{
    // A copy: withdrawals may change while an answer is awaited.
    const QList<Withdrawal> walk = withdrawals_.records();
    for (const Withdrawal &entry : walk) {
        if (entry.status == PayoutState::paid && entry.paymentConfirmations.value_or(0) != 0)
            continue;
        // Failures are dropped: this withdrawal keeps its state until a later refresh.
        Settled<PegOutStatus> answer = co_await settle(api_->pegOutStatus(entry.txid), context);
        if (!answer.current())
            co_return false;
        if (!answer.value)
            continue;

        Withdrawal updated = entry;
        // "unknown" says only that the bridge has not seen the transaction yet: a withdrawal still
        // sending stays so.
        if (answer.value->status != PayoutState::unknown || entry.status != PayoutState::sending)
            updated.status = answer.value->status;
        updated.pays = answer.value->pays;
        updated.paymentTxid = answer.value->paymentTxid;
        updated.paymentConfirmations = answer.value->paymentConfirmations;
        // Found by its txid: records made while the answer was awaited shift the indexes.
        if (Withdrawal *stored = withdrawals_.find(entry.txid)) {
            *stored = std::move(updated);
            emit withdrawalsChanged();
        }
        if (answer.value->status == PayoutState::paid && entry.status != PayoutState::paid) {
            postNotification(QStringLiteral("Withdrawal paid"),
                             orvanta::displayAmount(answer.value->pays.value_or(QString())) +
                                 QStringLiteral(" DOGE is on its way to ") +
                                 cutWithEllipsis(entry.to, 8) + QStringLiteral(" on Dogecoin."));
        }
    }
    saveWithdrawals();
    co_return true;
}

void AppModel::postNotification(const QString &title, const QString &body)
{
    notifier_->post(title, body);
}

} // namespace orvanta
