// The vault's replacement (restore and migration): the engine that writes a verified new pair
// beside the vault and swaps it in, and the journal ("replacement.journal") through which the next
// use of the vault completes or takes back a replacement that a process left unfinished.
#include "vault/VaultStore.h"

#include "vault/PlatformError.h"
#include "vault/SecureElement.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultFiles.h"
#include "vault/VaultNames.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>

namespace orvanta {

namespace fs = std::filesystem;
using crypto::Bytes;
using namespace vaultnames;

namespace {

constexpr std::string_view kRecordHeader = "orvanta-vault-replacement 1";
constexpr std::size_t kMaxRecordSize = 4096;

const VaultStore::ReplacementRecord::Entry *entryOf(const VaultStore::ReplacementRecord &record,
                                                    const char *name)
{
    for (const auto &entry : record.entries)
        if (std::string_view(entry.name) == name)
            return &entry;
    return nullptr;
}

} // namespace

void VaultStore::restore(std::string_view hex, std::string_view reason) const
{
    if (!element_->isAvailable())
        throw VaultError(kNoSecureElementMessage);
    std::optional<SecureBytes> secret = dataFromHex(hex);
    if (!secret || secret->size() != kSecretSize)
        throw VaultError(kInvalidKeyMessage);
    AuthContext context{std::string(reason)};
    replaceVault(
        kTagUnusable, [&] { writeNewFiles(*secret); },
        [&] { return verifyNewFiles(context, *secret); }, std::chrono::system_clock::now());
}

void VaultStore::migrate(std::string_view tag, VaultTime time, std::span<const std::uint8_t> secret,
                         AuthContext &context) const
{
    replaceVault(
        tag, [&] { writeNewFiles(secret); }, [&] { return verifyNewFiles(context, secret); }, time);
}

void VaultStore::writeNewFiles(std::span<const std::uint8_t> secret) const
{
    const auto &element = element_;
    auto access = element->makeAccessControl(kAccessPrivateKeyUsage | kAccessUserPresence);
    if (!access)
        throw VaultError(kCannotProtectMessage);
    auto key = element->createKey(*access);
    writeVaultFile(kNewEnclaveWrap, key->dataRepresentation());
    writeVaultFile(kNewWalletKey, wrap(secret, key->publicKey()));
}

bool VaultStore::verifyNewFiles(AuthContext &context, std::span<const std::uint8_t> secret) const
{
    SecureBytes unwrapped = unwrap(file(kNewWalletKey), file(kNewEnclaveWrap), context);
    return unwrapped.size() == secret.size() &&
           CRYPTO_memcmp(unwrapped.data(), secret.data(), secret.size()) == 0;
}

void VaultStore::replaceVault(std::string_view tag, const std::function<void()> &writer,
                              const std::function<bool()> &check, VaultTime time) const
{
    ensureDir();
    // One replacement at a time on this folder, across threads and processes: from before the new
    // pair is written until it is moved in (or gone), its names are this replacement's alone. A
    // second one does not wait for the first, which may wait for the user for long.
    const files::TryFileLock slot(file(kReplacementLock));
    if (!slot.locked())
        throw VaultError(kReplacementBusyMessage);
    {
        const files::FolderLock lock(dir);
        finishReplacementLocked();
        // Left by an attempt that never began to swap: the vault itself is whole.
        deleteQuietly(kNewWalletKey);
        deleteQuietly(kNewEnclaveWrap);
    }
    // Writing may ask the user to choose the device password, and the check asks the user:
    // neither holds the folder's lock.
    Bytes writtenKey, writtenWrap;
    try {
        writer();
        if (!files::exists(file(kNewWalletKey)) || !files::exists(file(kNewEnclaveWrap)))
            throw VaultError(kNewFilesMissingMessage);
        // What is checked next, and what alone may be moved in.
        writtenKey = files::read(file(kNewWalletKey), kMaxFileSize);
        writtenWrap = files::read(file(kNewEnclaveWrap), kMaxFileSize);
        if (!check())
            throw VaultError(kNewVaultDiffersMessage);
    } catch (...) {
        deleteQuietly(kNewWalletKey);
        deleteQuietly(kNewEnclaveWrap);
        throw;
    }

    const files::FolderLock lock(dir);
    // Only the files that were written and checked are moved in. Something that changed them
    // meanwhile (a program that takes no turns) is not this replacement's to move or delete.
    const auto unchanged = [&](const char *name, const Bytes &written) {
        try {
            return files::read(file(name), kMaxFileSize) == written;
        } catch (...) {
            return false;
        }
    };
    if (!unchanged(kNewWalletKey, writtenKey) || !unchanged(kNewEnclaveWrap, writtenWrap))
        throw VaultError(kNewFilesChangedMessage);
    ReplacementRecord record;
    try {
        record.entries = planSetAside(tag, time);
    } catch (...) {
        deleteQuietly(kNewWalletKey);
        deleteQuietly(kNewEnclaveWrap);
        throw;
    }
    try {
        // From here on the next use of the vault can complete this replacement or take it back,
        // whenever the process ends.
        writeVaultFile(kReplacementRecord, record.serialize());
        for (const auto &entry : record.entries) {
            files::moveNoReplace(file(entry.name), dir / entry.copy);
            files::setMode(dir / entry.copy, 0600);
        }
        for (const auto &[name, newName] : kNewPairs)
            files::moveNoReplace(file(newName), file(name));
        writeMarker();
        files::remove(file(kReplacementRecord));
    } catch (...) {
        // Back to the old vault. Recorded first, so that an end in the middle goes back as well.
        record.rollingBack = true;
        try {
            writeVaultFile(kReplacementRecord, record.serialize());
        } catch (...) {
        }
        try {
            rollBackReplacement(record);
        } catch (...) {
            // The record stays; the next use of the vault finishes going back.
        }
        throw;
    }
}

void VaultStore::finishReplacement() const
{
    if (!files::exists(file(kReplacementRecord)))
        return;
    const files::FolderLock lock(dir);
    finishReplacementLocked();
}

void VaultStore::recoverQuietly() const noexcept
{
    try {
        finishReplacement();
    } catch (...) {
        // What the folder holds decides what the caller sees; the next use tries again.
    }
}

void VaultStore::finishReplacementLocked() const
{
    const fs::path path = file(kReplacementRecord);
    if (!files::exists(path))
        return;
    std::optional<ReplacementRecord> record;
    try {
        record = ReplacementRecord::parse(files::read(path, kMaxRecordSize));
    } catch (...) {
    }
    if (!record)
        return; // not a record of ours: nothing is moved on its word

    const bool newComplete = newPairComplete(*record);
    const bool oldComplete = oldVaultComplete(*record);
    if (newComplete && (!record->rollingBack || !oldComplete))
        completeReplacement(*record);
    else if (oldComplete)
        rollBackReplacement(*record);
    else
        // Files have gone that neither vault can do without; the copies stay, the record goes.
        files::remove(path);
}

bool VaultStore::newPairComplete(const ReplacementRecord &record) const
{
    for (const auto &[name, newName] : kNewPairs) {
        if (files::exists(file(newName)))
            continue;
        if (!files::exists(file(name)))
            return false;
        // Under its vault name: the new file once the old one is set aside, or when there was
        // none; the old one while its copy is absent (or is the same file, a move cut short).
        if (const auto *entry = entryOf(record, name);
            entry &&
            (!files::exists(dir / entry->copy) || files::sameFile(file(name), dir / entry->copy)))
            return false;
    }
    return true;
}

bool VaultStore::oldVaultComplete(const ReplacementRecord &record) const
{
    // An old file is under its copy's name or still under its own.
    return std::all_of(record.entries.begin(), record.entries.end(), [&](const auto &entry) {
        return files::exists(dir / entry.copy) || files::exists(file(entry.name));
    });
}

void VaultStore::completeReplacement(const ReplacementRecord &record) const
{
    for (const auto &entry : record.entries) {
        const fs::path name = file(entry.name);
        const fs::path copy = dir / entry.copy;
        if (!files::exists(name))
            continue;
        if (!files::exists(copy)) {
            files::moveNoReplace(name, copy);
            files::setMode(copy, 0600);
        } else if (files::sameFile(name, copy)) {
            files::remove(name);
        }
    }
    for (const auto &[name, newName] : kNewPairs) {
        if (!files::exists(file(newName)))
            continue;
        if (files::sameFile(file(name), file(newName)))
            files::remove(file(newName));
        else
            files::moveNoReplace(file(newName), file(name));
    }
    writeMarker();
    files::remove(file(kReplacementRecord));
}

void VaultStore::rollBackReplacement(const ReplacementRecord &record) const
{
    // Each old file returns over whatever holds its name, in one step.
    for (const auto &entry : record.entries) {
        const fs::path name = file(entry.name);
        const fs::path copy = dir / entry.copy;
        if (!files::exists(copy))
            continue;
        if (files::sameFile(name, copy))
            files::remove(copy);
        else
            files::replace(copy, name);
    }
    // Only then go the new files that had no old one, and the new pair.
    for (const char *name : kVaultFiles)
        if (!entryOf(record, name) && files::exists(file(name)))
            files::remove(file(name));
    for (const auto &[name, newName] : kNewPairs)
        if (files::exists(file(newName)))
            files::remove(file(newName));
    if (files::exists(file(kReplacementRecord)))
        files::remove(file(kReplacementRecord));
}

std::vector<std::uint8_t> VaultStore::ReplacementRecord::serialize() const
{
    std::string text =
        std::string(kRecordHeader) + "\n" + (rollingBack ? "back" : "forward") + "\n";
    for (const Entry &entry : entries)
        text += std::string(entry.name) + " " + entry.copy + "\n";
    return {text.begin(), text.end()};
}

std::optional<VaultStore::ReplacementRecord>
VaultStore::ReplacementRecord::parse(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > kMaxRecordSize)
        return std::nullopt;
    std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.size() < 2 || lines.size() > 2 + kVaultFiles.size() || lines[0] != kRecordHeader)
        return std::nullopt;

    ReplacementRecord record;
    if (lines[1] == "back")
        record.rollingBack = true;
    else if (lines[1] != "forward")
        return std::nullopt;
    std::size_t next = 0; // entries come in the order of kVaultFiles, each once
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        const std::string_view name = line.substr(0, space);
        const std::string_view copy = line.substr(space + 1);
        while (next < kVaultFiles.size() && name != kVaultFiles[next])
            ++next;
        if (next == kVaultFiles.size() || !isCopyName(kVaultFiles[next], copy))
            return std::nullopt;
        record.entries.push_back({kVaultFiles[next], std::string(copy)});
        ++next;
    }
    return record;
}

} // namespace orvanta
