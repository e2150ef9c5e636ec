// Payments: what the user typed turned into a planned payment for review, and the reviewed
// payment signed, checked against the review, recorded and broadcast.
//
// Every bridge answer a preparation waits for is used only while the server and the address are
// those it started with; otherwise the preparation fails with kBridgeChangedMessage rather than
// plan against, or pay, another bridge's or another address's data.
#include "model/AppModel.h"

#include "bridge/DecimalDoge.h"
#include "bridge/ServerText.h"
#include "core/CoreClient.h"
#include "model/ReviewTexts.h"

namespace orvanta {

namespace {

const QString kNotConnected = QStringLiteral("The bridge isn't connected yet.");
const QString kMismatch =
    QStringLiteral("The signed transaction didn't match what you reviewed, so it wasn't sent.");
const QString kNotSaved =
    QStringLiteral("This payment couldn't be saved on this computer, so it wasn't sent.");
const QString kAlreadyConfirming = QStringLiteral("This payment is already being confirmed.");
// The fee rate on Orvanta, in koinu per byte; on Dogecoin the core's default applies.
constexpr std::uint64_t kOrvantaFeePerByte = 100;

QString networkName(Network network)
{
    return network == Network::dogecoin ? QStringLiteral("Dogecoin") : QStringLiteral("Orvanta");
}

std::optional<std::uint64_t> feePerByte(Network network)
{
    if (network == Network::orvanta)
        return kOrvantaFeePerByte;
    return std::nullopt;
}

QString outpoint(const Utxo &utxo)
{
    return utxo.txid + QLatin1Char(':') + QString::number(utxo.vout);
}

QVariant variantOf(PendingPayment payment)
{
    return QVariant::fromValue(std::move(payment));
}

// A destination or payout address as the form hands it over, typed or pasted: without the spaces
// and tabs around it (line breaks stay).
QString typedAddress(const QString &text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start);
}

} // namespace

ModelCall AppModel::prepareSend(const QString &to, const QString &amount, kinds::Network network)
{
    return call(prepareSendTask(typedAddress(to), amount, network));
}

QCoro::Task<QVariant> AppModel::prepareSendTask(QString to, QString amount, kinds::Network kind)
{
    const std::shared_ptr<ModelLife> life = life_;
    const std::optional<Network> network = kinds::networkOf(kind);
    if (!network)
        throw ModelError(QStringLiteral("unknown network ") + QString::number(int(kind)));
    CoreClient::decodeAddress(to);
    const std::uint64_t koinu = CoreClient::parseDoge(amount);
    PendingPayment payment = co_await preparePayment(PendingPayment::Kind::send, *network, to,
                                                     koinu, std::nullopt, std::nullopt, context());
    if (life->ended())
        throwModelGone();
    setReview(payment);
    co_return variantOf(std::move(payment));
}

ModelCall AppModel::prepareMoveIn(const QString &amount)
{
    return call(prepareMoveInTask(amount));
}

QCoro::Task<QVariant> AppModel::prepareMoveInTask(QString amount)
{
    const std::shared_ptr<ModelLife> life = life_;
    if (!info_ || !address_)
        throw ModelError(kNotConnected);
    const BridgeInfo info = *info_;
    const QString address = *address_;
    const Context started = context();

    const std::uint64_t koinu = CoreClient::parseDoge(amount);
    const std::uint64_t minimum = CoreClient::parseDoge(info.minDeposit);
    const std::uint64_t maximum = CoreClient::parseDoge(info.maxDeposit);
    if (koinu < minimum)
        throw ModelError(QStringLiteral("The smallest deposit is ") +
                         orvanta::displayAmount(info.minDeposit) + QStringLiteral(" DOGE."));
    if (maximum != 0 && koinu > maximum)
        throw ModelError(QStringLiteral("During the beta a deposit can be at most ") +
                         orvanta::displayAmount(info.maxDeposit) +
                         QStringLiteral(" DOGE; a larger one is held for a refund."));

    const QString expected = CoreClient::depositAddress(address, info.signers);
    Settled<QString> answer = co_await settle(api_->depositAddress(address), started);
    const QString offered = answerForPayment(std::move(answer));
    if (offered != expected)
        throw ModelError(QStringLiteral("The bridge gave a deposit address that doesn't match the "
                                        "peg signers, so nothing was sent."));
    setDepositAddress(expected);

    PendingPayment payment =
        co_await preparePayment(PendingPayment::Kind::moveIn, Network::dogecoin, expected, koinu,
                                std::nullopt, std::nullopt, started);
    if (life->ended())
        throwModelGone();
    setReview(payment);
    co_return variantOf(std::move(payment));
}

