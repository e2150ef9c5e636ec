// The bookkeeping of what the wallet sent and what the bridge owes it: the stored lists of
// payments in flight and withdrawals, their reconciliation, deposit notifications and the polling
// of withdrawals.
#include "model/AppModel.h"

#include "bridge/DecimalDoge.h"

#include <QHash>

#include <algorithm>

namespace orvanta {

namespace {

const char *const kOutgoingPrefix = "outgoing.";
const char *const kWithdrawalsPrefix = "withdrawals.";
const QString kCredited = QStringLiteral("credited");
const QString kPaid = QStringLiteral("paid");
const QString kSending = QStringLiteral("sending");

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

QMap<QString, QString> depositStatuses(const QList<DepositEntry> &deposits)
{
    return dictionaryKeepingFirst<QMap<QString, QString>>(
        deposits, [](const DepositEntry &d) { return std::pair(d.id(), d.status); });
}

template <typename Record>
QList<Record> newestStored(const QList<Record> &list)
{
    return list.mid(0, AppModel::kMaxStoredRecords);
}

} // namespace

QString AppModel::listKey(const char *prefix) const
{
    return QString::fromLatin1(prefix) + address_.value_or(QString());
}

void AppModel::loadOutgoing()
{
    const std::optional<QByteArray> stored = settings_.data(listKey(kOutgoingPrefix));
    std::optional<QList<Outgoing>> list = stored ? decodeOutgoingList(*stored) : std::nullopt;
    setOutgoing(list ? std::move(*list) : QList<Outgoing>());
}

void AppModel::loadWithdrawals()
{
    const std::optional<QByteArray> stored = settings_.data(listKey(kWithdrawalsPrefix));
    std::optional<QList<Withdrawal>> list = stored ? decodeWithdrawalList(*stored) : std::nullopt;
    setWithdrawals(list ? std::move(*list) : QList<Withdrawal>());
}

void AppModel::saveOutgoing()
{
    settings_.setData(listKey(kOutgoingPrefix), encodeOutgoingList(newestStored(outgoing_)));
}

void AppModel::saveWithdrawals()
{
    settings_.setData(listKey(kWithdrawalsPrefix),
                      encodeWithdrawalList(newestStored(withdrawals_)));
}

void AppModel::recordOutgoing(Outgoing record)
{
    outgoing_.removeIf([&](const Outgoing &o) { return o.txid == record.txid; });
    outgoing_.prepend(std::move(record));
    emit outgoingChanged();
    saveOutgoing();
}

void AppModel::recordWithdrawal(Withdrawal record)
{
    withdrawals_.removeIf([&](const Withdrawal &w) { return w.txid == record.txid; });
    withdrawals_.prepend(std::move(record));
    emit withdrawalsChanged();
    saveWithdrawals();
}

void AppModel::dropOutgoing(const QString &txid)
{
    outgoing_.removeIf([&](const Outgoing &o) { return o.txid == txid; });
    emit outgoingChanged();
    saveOutgoing();
}

void AppModel::dropRecords(const QString &txid, const std::optional<QString> &address,
                           bool outgoing, bool withdrawal)
{
    if (address == address_) {
        if (outgoing)
            dropOutgoing(txid);
        if (withdrawal) {
            withdrawals_.removeIf([&](const Withdrawal &w) { return w.txid == txid; });
            emit withdrawalsChanged();
            saveWithdrawals();
        }
        return;
    }
    // The records were made for an address that is no longer shown: edit its stored lists.
    const QString suffix = address.value_or(QString());
    if (outgoing) {
        const QString key = QString::fromLatin1(kOutgoingPrefix) + suffix;
        if (const std::optional<QByteArray> stored = settings_.data(key)) {
            if (std::optional<QList<Outgoing>> list = decodeOutgoingList(*stored)) {
                list->removeIf([&](const Outgoing &o) { return o.txid == txid; });
                settings_.setData(key, encodeOutgoingList(newestStored(*list)));
            }
        }
    }
    if (withdrawal) {
        const QString key = QString::fromLatin1(kWithdrawalsPrefix) + suffix;
        if (const std::optional<QByteArray> stored = settings_.data(key)) {
            if (std::optional<QList<Withdrawal>> list = decodeWithdrawalList(*stored)) {
                list->removeIf([&](const Withdrawal &w) { return w.txid == txid; });
                settings_.setData(key, encodeWithdrawalList(newestStored(*list)));
            }
        }
    }
}

void AppModel::reconcileOutgoing(Network network, const QList<HistoryEntry> &history)
{
    const auto confirmations = dictionaryKeepingFirst<QHash<QString, qint64>>(
        history, [](const HistoryEntry &h) { return std::pair(h.txid, h.confirmations); });
    const qsizetype before = outgoing_.size();
    const QString raw = networkRawValue(network);
    const double time = now();
    outgoing_.removeIf([&](const Outgoing &o) {
        if (o.network != raw)
            return false;
        const auto listed = confirmations.constFind(o.txid);
        if (listed != confirmations.constEnd())
            return *listed > 0;
        return time - o.time > 3600.0;
    });
    emit outgoingChanged();
    if (outgoing_.size() != before)
        saveOutgoing();
}

void AppModel::notifyDeposits()
{
    QMap<QString, QString> current = depositStatuses(deposits_);
    if (!knownDepositStatus_) {
        // The first list since start-up, an install or a clear: what is credited already was
        // told before.
        setKnownDepositStatus(std::move(current));
        return;
    }
    for (const DepositEntry &deposit : deposits_) {
        if (deposit.status != kCredited)
            continue;
        if (knownDepositStatus_->value(deposit.id()) == kCredited)
            continue;
        postNotification(QStringLiteral("Deposit credited"),
                         orvanta::displayAmount(deposit.credited.value_or(deposit.amount)) +
                             QStringLiteral(" DOGE is in your Orvanta balance."));
    }
    setKnownDepositStatus(std::move(current));
}

QCoro::Task<bool> AppModel::pollWithdrawals(Context context)
{
    const std::shared_ptr<ModelLife> life = life_;
    // A copy: withdrawals may change while an answer is awaited.
    const QList<Withdrawal> walk = withdrawals_;
    for (const Withdrawal &entry : walk) {
        if (entry.status == kPaid && entry.paymentConfirmations.value_or(0) != 0)
            continue;
        std::optional<PegOutStatus> answer;
        try {
            answer = co_await api_->pegOutStatus(entry.txid);
        } catch (...) {
            // Dropped: this withdrawal keeps its state until a later refresh.
        }
        if (life->ended() || !stillCurrent(context))
            co_return false;
        if (!answer)
            continue;

        Withdrawal updated = entry;
        updated.status = answer->status == QLatin1String("unknown") && entry.status == kSending
                             ? kSending
                             : answer->status;
        updated.pays = answer->pays;
        updated.paymentTxid = answer->paymentTxid;
        updated.paymentConfirmations = answer->paymentConfirmations;
        // Found by its txid: records made while the answer was awaited shift the indexes.
        const auto stored = std::find_if(withdrawals_.begin(), withdrawals_.end(),
                                         [&](const Withdrawal &w) { return w.txid == entry.txid; });
        if (stored != withdrawals_.end()) {
            *stored = std::move(updated);
            emit withdrawalsChanged();
        }
        if (answer->status == kPaid && entry.status != kPaid) {
            postNotification(QStringLiteral("Withdrawal paid"),
                             orvanta::displayAmount(answer->pays.value_or(QString())) +
                                 QStringLiteral(" DOGE is on its way to ") + entry.to.left(8) +
                                 QStringLiteral("\u2026 on Dogecoin."));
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
