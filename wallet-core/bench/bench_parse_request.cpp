// Reading a planPayment request with 10,000 unspent outputs: the core's strict reader (the tree
// and the request record) against nlohmann::json's parser on the same text.
#include "bench_common.h"

#include "ffi/request.h"

namespace {

using namespace wallet;

// 10,000 outputs of one previous transaction of 10,000 outputs (the request's largest part is its
// list of unspent outputs), or of 10,000 small transactions (more hexadecimal than list).
const std::string &requestText(bool distinct)
{
    static const std::string texts[2] = {
        [] {
            bench::Wallet w;
            std::vector<TxOutput> outputs;
            for (std::size_t i = 0; i < 10'000; ++i)
                outputs.push_back({bench::ownScript(), 100'000'000 + i});
            bench::addPrevious(w, 1, 0, outputs);
            return bench::paymentRequest(w, "planPayment", w.total, 1);
        }(),
        [] {
            bench::Wallet w;
            for (std::uint32_t t = 0; t < 10'000; ++t)
                bench::addPrevious(
                    w, t, 17, {{bench::otherScript(t), 546}, {bench::ownScript(), 100'000'000}});
            return bench::paymentRequest(w, "planPayment", w.total, 1);
        }(),
    };
    return texts[distinct ? 1 : 0];
}

void BM_ReadRequest(benchmark::State &state)
{
    const std::string &text = requestText(state.range(0) != 0);
    {
        reader::Parser parser(text);
        Request r = readRequest(parser);
        if (bench::setupFails(state, r.utxos.size() == 10'000, "the request did not read"))
            return;
    }
    for (auto _ : state) {
        reader::Parser parser(text);
        Request r = readRequest(parser);
        benchmark::DoNotOptimize(r.utxos.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannParse(benchmark::State &state)
{
    const std::string &text = requestText(state.range(0) != 0);
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_ReadRequest)->ArgName("distinctTxs")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NlohmannParse)->ArgName("distinctTxs")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCH_MAIN()
