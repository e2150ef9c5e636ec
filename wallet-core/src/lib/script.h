#pragma once
// Output scripts: pushes, recognising outputs, the bridge's deposit script and peg-out data.

#include "lib/amount.h"
#include "lib/bytes.h"
#include "lib/keys.h"

#include <optional>
#include <string>
#include <vector>

namespace wallet {

// A push of up to 255 bytes: a direct push below 76 bytes, OP_PUSHDATA1 from 76 to 255.
void appendPush(Bytes &script, ByteView data);
Bytes pushData(ByteView data);

struct OutputClass {
    enum class Kind { Address, Data, Other } kind = Kind::Other;
    DecodedAddress address;               // Kind::Address
    Bytes data;                           // Kind::Data: the pushed bytes
    std::optional<DecodedAddress> pegOut; // Kind::Data: the payout address of a peg-out payload
};

OutputClass classifyOutput(ByteView script);

// One output as the application reads it.
struct OutputDescription {
    Koinu value = 0;
    std::string script; // lower-case hexadecimal
    OutputClass::Kind kind = OutputClass::Kind::Other;
    std::string address;                     // Kind::Address
    std::string data;                        // Kind::Data, hexadecimal
    std::optional<std::string> withdrawalTo; // Kind::Data, a peg-out payload's payout address
};

OutputDescription describeOutput(Koinu value, ByteView script, const Versions &versions);

struct Signers {
    std::uint8_t required = 0;
    std::vector<std::string_view> publicKeys;
};

inline constexpr std::size_t kPegOutSize = 25;
Bytes pegOutData(const DecodedAddress &payout);
Bytes depositRedeemScript(const DecodedAddress &wallet, const Signers &signers);
std::string depositAddress(const DecodedAddress &wallet, const Signers &signers,
                           const Versions &versions);

} // namespace wallet
