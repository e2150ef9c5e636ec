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

// The HTTP status of a bridge failure; 0 when no answer came or it was no APIError.
qint64 statusOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.status;
    } catch (...) {
        return 0;
    }
}

bool isApiError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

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
    const std::shared_ptr<ModelLife> life = life_;
    const quint64 epoch = serverEpoch_;
    const auto sameServer = [&] { return !life->ended() && serverEpoch_ == epoch; };

    if (!info_) {
        std::optional<BridgeInfo> info;
        std::exception_ptr error;
        try {
            info = co_await api_->info();
        } catch (...) {
            error = std::current_exception();
        }
        if (!sameServer())
            co_return;
        if (error) {
            setConnectionError(errorText(error));
            co_return;
        }
        setInfo(std::move(info));
    }

    {
        std::optional<BridgeStatus> status;
        std::exception_ptr error;
        try {
            status = co_await api_->status();
        } catch (...) {
            error = std::current_exception();
        }
        if (!sameServer())
            co_return;
        if (error) {
            setConnectionError(errorText(error));
            co_return;
        }
        setStatus(std::move(status));
        setConnectionError(std::nullopt);
    }

    if (!address_)
        co_return;
    const Context context{epoch, address_};
    const QString address = *address_;
    const auto current = [&] { return !life->ended() && stillCurrent(context); };

    {
        std::optional<AddressView> view;
        try {
            view = co_await api_->addressView(address, Network::orvanta);
        } catch (...) {
            // Dropped: vm keeps its value and Orvanta is not reconciled this time.
        }
        if (!current())
            co_return;
        if (view) {
            setVm(std::move(view));
            reconcileOutgoing(Network::orvanta, vm_->history);
        }
    }

    if (!co_await refreshDogecoin(context))
        co_return;
    if (doge_)
        reconcileOutgoing(Network::dogecoin, doge_->history);

    {
        std::optional<QList<DepositEntry>> deposits;
        try {
            deposits = co_await api_->deposits(address);
        } catch (...) {
            // Dropped: deposits keep their value and nothing is notified.
        }
        if (!current())
            co_return;
        if (deposits) {
            setDeposits(std::move(*deposits));
            notifyDeposits();
        }
    }

    co_await pollWithdrawals(context);
}

QCoro::Task<bool> AppModel::refreshDogecoin(Context context)
{
    const std::shared_ptr<ModelLife> life = life_;
    const auto current = [&] { return !life->ended() && stillCurrent(context); };
    const QString address = *context.address;

    if (!info_ || !info_->dogeWallet.value_or(false)) {
        setDogeNote(kNoDogecoinNote);
        co_return true;
    }

    std::optional<AddressView> view;
    std::exception_ptr error;
    try {
        view = co_await api_->addressView(address, Network::dogecoin);
    } catch (...) {
        error = std::current_exception();
    }
    if (!current())
        co_return false;
    if (view) {
        setDoge(std::move(view));
        setDogeNote(std::nullopt);
        co_return true;
    }

    const qint64 status = statusOf(error);
    if (isApiError(error) && status == 404) {
        // The bridge does not watch this address yet: ask it to, then look once more.
        try {
            co_await api_->watchDogecoinAddress(address);
        } catch (...) {
        }
        if (!current())
            co_return false;
        std::optional<AddressView> second;
        try {
            second = co_await api_->addressView(address, Network::dogecoin);
        } catch (...) {
        }
        if (!current())
            co_return false;
        setDoge(std::move(second));
        setDogeNote(doge_ ? std::nullopt : std::optional<QString>(kWatchingNote));
    } else if (isApiError(error) && status == 503) {
        setDogeNote(kCatchingUpNote);
    } else {
        setDogeNote(kCantLoadNote + errorText(error));
    }
    co_return true;
}

QCoro::Task<> AppModel::pollLoop()
{
    const std::shared_ptr<ModelLife> life = life_;
    while (!life->ended()) {
        if (streaming_) {
            // The stream announces changes; only the status is fetched here.
            const quint64 epoch = serverEpoch_;
            std::optional<BridgeStatus> status;
            try {
                status = co_await api_->status();
            } catch (...) {
            }
            if (life->ended())
                co_return;
            if (status && serverEpoch_ == epoch)
                setStatus(std::move(status));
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
