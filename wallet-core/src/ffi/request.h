#pragma once
// Requests: the twelve operations and their fields, read strictly from the request text.

#include "ffi/json_reader.h"
#include "lib/keys.h"
#include "lib/planning.h"
#include "lib/script.h"

#include <optional>
#include <string_view>
#include <vector>

namespace wallet {

enum class Op {
    NewKey,
    ParseKey,
    KeyInfo,
    Wif,
    DecodeAddress,
    DepositAddress,
    PegOutData,
    ParseDoge,
    FormatDoge,
    PlanPayment,
    DecodeTx,
    BuildPayment,
};

// The fields of every operation; each operation reads its own. Texts point into the request text
// or into the parser that read it, which must outlive the request.
struct Request {
    Op op = Op::NewKey;
    std::string_view text;
    std::string_view key;
    std::string_view address;
    std::string_view fromAddress;
    std::string_view toAddress;
    std::string_view amount;
    std::string_view hex;
    std::optional<std::string_view> data;
    Versions versions;
    std::optional<std::uint64_t> feePerByte;
    std::uint64_t koinu = 0;
    Signers signers;
    std::vector<Utxo> utxos;
    RawTxs rawTxs;
};

// Reads the whole request text; throws reader::ReadError with the reader's message.
Request readRequest(reader::Parser &parser);

} // namespace wallet
