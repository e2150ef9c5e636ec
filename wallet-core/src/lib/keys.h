#pragma once
// The secp256k1 secret key, its public key, WIF, and Base58Check addresses.

#include "lib/base58.h"
#include "lib/bytes.h"
#include "lib/hash.h"

#include <array>
#include <string>
#include <string_view>

struct secp256k1_context_struct;

namespace wallet {

// Version bytes of addresses and WIF keys; the Dogecoin main network by default.
struct Versions {
    std::uint8_t p2pkh = 30;
    std::uint8_t p2sh = 22;
    std::uint8_t wif = 158;
};

// 32 bytes, 1 <= k < n; wiped when it goes away.
class SecretKey {
public:
    SecretKey() = default;
    SecretKey(const SecretKey &) = default;
    SecretKey &operator=(const SecretKey &) = default;
    ~SecretKey() { wipe(bytes_.data(), bytes_.size()); }

    std::uint8_t *data() noexcept { return bytes_.data(); }
    const std::uint8_t *data() const noexcept { return bytes_.data(); }
    static constexpr std::size_t size() noexcept { return 32; }

private:
    std::array<std::uint8_t, 32> bytes_{};
};

using PublicKey = std::array<std::uint8_t, 33>;

enum class AddressKind : std::uint8_t { PayToPubkeyHash = 0, PayToScriptHash = 1 };

struct DecodedAddress {
    Hash160 hash{};
    AddressKind kind = AddressKind::PayToPubkeyHash;
};

// The one signing and verification context, made and randomised once.
const secp256k1_context_struct *secpContext();

SecretKey newKey();
SecretKey secretKeyFromBytes(ByteView bytes);
SecretKey keyFromHex(std::string_view text);
SecretKey parseKey(std::string_view text);
PublicKey compressedPublicKey(const SecretKey &key);
std::string encodeWif(const SecretKey &key, std::uint8_t version);
DecodedAddress decodeAddress(std::string_view text, const Versions &versions);
std::string encodeAddress(const DecodedAddress &address, const Versions &versions);
Bytes outputScript(const Hash160 &hash, AddressKind kind);
// The pay-to-pubkey-hash script of a key: 76 a9 14 hash160(public key) 88 ac.
Bytes payToPubkeyHashScript(const SecretKey &key);

} // namespace wallet
