// "buildPayment" through the C interface, beside the least work any implementation must do for the
// same transaction: the key's public key once (every signature script carries it), each input's
// signature preimage hashed with the prefix that it shares with the previous one hashed only once,
// and one libsecp256k1 signature per input. The floor's bytes are laid out before the timed loop.
#include "bench_common.h"

#include "lib/hash.h"

#include <secp256k1.h>

#include <map>

namespace {

using namespace wallet;

constexpr Koinu kFeePerByte = 1000;

// n small previous transactions (one input, two outputs), one output of each the wallet's; the
// payment needs every one of them and returns change.
const std::string &requestFor(std::size_t n)
{
    static std::map<std::size_t, std::string> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    bench::Wallet w;
    for (std::size_t i = 0; i < n; ++i)
        bench::addPrevious(w, static_cast<std::uint32_t>(i), 107,
                           {{bench::otherScript(static_cast<std::uint32_t>(i)), 4'000'000},
                            {bench::ownScript(), 1'000'000'000 + i * 1000}});
    const Koinu amount = w.total - bench::feeOf(n, kFeePerByte) - 5'000'000;
    return made[n] = bench::paymentRequest(w, "buildPayment", amount, kFeePerByte);
}

void BM_BuildPayment(benchmark::State &state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::string &request = requestFor(n);
    nlohmann::json answer = nlohmann::json::parse(bench::ask(request));
    if (bench::setupFails(state, answer.contains("hex"), "buildPayment answered " + answer.dump()))
        return;
    for (auto _ : state) {
        char *a = wallet_core_request(request.c_str());
        benchmark::DoNotOptimize(a);
        wallet_core_free(a);
    }
    state.counters["inputs"] = static_cast<double>(n);
    state.counters["requestBytes"] = static_cast<double>(request.size());
}

void BM_Floor(benchmark::State &state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    nlohmann::json answer = nlohmann::json::parse(bench::ask(requestFor(n)));
    if (bench::setupFails(state, answer.contains("hex"), "buildPayment answered " + answer.dump()))
        return;

    // The pieces of the preimages of the very transaction that buildPayment signed: the header,
    // each input with an empty script and with the spent script, and the common tail.
    const Bytes signedTx = fromHex(answer["hex"].get<std::string>()).value();
    const DecodedTransaction decoded = decodeTransaction(signedTx);
    if (bench::setupFails(state, decoded.inputs.size() == n, "wrong number of inputs"))
        return;
    Bytes headerBytes;
    appendUint32(headerBytes, 1); // version
    writeCompactSize(n, headerBytes);
    Bytes emptyInputs;
    std::vector<Bytes> scriptedInputs;
    for (const DecodedInput &in : decoded.inputs) {
        appendInput(emptyInputs, in.txid, in.vout, {});
        Bytes scripted;
        appendInput(scripted, in.txid, in.vout, bench::ownScript());
        scriptedInputs.push_back(std::move(scripted));
    }
    const std::size_t emptyInputSize = emptyInputs.size() / n;
    Bytes tail;
    writeCompactSize(decoded.outputs.size(), tail);
    for (const DecodedOutput &out : decoded.outputs)
        appendOutput(tail, out.value, out.script);
    appendUint32(tail, 0); // lock time
    appendUint32(tail, 1); // SIGHASH_ALL

    secp256k1_context *ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    std::uint8_t seed[32] = {7};
    if (secp256k1_context_randomize(ctx, seed) != 1)
        std::abort();
    const SecretKey key = bench::key();
    std::size_t hashed = 0;
    for (std::size_t i = 0; i < n; ++i)
        hashed += scriptedInputs[i].size() + (n - 1 - i) * emptyInputSize + tail.size();
    hashed += headerBytes.size() + emptyInputs.size();

    for (auto _ : state) {
        secp256k1_pubkey publicKey;
        if (secp256k1_ec_pubkey_create(ctx, &publicKey, key.data()) != 1)
            std::abort();
        std::uint8_t compressed[33];
        std::size_t compressedLength = sizeof compressed;
        secp256k1_ec_pubkey_serialize(ctx, compressed, &compressedLength, &publicKey,
                                      SECP256K1_EC_COMPRESSED);
        benchmark::DoNotOptimize(compressed);

        Sha256 prefix;
        prefix.update(headerBytes);
        for (std::size_t i = 0; i < n; ++i) {
            Sha256 preimage = prefix;
            preimage.update(scriptedInputs[i]);
            preimage.update(ByteView(emptyInputs).subspan((i + 1) * emptyInputSize));
            preimage.update(tail);
            const Hash256 z = sha256(preimage.finish());
            secp256k1_ecdsa_signature sig;
            if (secp256k1_ecdsa_sign(ctx, &sig, z.data(), key.data(), nullptr, nullptr) != 1)
                std::abort();
            std::uint8_t der[72];
            std::size_t length = sizeof der;
            secp256k1_ecdsa_signature_serialize_der(ctx, der, &length, &sig);
            benchmark::DoNotOptimize(der);
            prefix.update(ByteView(emptyInputs).subspan(i * emptyInputSize, emptyInputSize));
        }
    }
    secp256k1_context_destroy(ctx);
    state.counters["inputs"] = static_cast<double>(n);
    state.counters["preimageBytes"] = static_cast<double>(hashed);
}

} // namespace

BENCHMARK(BM_BuildPayment)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCH_MAIN()
