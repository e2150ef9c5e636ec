// What both refresh benchmarks share: the wallet's address, the names of their made-up
// transactions, the bridge's status answer, a notifier that posts nothing, the model's payments in
// flight and saved withdrawals, and the refresh's storing steps after its answers, in its order.
#pragma once

#include "bridge/BridgeRecords.h"
#include "model/AppModel.h"
#include "model/AppModelTestAccess.h"
#include "platform/Notifier.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace orvanta::bench {

inline constexpr int kEntries = 1'000;
inline const QString kAddress = QStringLiteral("DFpN6QqFfUm3gKNaxN6tNcab1FArL9cZLE");
inline const QByteArray kStatus = R"({"orvantaHeight":1234567,"dogecoinHeight":5123456})";

// A transaction id of 64 characters: `tag` repeated, ending in the digits of `i`.
inline std::string hex64(int i, char tag)
{
    std::string id(64, tag);
    const std::string n = std::to_string(i);
    id.replace(64 - n.size(), n.size(), n);
    return id;
}

// The bridge's address view of the wallet with `history`: 50 coins of 1 DOGE, their ids tagged
// `tag`.
inline QByteArray addressViewBody(char tag, nlohmann::json history)
{
    nlohmann::json utxos = nlohmann::json::array();
    for (int i = 0; i < 50; ++i) {
        utxos.push_back({{"txid", hex64(i, tag)},
                         {"vout", 0},
                         {"value", "100000000"},
                         {"script", "76a914751e76e8199196d454941c45d1b3a323f1433bd688ac"},
                         {"confirmations", 3}});
    }
    return QByteArray::fromStdString(nlohmann::json{
        {"address", kAddress.toStdString()},
        {"confirmed", "123.45"},
        {"pending", "0"},
        {"utxos", std::move(utxos)},
        {"history", std::move(history)}}.dump());
}

class Silent final : public Notifier {
public:
    void post(const QString &, const QString &) override {}
};

// The wallet's address, 50 payments in flight on each network (none of them in either history)
// and 20 withdrawals already paid.
inline void addWalletInFlight(AppModel &model)
{
    AppModelTestAccess access = testAccess(model);
    access.setAddress(kAddress);
    QList<Outgoing> outgoing;
    for (int i = 0; i < 100; ++i) {
        Outgoing o;
        o.txid = QString::fromStdString(hex64(i, 'f'));
        o.network = i % 2 ? Network::orvanta : Network::dogecoin;
        o.kind = PaymentKind::send;
        o.to = kAddress;
        o.amount = 100'000'000;
        o.change = i % 4 == 0 ? 50'000'000 : 0;
        o.spent = {o.txid + QStringLiteral(":0")};
        o.time = 760'000'000.0;
        outgoing.append(o);
    }
    access.setOutgoing(outgoing);
    QList<Withdrawal> withdrawals;
    for (int i = 0; i < 20; ++i) {
        Withdrawal w;
        w.txid = QString::fromStdString(hex64(i, 'e'));
        w.to = kAddress;
        w.amount = 500'000'000;
        w.status = PayoutState::paid;
        w.paymentConfirmations = 3;
        withdrawals.append(w);
    }
    access.setWithdrawals(withdrawals);
}

// The refresh's storing steps after its answers, in its order.
inline void storeAnswers(AppModel &model, BridgeStatus status, AddressView vm, AddressView doge,
                         QList<DepositEntry> deposits)
{
    AppModelTestAccess access = testAccess(model);
    access.setStatus(std::move(status));
    access.setConnectionError(std::nullopt);
    access.setVm(std::move(vm));
    access.reconcileOutgoing(Network::orvanta, model.vm()->history);
    access.setDoge(std::move(doge));
    access.setDogeNote(std::nullopt);
    access.reconcileOutgoing(Network::dogecoin, model.doge()->history);
    access.setDeposits(std::move(deposits));
    access.notifyDeposits();
    access.saveWithdrawals();
}

} // namespace orvanta::bench
