// What one refresh costs the GUI thread with the window attached: from the bridge's answers
// arriving (their JSON bodies) to the window's next frame drawn. The answers are read as the
// bridge client reads them (the lists on a worker thread), stored and reconciled in the refresh's
// order, then the window (Main.qml over the real model, offscreen, Qt Quick's software scene
// graph) draws a frame, and the objects that the change released are deleted. The wallet section
// is shown, with its payments in flight and both activity lists.
//
// The address views hold 1,000 history entries each and the deposit list 1,000 deposits, half of
// them still confirming (500 cards in flight), beside 50 payments in flight on each network and 20
// withdrawals already paid. Each case alternates between two sets of answers:
//   Unchanged       the same answers every time
//   NewTransaction  one transaction more on each network (the newest, not yet confirmed) and one
//                   deposit a confirmation further
//   NewDogecoinBlock  every confirming deposit a confirmation further
// The "CPU" column is the GUI thread's own time (the software scene graph draws on it); "Time"
// also counts what the thread waited for, the reading on the worker thread among it.
#include "RefreshData.h"
#include "common/OpenSslProcess.h"
#include "cpp/QmlModule.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <memory>

namespace {

using namespace orvanta;
using namespace orvanta::bench;
using nlohmann::json;
using namespace std::chrono_literals;

enum class Change { none, newTransaction, newDogecoinBlock };

// History newest first. A new transaction comes on top, unconfirmed, and the oldest leaves the
// view (the bridge sends the newest 1,000); below the top, every entry is confirmed.
QByteArray viewBody(char tag, int generation, Change change)
{
    const int newest = kEntries + (change == Change::newTransaction ? generation : 0);
    json history = json::array();
    for (int j = 0; j < kEntries; ++j) {
        history.push_back({{"txid", hex64(newest - j, tag)},
                           {"net", j % 3 ? "-1.5" : "250"},
                           {"confirmations", j},
                           {"time", 1'700'000'000 + newest - j}});
    }
    return addressViewBody(tag, std::move(history));
}

// Every other deposit is credited; the others confirm, 0 to 5 of 6.
QByteArray depositsBody(int generation, Change change)
{
    json deposits = json::array();
    for (int i = 0; i < kEntries; ++i) {
        const bool credited = i % 2 != 0;
        int confirmations = credited ? 6 : (i / 2) % 6;
        if (!credited &&
            (change == Change::newDogecoinBlock || (change == Change::newTransaction && i == 0)))
            confirmations = (confirmations + generation) % 6;
        json deposit = {{"txid", hex64(i, 'd')}, {"vout", i % 3},
                        {"amount", "12.5"},      {"confirmations", confirmations},
                        {"required", 6},         {"status", credited ? "credited" : "confirming"}};
        if (credited)
            deposit["credited"] = "12.49";
        deposits.push_back(deposit);
    }
    return QByteArray::fromStdString(deposits.dump());
}

// The bodies of one refresh's answers.
struct Answers {
    QByteArray vm;
    QByteArray doge;
    QByteArray deposits;
};

Answers answers(int generation, Change change)
{
    return {viewBody('a', generation, change), viewBody('b', generation, change),
            depositsBody(generation, change)};
}

// The list answers read.
struct Read {
    AddressView vm;
    AddressView doge;
    QList<DepositEntry> deposits;
};

// The window over a model on a temporary profile: a wallet file in place (so the window shows the
// main view; the key in it is never read), a bridge nobody listens on (the model's own refresh
// fails once at start and is not repeated while the benchmark runs), the wallet's address, 50
// payments in flight on each network (none in either history) and 20 withdrawals already paid.
class Window {
public:
    Window()
    {
        AppModel::Environment e;
        e.settingsFile = folder_.path() + QStringLiteral("/settings.conf");
        QSettings(e.settingsFile, QSettings::IniFormat)
            .setValue(QStringLiteral("server"), QStringLiteral("https://127.0.0.1:1/"));
        const QString vault = folder_.path() + QStringLiteral("/vault");
        QDir().mkpath(vault);
        QFile walletFile(vault + QStringLiteral("/wallet-key.bin"));
        if (!walletFile.open(QIODevice::WriteOnly))
            qFatal("cannot write the wallet file");
        walletFile.close();
        e.vaultDir = vault.toStdString();
        e.pollInterval = 24h;
        e.reconnectDelay = 24h;
        e.refreshSoonDelay = 24h;
        e.notifier = std::make_shared<Silent>();
        e.clock = [] { return 760'000'000.0; };
        model_ = std::make_unique<AppModel>(e);
        model_->startNetwork();
        // The start-up refresh's failure, before anything else is stored.
        waitFor([this] { return model_->connectionError().has_value(); });

        addWalletInFlight(*model_);

        addOrvantaModule(engine_);
        QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/qt/qml/Orvanta/Main.qml")));
        root_.reset(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue(model_.get())}}));
        window_ = qobject_cast<QQuickWindow *>(root_.get());
        if (!window_)
            qFatal("the window could not be made: %s", qPrintable(component.errorString()));
        window_->show();
        drawFrame();
    }

    ~Window()
    {
        root_.reset();
        const std::weak_ptr<const void> tasks = model_->tasksToken();
        model_.reset();
        waitFor([&] { return tasks.expired(); });
    }

    // One refresh's steps after its answers came: the reading of their bodies as the bridge
    // client does it (the small status here, the lists on a worker thread while this thread
    // waits in its event loop), then the storing steps in the refresh's order.
    void refresh(const Answers &a)
    {
        BridgeStatus status = readBridgeStatus(kStatus);
        QFutureWatcher<Read> reading;
        QEventLoop loop;
        QObject::connect(&reading, &QFutureWatcher<Read>::finished, &loop, &QEventLoop::quit);
        reading.setFuture(QtConcurrent::run([&a] {
            return Read{readAddressView(a.vm), readAddressView(a.doge), readDeposits(a.deposits)};
        }));
        if (!reading.isFinished())
            loop.exec();
        Read read = reading.result();

        storeAnswers(*model_, std::move(status), std::move(read.vm), std::move(read.doge),
                     std::move(read.deposits));
    }

    // Asks for a frame and returns once it is drawn and what the change released is deleted.
    void drawFrame()
    {
        QEventLoop loop;
        const QMetaObject::Connection drawn =
            QObject::connect(window_, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        window_->update();
        loop.exec();
        QObject::disconnect(drawn);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    const AppModel &model() const { return *model_; }

private:
    template <typename Done>
    static void waitFor(Done done)
    {
        QDeadlineTimer deadline(60s);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            50);
        if (!done())
            qFatal("the window's model did not settle");
    }

    QTemporaryDir folder_;
    std::unique_ptr<AppModel> model_;
    QQmlEngine engine_;
    std::unique_ptr<QObject, orvanta::WindowDeleter> root_;
    QQuickWindow *window_ = nullptr;
};

void Refresh(benchmark::State &state, Change change)
{
    Window window;
    const std::array<Answers, 2> sets = {answers(0, change), answers(1, change)};
    window.refresh(sets[0]);
    window.drawFrame();
    std::size_t next = 1;
    for (auto _ : state) {
        window.refresh(sets[next % 2]);
        window.drawFrame();
        ++next;
    }
    if (window.model().deposits().size() != kEntries || window.model().outgoing().size() != 100)
        state.SkipWithError("the refresh did not store what it should");
}

BENCHMARK_CAPTURE(Refresh, Unchanged, Change::none)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Refresh, NewTransaction, Change::newTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Refresh, NewDogecoinBlock, Change::newDogecoinBlock)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    orvanta::initOpenSslForProcess();
    // Offscreen, with the software scene graph, and a frame as soon as it is asked for (the
    // platform's default waits 5 ms before an update).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
