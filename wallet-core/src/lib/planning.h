#pragma once
// Payment planning: which of the wallet's outputs a payment spends, what it pays and what fee it
// offers. Nothing the server said about an output is trusted: every chosen output is read from
// its full previous transaction, which must hash to the id named and pay the wallet.

#include "lib/amount.h"
#include "lib/bytes.h"
#include "lib/keys.h"
#include "lib/transaction.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wallet {

// One unspent output as the server lists it; the texts point into the request.
struct Utxo {
    std::string_view txid;
    std::uint32_t vout = 0;
    std::string_view value;
    std::string_view script;
    std::int64_t confirmations = 0;
};

// Previous transactions as hexadecimal, by id text.
using RawTxs = std::unordered_map<std::string_view, std::string_view>;

struct PlanInput {
    TxId txid{};
    std::uint32_t vout = 0;
    Koinu value = 0;
};

struct Plan {
    std::vector<PlanInput> inputs;
    std::vector<TxOutput> outputs; // payment, data, change
    Bytes fromScript;
    Koinu fee = 0;
    Koinu totalIn = 0;
};

inline constexpr Koinu kSmallestPayment = 100'000;
inline constexpr Koinu kSmallPaymentExtra = 1'000'000;
inline constexpr Koinu kSmallPaymentLimit = 1'000'000;
inline constexpr std::uint64_t kBytesPerInput = 149;
inline constexpr std::uint64_t kBaseSize = 78;
inline constexpr std::uint64_t kBaseSizeWithData = 115;
inline constexpr Koinu kChangeThreshold = 1'000'000;
inline constexpr Koinu kFeeCap = 500'000'000;
inline constexpr Koinu kDefaultFeePerByte = 1000;

Plan planPayment(ByteView fromScript, const std::vector<Utxo> &utxos, const RawTxs &rawTxs,
                 ByteView toScript, Koinu amount, const std::optional<Bytes> &data,
                 Koinu feePerByte);

} // namespace wallet