ModelCall AppModel::prepareWithdraw(const QString &to, const QString &amount)
{
    return call(prepareWithdrawTask(typedAddress(to), amount));
}

QCoro::Task<QVariant> AppModel::prepareWithdrawTask(QString to, QString amount)
{
    const std::shared_ptr<ModelLife> life = life_;
    if (!info_)
        throw ModelError(kNotConnected);
    CoreClient::decodeAddress(to);
    const std::uint64_t koinu = CoreClient::parseDoge(amount);
    const std::uint64_t minimum = CoreClient::parseDoge(info_->minPegOut);
    if (koinu < minimum)
        throw ModelError(QStringLiteral("The smallest withdrawal is ") +
                         orvanta::displayAmount(info_->minPegOut) + QStringLiteral(" DOGE."));
    const QString data = CoreClient::pegOutData(to);
    PendingPayment payment =
        co_await preparePayment(PendingPayment::Kind::withdraw, Network::orvanta,
                                info_->reserveAddress, koinu, data, to, context());
    if (life->ended())
        throwModelGone();
    setReview(payment);
    co_return variantOf(std::move(payment));
}

QCoro::Task<PendingPayment> AppModel::preparePayment(PendingPayment::Kind kind, Network network,
                                                     QString to, std::uint64_t koinu,
                                                     std::optional<QString> data,
                                                     std::optional<QString> withdrawalTo,
                                                     Context started)
{
    if (!stillCurrent(started))
        throw ModelError(kBridgeChangedMessage);
    const std::optional<AddressView> &view = network == Network::dogecoin ? doge_ : vm_;
    if (!address_ || !view)
        throw ModelError(QStringLiteral("Your ") + networkName(network) +
                         QStringLiteral(" balance hasn't loaded yet."));
    const QString from = *address_;

    // Outputs that a payment still in flight on this network spends are not offered again; each
    // outpoint is offered once, as the view first lists it.
    QSet<QString> spent;
    for (const Outgoing &o : outgoing_.records()) {
        if (o.network == network)
            spent.unite(QSet<QString>(o.spent.begin(), o.spent.end()));
    }
    QList<Utxo> offered;
    QSet<QString> listed;
    for (const Utxo &utxo : view->utxos) {
        const QString point = outpoint(utxo);
        if (listed.contains(point))
            continue;
        listed.insert(point);
        if (utxo.confirmations >= 1 && !spent.contains(point))
            offered.append(utxo);
    }

    QMap<QString, QString> rawTxs;
    for (const Utxo &utxo : offered) {
        if (rawTxs.contains(utxo.txid))
            continue;
        Settled<QString> hex = co_await settle(api_->rawTransaction(utxo.txid, network), started);
        rawTxs.insert(utxo.txid, answerForPayment(std::move(hex)));
    }

    PendingPayment payment;
    payment.plan =
        CoreClient::planPayment(from, offered, rawTxs, to, koinu, data, feePerByte(network));
    payment.id = QUuid::createUuid();
    payment.kind = kind;
    payment.network = network;
    payment.to = std::move(to);
    payment.koinu = koinu;
    payment.data = std::move(data);
    payment.withdrawalTo = std::move(withdrawalTo);
    payment.utxos = std::move(offered);
    payment.rawTxs = std::move(rawTxs);
    co_return payment;
}

ModelCall AppModel::confirm(const PendingPayment &payment)
{
    return call(confirmTask(payment));
}

