// Keeping the bridge data fresh: the coalescing refresh, the poll loop and the event stream.
//
// Every answer is stored only while the model, the server and the address are still those the
// work started with: after a setServer or a change of address, what comes back for the old one is
// dropped and the refresh ends (the follow-up refresh fetches the new one).
#include "model/AppModel.h"

#include "bridge/EventLines.h"

namespace orvanta {

namespace {

const QString kNoDogecoinNote = QStringLiteral("This bridge doesn't serve Dogecoin balances.");
const QString kWatchingNote = QStringLiteral("Starting to watch your Dogecoin address\u2026");
const QString kCatchingUpNote =
    QStringLiteral("Shows once the bridge's Dogecoin node has caught up.");
const QString kCantLoadNote = QStringLiteral("Can't load your Dogecoin balance: ");

// The HTTP status of a bridge failure; none when no answer came or it was no APIError.
std::optional<qint64> apiStatusOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.status;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

template <typename T>
bool AppModel::serverAnswered(const Settled<T> &settled)
{
    if (settled.error) {
        setConnectionError(errorText(settled.error));
        return false;
    }
    return true;
}

QCoro::Task<> AppModel::coalescedRefresh()
{
    if (refreshing_) {
        setRefreshAgain(true);
        co_return;
    }
    setRefreshing(true);
    setRefreshAgain(false);
    const std::shared_ptr<ModelLife> life = life_;
    while (true) {
        co_await refresh();
        if (life->ended())
            co_return;
        if (!refreshAgain_)
            break;
        setRefreshAgain(false);
    }
    setRefreshing(false);
}

QCoro::Task<> AppModel::refresh()
{
    // The bridge's parameters and status belong to the server alone.
    const Context server = serverContext();

    if (!info_) {
        Settled<BridgeInfo> info = co_await settle(api_->info(), server);
        if (!info.current() || !serverAnswered(info))
            co_return;
        setInfo(std::move(info.value));
    }

    Settled<BridgeStatus> status = co_await settle(api_->status(), server);
    if (!status.current() || !serverAnswered(status))
        co_return;
    setStatus(std::move(status.value));
    setConnectionError(std::nullopt);

    if (!address_)
        co_return;
    const Context wallet = context();
    const QString address = *address_;

    // A failure is dropped: vm keeps its value and Orvanta is not reconciled this time.
    Settled<AddressView> view =
        co_await settle(api_->addressView(address, Network::orvanta), wallet);
    if (!view.current())
        co_return;
    if (view.value) {
        setVm(std::move(view.value));
        reconcileOutgoing(Network::orvanta, vm_->history);
    }

    if (!co_await refreshDogecoin(wallet))
        co_return;
    if (doge_)
        reconcileOutgoing(Network::dogecoin, doge_->history);

    // A failure is dropped: deposits keep their value and nothing is notified.
    Settled<QList<DepositEntry>> deposits = co_await settle(api_->deposits(address), wallet);
    if (!deposits.current())
        co_return;
    if (deposits.value) {
        setDeposits(std::move(*deposits.value));
        notifyDeposits();
    }

    co_await pollWithdrawals(wallet);
}

QCoro::Task<bool> AppModel::refreshDogecoin(Context context)
{
    const QString address = *context.address;

    if (!info_ || !info_->dogeWallet.value_or(false)) {
        setDogeNote(kNoDogecoinNote);
        co_return true;
    }

    Settled<AddressView> view =
        co_await settle(api_->addressView(address, Network::dogecoin), context);
    if (!view.current())
        co_return false;
    if (view.value) {
        setDoge(std::move(view.value));
        setDogeNote(std::nullopt);
        co_return true;
    }

    const std::optional<qint64> status = apiStatusOf(view.error);
    if (status == 404) {
        // The bridge does not watch this address yet: ask it to, then look once more. Failures of
        // both are dropped.
        Settled<void> watched = co_await settle(api_->watchDogecoinAddress(address), context);
        if (!watched.current())
            co_return false;
        Settled<AddressView> second =
            co_await settle(api_->addressView(address, Network::dogecoin), context);
        if (!second.current())
            co_return false;
        setDoge(std::move(second.value));
        setDogeNote(doge_ ? std::nullopt : std::optional<QString>(kWatchingNote));
    } else if (status == 503) {
        setDogeNote(kCatchingUpNote);
    } else {
        setDogeNote(kCantLoadNote + errorText(view.error));
    }
    co_return true;
}

QCoro::Task<> AppModel::pollLoop()
{
    const std::shared_ptr<ModelLife> life = life_;
    while (!life->ended()) {
        if (streaming_) {
            // The stream announces changes; only the status is fetched here, a failure dropped.
            const Context server = serverContext();
            Settled<BridgeStatus> status = co_await settle(api_->status(), server);
            if (status.modelGone)
                co_return;
            if (status.value && !status.stale)
                setStatus(std::move(status.value));
        } else {
            co_await coalescedRefresh();
            if (life->ended())
                co_return;
        }
        co_await pauseFor(life, environment_.pollInterval);
    }
}

QCoro::Task<> AppModel::eventStream()
{
    const std::shared_ptr<ModelLife> life = life_;
    while (!life->ended()) {
        // Formed anew for every connection, so that the stream follows the server.
        const bool opened = co_await stream_->open(EventStream::urlFor(server_));
        if (life->ended())
            co_return;
        if (opened) {
            setStreaming(true);
            while (true) {
                const std::optional<QByteArray> line = co_await stream_->nextLine();
                if (life->ended())
                    co_return;
                if (!line)
                    break;
                if (isDataLine(*line)) {
                    co_await coalescedRefresh();
                    if (life->ended())
                        co_return;
                }
            }
        }
        setStreaming(false);
        co_await pauseFor(life, environment_.reconnectDelay);
    }
}

QCoro::Task<> AppModel::refreshSoon()
{
    const std::shared_ptr<ModelLife> life = life_;
    co_await pauseFor(life, environment_.refreshSoonDelay);
    if (life->ended())
        co_return;
    co_await coalescedRefresh();
}

} // namespace orvanta
