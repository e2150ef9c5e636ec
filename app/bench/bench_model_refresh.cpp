// What one refresh costs the GUI thread once the network has answered: storing the status, both
// address views and the deposits, and the bookkeeping that follows each (reconciling the payments
// in flight against each network's history, the deposit statuses, the saved withdrawals), with
// address views of 1,000 history entries each and 1,000 deposits.
//
// The answers are served from memory. "StoreAndReconcile" starts from the records; "ReadStore
// AndReconcile" also reads them from their JSON bodies, as the bridge client does on the GUI
// thread when an answer arrives. The steps are the refresh's, in its order.
#include "RefreshData.h"
#include "common/OpenSslProcess.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace {

using namespace orvanta;
using namespace orvanta::bench;
using nlohmann::json;

QByteArray viewBody(char tag)
{
    json history = json::array();
    for (int i = 0; i < kEntries; ++i) {
        history.push_back({{"txid", hex64(i, tag)},
                           {"net", "-1.5"},
                           {"confirmations", i % 7},
                           {"time", 1'700'000'000 + i}});
    }
    return addressViewBody(tag, std::move(history));
}

QByteArray depositsBody()
{
    json deposits = json::array();
    for (int i = 0; i < kEntries; ++i) {
        deposits.push_back({{"txid", hex64(i, 'd')},
                            {"vout", i % 3},
                            {"amount", "12.5"},
                            {"confirmations", 6},
                            {"required", 6},
                            {"status", i % 2 ? "credited" : "confirming"},
                            {"credited", "12.4"}});
    }
    return QByteArray::fromStdString(deposits.dump());
}

// A model on a temporary settings file, a bridge that is never reached, and a wallet address,
// with 50 payments in flight on each network (none of them in either history) and 20
// withdrawals.
struct Fixture {
    Fixture()
    {
        AppModel::Environment e;
        e.settingsFile = folder.path() + QStringLiteral("/settings.conf");
        // A server nobody listens on: nothing here waits for the network.
        QSettings(e.settingsFile, QSettings::IniFormat)
            .setValue(QStringLiteral("server"), QStringLiteral("https://127.0.0.1:1/"));
        e.vaultDir = (folder.path() + QStringLiteral("/vault")).toStdString();
        e.notifier = std::make_shared<Silent>();
        e.clock = [] { return 760'000'000.0; };
        model = std::make_unique<AppModel>(e);
        model->startNetwork();
        addWalletInFlight(*model);
    }

    // The refresh's storing steps after its answers, in its order.
    void store(BridgeStatus status, AddressView vm, AddressView doge, QList<DepositEntry> deposits)
    {
        storeAnswers(*model, std::move(status), std::move(vm), std::move(doge),
                     std::move(deposits));
    }

    QTemporaryDir folder;
    std::unique_ptr<AppModel> model;
};

void StoreAndReconcile(benchmark::State &state)
{
    Fixture f;
    const BridgeStatus status = readBridgeStatus(kStatus);
    const AddressView vm = readAddressView(viewBody('a'));
    const AddressView doge = readAddressView(viewBody('b'));
    const QList<DepositEntry> deposits = readDeposits(depositsBody());
    for (auto _ : state) {
        f.store(status, vm, doge, deposits);
        benchmark::DoNotOptimize(f.model->outgoing().size());
    }
    if (f.model->outgoing().size() != 100 || f.model->deposits().size() != kEntries)
        state.SkipWithError("the refresh did not store what it should");
}

void ReadStoreAndReconcile(benchmark::State &state)
{
    Fixture f;
    const QByteArray vmBody = viewBody('a');
    const QByteArray dogeBody = viewBody('b');
    const QByteArray depositBody = depositsBody();
    for (auto _ : state) {
        f.store(readBridgeStatus(kStatus), readAddressView(vmBody), readAddressView(dogeBody),
                readDeposits(depositBody));
        benchmark::DoNotOptimize(f.model->deposits().size());
    }
    state.SetBytesProcessed(state.iterations() *
                            (vmBody.size() + dogeBody.size() + depositBody.size()));
}

BENCHMARK(StoreAndReconcile)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadStoreAndReconcile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    orvanta::initOpenSslForProcess();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
