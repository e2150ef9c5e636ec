#pragma once
// The names of a vault folder, shared by the vault's storage (VaultStore.cpp) and its replacement
// engine (VaultReplacement.cpp): the three vault files, the ".new" file that replaces each during
// a replacement, the names of set-aside copies, and the limits of what is read.

#include "vault/VaultStore.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace orvanta::vaultnames {

// The secret's size.
inline constexpr std::size_t kSecretSize = 32;
// Far above any real vault file; a larger file is not one of ours.
inline constexpr std::size_t kMaxFileSize = 64 * 1024;
inline constexpr std::size_t kMaxNameSize = 255;

// The vault's files, in the order in which they are set aside.
inline constexpr std::array<const char *, 3> kVaultFiles = {
    VaultStore::kWalletKey, VaultStore::kEnclaveWrap, VaultStore::kMarker};

// Every file that the vault writes whole (writeAtomic, writeNew).
inline constexpr std::array<const char *, 6> kWrittenFiles = {
    VaultStore::kWalletKey,    VaultStore::kEnclaveWrap,    VaultStore::kMarker,
    VaultStore::kNewWalletKey, VaultStore::kNewEnclaveWrap, VaultStore::kReplacementRecord};

// A vault file and the ".new" file that replaces it, in the order in which they are moved in.
inline constexpr std::array<std::pair<const char *, const char *>, 2> kNewPairs = {{
    {VaultStore::kEnclaveWrap, VaultStore::kNewEnclaveWrap},
    {VaultStore::kWalletKey, VaultStore::kNewWalletKey},
}};

// The vault name a set-aside copy goes back to, or none.
inline const char *vaultNameOf(const std::filesystem::path &copy)
{
    const std::string name = copy.filename().string();
    if (name.starts_with("wallet-key."))
        return VaultStore::kWalletKey;
    if (name.starts_with("enclave-wrap."))
        return VaultStore::kEnclaveWrap;
    if (name.starts_with("vault-v2."))
        return VaultStore::kMarker;
    return nullptr;
}

// Whether `copy` is named as a set-aside copy of the vault file `name` is: the name without its
// extension, ".", a tag and stamp of plain characters (not "new"), "." and the extension.
inline bool isCopyName(const char *name, std::string_view copy)
{
    const std::filesystem::path vaultName(name);
    const std::string head = vaultName.stem().string() + ".";
    const std::string extension = vaultName.extension().string();
    const std::string tail = extension.empty() ? ".bin" : extension;
    if (copy.size() > kMaxNameSize || copy.size() <= head.size() + tail.size() ||
        !copy.starts_with(head) || !copy.ends_with(tail))
        return false;
    const std::string_view middle =
        copy.substr(head.size(), copy.size() - head.size() - tail.size());
    return middle != "new" && std::all_of(middle.begin(), middle.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
           });
}

} // namespace orvanta::vaultnames
