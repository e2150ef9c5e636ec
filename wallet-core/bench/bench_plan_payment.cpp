// "planPayment" over many unspent outputs: 10,000 outputs of one previous transaction of 10,000
// outputs, against 1,000 outputs of 1,000 small previous transactions of the same total size.
// Every candidate is examined: the amount needs all of them (an exact fit, no change), or, in the
// "notEnough" runs, one koinu more than they hold, which fails after the last one.
#include "bench_common.h"

#include "ffi/request.h"
#include "lib/failure.h"

namespace {

using namespace wallet;

// A low rate keeps the fee of 10,000 inputs under the fee cap.
constexpr Koinu kFeePerByte = 1;

Koinu valueOf(std::size_t i)
{
    return 100'000'000 + (i * 7919) % 10'007;
}

// One previous transaction whose 10,000 outputs all pay the wallet.
const bench::Wallet &oneLarge()
{
    static const bench::Wallet w = [] {
        bench::Wallet w;
        std::vector<TxOutput> outputs;
        for (std::size_t i = 0; i < 10'000; ++i)
            outputs.push_back({bench::ownScript(), valueOf(i)});
        bench::addPrevious(w, 1, 0, outputs);
        return w;
    }();
    return w;
}

// 1,000 previous transactions of 340 bytes each (one input with a 17-byte script, eight outputs,
// one of them the wallet's): together the size of the large one.
const bench::Wallet &manySmall()
{
    static const bench::Wallet w = [] {
        bench::Wallet w;
        for (std::uint32_t t = 0; t < 1'000; ++t) {
            std::vector<TxOutput> outputs;
            for (std::uint32_t k = 0; k < 8; ++k)
                outputs.push_back(k == t % 8 ? TxOutput{bench::ownScript(), valueOf(t)}
                                             : TxOutput{bench::otherScript(t * 8 + k), 546});
            bench::addPrevious(w, t, 17, outputs);
        }
        return w;
    }();
    return w;
}

std::size_t rawBytes(const bench::Wallet &w)
{
    std::size_t n = 0;
    for (const auto &[txid, hex] : w.rawTxs.items())
        n += hex.get<std::string>().size() / 2;
    return n;
}

std::string requestOf(const bench::Wallet &w, bool enough)
{
    const Koinu amount = enough ? w.total - bench::feeOf(w.count, kFeePerByte) : w.total + 1;
    return bench::paymentRequest(w, "planPayment", amount, kFeePerByte);
}

bool answeredAsExpected(benchmark::State &state, const bench::Wallet &w, bool enough,
                        const std::string &answer)
{
    const std::string expected =
        enough ? "\"totalIn\":\"" + std::to_string(w.total) + "\"" : "not enough confirmed DOGE";
    return !bench::setupFails(state, answer.find(expected) != std::string::npos,
                              "planPayment answered " + answer.substr(0, 300));
}

void counters(benchmark::State &state, const bench::Wallet &w, const std::string &request)
{
    state.counters["utxos"] = static_cast<double>(w.count);
    state.counters["distinctTxBytes"] = static_cast<double>(rawBytes(w));
    state.counters["requestBytes"] = static_cast<double>(request.size());
}

// The whole request through the C interface: reading, planning and the answer.
void planThroughInterface(benchmark::State &state, const bench::Wallet &w)
{
    const bool enough = state.range(0) != 0;
    const std::string request = requestOf(w, enough);
    if (!answeredAsExpected(state, w, enough, bench::ask(request)))
        return;
    for (auto _ : state) {
        char *a = wallet_core_request(request.c_str());
        benchmark::DoNotOptimize(a);
        wallet_core_free(a);
    }
    counters(state, w, request);
}

// The planner alone, on a request already read.
void planOnly(benchmark::State &state, const bench::Wallet &w)
{
    const bool enough = state.range(0) != 0;
    const std::string text = requestOf(w, enough);
    if (!answeredAsExpected(state, w, enough, bench::ask(text)))
        return;
    reader::Parser parser(text);
    const Request r = readRequest(parser);
    const Bytes from = bench::ownScript();
    const Bytes to =
        outputScript(decodeAddress(r.toAddress, r.versions).hash, AddressKind::PayToScriptHash);
    const Koinu amount = parseKoinu(r.amount).value();
    for (auto _ : state) {
        try {
            Plan plan =
                planPayment(from, r.utxos, r.rawTxs, to, amount, std::nullopt, *r.feePerByte);
            benchmark::DoNotOptimize(plan.inputs.data());
        } catch (const Failure &f) {
            benchmark::DoNotOptimize(f.message.data());
        }
    }
    counters(state, w, text);
}

void BM_PlanOneLargeTx(benchmark::State &state)
{
    planThroughInterface(state, oneLarge());
}
void BM_PlanManySmallTxs(benchmark::State &state)
{
    planThroughInterface(state, manySmall());
}
void BM_PlannerOnlyOneLargeTx(benchmark::State &state)
{
    planOnly(state, oneLarge());
}
void BM_PlannerOnlyManySmallTxs(benchmark::State &state)
{
    planOnly(state, manySmall());
}

} // namespace

BENCHMARK(BM_PlanOneLargeTx)->ArgName("enough")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanManySmallTxs)->ArgName("enough")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlannerOnlyOneLargeTx)
    ->ArgName("enough")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlannerOnlyManySmallTxs)
    ->ArgName("enough")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

BENCH_MAIN()
