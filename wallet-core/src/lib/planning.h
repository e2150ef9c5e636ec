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

// The size of a payment as its fee counts it, in bytes. The estimate always counts a change
// output, whether or not one is made, and is never compared with the transaction actually built.
//
// An input spending a pay-to-pubkey-hash output with a compressed key: the outpoint and sequence
// (40), the script's length (1), the signature's push (1 + up to 72 bytes of DER + the sighash
// type byte) and the key's push (1 + 33).
inline constexpr std::uint64_t kInputEstimateBytes = 149;
// An output paying an address: the value (8), the script's length (1) and a pay-to-pubkey-hash
// script (25; a pay-to-script-hash script takes 23).
inline constexpr std::uint64_t kAddressOutputBytes = 34;
// The version, the input and output counts and the lock time (10), with the payment output.
inline constexpr std::uint64_t kFixedWithPaymentBytes = 44;
// Without data: that and the change output, 78.
inline constexpr std::uint64_t kBaseEstimateBytes = kFixedWithPaymentBytes + kAddressOutputBytes;
// With data, 115 bytes besides the data itself: the payment and change outputs (68) and 47 for
// the version, counts and lock time (10) and the data output's value, script length, OP_RETURN
// and push opcodes (at most 14), with room to spare.
inline constexpr std::uint64_t kDataAllowanceBytes = 47;
inline constexpr std::uint64_t kBaseEstimateBytesWithData =
    kDataAllowanceBytes + 2 * kAddressOutputBytes;
inline constexpr Koinu kChangeThreshold = 1'000'000;
inline constexpr Koinu kFeeCap = 500'000'000;
inline constexpr Koinu kDefaultFeePerByte = 1000;

Plan planPayment(ByteView fromScript, const std::vector<Utxo> &utxos, const RawTxs &rawTxs,
                 ByteView toScript, Koinu amount, const std::optional<Bytes> &data,
                 Koinu feePerByte);

} // namespace wallet