QCoro::Task<QVariant> AppModel::confirmTask(PendingPayment payment)
{
    const std::shared_ptr<ModelLife> life = life_;
    // One confirmation of a payment at a time: a second one could undo what the first recorded.
    if (confirming_.contains(payment.id))
        throw ModelError(kAlreadyConfirming);
    confirming_.insert(payment.id);
    struct Running {
        std::shared_ptr<ModelLife> life;
        AppModel *model;
        QUuid id;
        ~Running()
        {
            if (!life->ended())
                model->confirming_.remove(id);
        }
    } running{life, this, payment.id};

    const SecureString key = co_await unlock(ReviewTexts::reasonText(payment));
    // From here to the broadcast nothing waits: the checks and both records happen in one run.
    const std::optional<QString> address = address_;
    const BuiltPayment built =
        CoreClient::buildPayment(key, payment.utxos, payment.rawTxs, payment.to, payment.koinu,
                                 payment.data, feePerByte(payment.network));
    const DecodedTx decoded = CoreClient::decodeTx(built.hex);
    if (!plannedOutputsEqual(decoded.outputs, payment.plan.outputs) ||
        built.fee != payment.plan.fee || decoded.txid != built.txid)
        throw ModelError(kMismatch);

    // A list whose stored value did not read is never overwritten, so it cannot hold this
    // payment's record: the payment does not leave.
    if (!outgoing_.writable() || (payment.withdrawalTo && !withdrawals_.writable()))
        throw ModelError(kNotSaved);

    // What this confirmation adds, as against records of an earlier one of the same transaction.
    const bool newOutgoing = !outgoing_.contains(built.txid);
    const bool newWithdrawal = payment.withdrawalTo && !withdrawals_.contains(built.txid);
    const double time = now();
    if (payment.withdrawalTo) {
        Withdrawal withdrawal;
        withdrawal.txid = built.txid;
        withdrawal.to = *payment.withdrawalTo;
        withdrawal.amount = payment.koinu;
        withdrawal.time = time;
        withdrawal.status = PayoutState::sending;
        recordWithdrawal(std::move(withdrawal));
    }
    Outgoing outgoing;
    outgoing.txid = built.txid;
    outgoing.network = payment.network;
    outgoing.kind = payment.kind;
    outgoing.to = payment.withdrawalTo.value_or(payment.to);
    outgoing.amount = payment.koinu;
    for (const PlannedOutput &output : decoded.outputs) {
        if (output.address && output.address == address)
            outgoing.change += output.value;
    }
    outgoing.spent = decoded.inputs;
    outgoing.time = time;
    recordOutgoing(std::move(outgoing));

    // The records reach the disk before the transaction leaves, or it does not leave.
    if (!settings_.sync()) {
        dropRecords(built.txid, address, newOutgoing, newWithdrawal);
        throw ModelError(kNotSaved);
    }

    // Whatever the server or address now, the answer is this broadcast's.
    const Context sent = context();
    Settled<QString> returned = co_await settle(api_->broadcast(built.hex, payment.network), sent);
    if (returned.modelGone) {
        if (returned.error)
            std::rethrow_exception(returned.error);
        throwModelGone();
    }
    if (returned.error) {
        try {
            std::rethrow_exception(returned.error);
        } catch (const APIError &refusal) {
            if (refusal.status == 400) {
                // Refused: no network holds it. Drop only what this confirmation recorded.
                dropRecords(built.txid, address, newOutgoing, newWithdrawal);
                throw APIError(refusal.status, refusal.message);
            }
            throw;
        }
    }
    // The id the bridge reported is its own text: shown isolated and without control characters,
    // so that it cannot turn around the id this wallet signed beside it.
    if (*returned.value != built.txid)
        throw ModelError(QStringLiteral("The bridge reported transaction ") +
                         isolatedServerText(*returned.value) +
                         QStringLiteral(", but this wallet signed ") + built.txid +
                         QLatin1Char('.'));
    refreshSoon();
    co_return built.txid;
}

} // namespace orvanta
