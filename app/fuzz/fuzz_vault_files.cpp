// Feeds arbitrary bytes to each reader of the vault's files: the wrapped key "wallet-key.bin", the
// secure-element key "enclave-wrap.bin", the device key "device-key.bin" and the record of a
// replacement under way. Each reader works on the bytes alone (no other file, no prompt, no
// scrypt) and returns what they hold or refuses them with its documented failure, never another.
#include "vault/PlatformError.h"
#include "vault/SecureElement.h"
#include "vault/VaultStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

using namespace orvanta;

namespace {

// The cost a test element makes its device keys with; the reader takes it and the program's own.
constexpr ScryptCost kOwnCost{10, 8, 1};

[[noreturn]] void fault(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The secure element's refusal of bytes that are not what it reads.
bool isDecodeFailure(const PlatformError &e)
{
    return e.domain() == kKeyStatusErrorDomain && e.code() == key_status::decode;
}

void readWrappedSecret(std::span<const std::uint8_t> bytes)
{
    try {
        const VaultStore::WrappedSecret wrapped = VaultStore::parseWrappedSecret(bytes);
        std::vector<std::uint8_t> joined = wrapped.ephemeralPublicKey;
        joined.insert(joined.end(), wrapped.sealedBox.begin(), wrapped.sealedBox.end());
        if (wrapped.ephemeralPublicKey.size() != 65 || !std::ranges::equal(joined, bytes))
            fault("a wrapped key's parts are not the file");
    } catch (const VaultFailure &failure) {
        if (failure.kind() != VaultFailure::corrupt)
            fault("a wrapped key was refused other than as corrupt");
    }
}

void readKeyBlob(std::span<const std::uint8_t> bytes)
{
    try {
        const auto blob = SoftwareSecureElement::parseKeyBlob(bytes);
        if (blob.publicKey.size() != 65 || blob.ephemeralPublicKey.size() != 65)
            fault("a key blob's public keys are not X9.63 points");
    } catch (const PlatformError &e) {
        if (!isDecodeFailure(e))
            fault("a key blob was refused other than as undecodable");
    }
}

void readDeviceKeyFile(std::span<const std::uint8_t> bytes)
{
    try {
        const auto device = SoftwareSecureElement::parseDeviceKeyFile(bytes, kOwnCost);
        // Whatever the file says, scrypt may only ever be run at a cost of our own.
        if (device.cost != ScryptCost{} && device.cost != kOwnCost)
            fault("a device key file was read at a foreign scrypt cost");
    } catch (const PlatformError &e) {
        if (!isDecodeFailure(e))
            fault("a device key file was refused other than as undecodable");
    }
}

void readReplacementRecord(std::span<const std::uint8_t> bytes)
{
    const auto record = VaultStore::ReplacementRecord::parse(bytes);
    if (!record)
        return;
    // Only what serialize writes is a record, and its copies are names inside the vault folder.
    if (!std::ranges::equal(record->serialize(), bytes))
        fault("a replacement record reads as something it does not write");
    for (const auto &entry : record->entries) {
        const std::string_view copy = entry.copy;
        if (copy.empty() || copy == "." || copy == ".." || copy.find('/') != copy.npos ||
            copy.find('\0') != copy.npos)
            fault("a replacement record names a copy outside the vault folder");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    readWrappedSecret(bytes);
    readKeyBlob(bytes);
    readDeviceKeyFile(bytes);
    readReplacementRecord(bytes);
    return 0;
}
