#include "vault/VaultStore.h"

#include "vault/PlatformError.h"
#include "vault/SecureElement.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

namespace orvanta {

namespace fs = std::filesystem;
using crypto::Bytes;
using crypto::ByteView;

namespace {

constexpr std::size_t kSecretSize = 32;
// Far above any real vault file; a larger file is not one of ours.
constexpr std::size_t kMaxFileSize = 64 * 1024;
constexpr std::string_view kMarkerContent = "userPresence\n";
// Suffixes tried for the copies of one second before a set-aside gives up.
constexpr int kMaxSetAsideSuffix = 1000;
constexpr std::string_view kRecordHeader = "orvanta-vault-replacement 1";
constexpr std::size_t kMaxRecordSize = 4096;
constexpr std::size_t kMaxNameSize = 255;
constexpr std::array<const char *, 3> kVaultFiles = {VaultStore::kWalletKey,
                                                     VaultStore::kEnclaveWrap, VaultStore::kMarker};

ByteView saltBytes()
{
    return {reinterpret_cast<const std::uint8_t *>(kVaultSalt.data()), kVaultSalt.size()};
}

bool isError(const std::exception_ptr &value) noexcept
{
    try {
        std::rethrow_exception(value);
    } catch (const std::exception &) {
        return true;
    } catch (...) {
        return false;
    }
}

// The vault name a set-aside copy goes back to, or none.
const char *vaultNameOf(const fs::path &copy)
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
bool isCopyName(const char *name, std::string_view copy)
{
    const fs::path vaultName(name);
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

const VaultStore::ReplacementRecord::Entry *entryOf(const VaultStore::ReplacementRecord &record,
                                                    const char *name)
{
    for (const auto &entry : record.entries)
        if (std::string_view(entry.name) == name)
            return &entry;
    return nullptr;
}

// A vault file and the ".new" file that replaces it.
constexpr std::array<std::pair<const char *, const char *>, 2> kNewPairs = {{
    {VaultStore::kEnclaveWrap, VaultStore::kNewEnclaveWrap},
    {VaultStore::kWalletKey, VaultStore::kNewWalletKey},
}};

} // namespace

// ---- failures ----

const char *VaultFailure::message(Kind kind) noexcept
{
    switch (kind) {
    case cancelled: return "The password prompt was cancelled, so nothing was signed.";
    case authFailed: return "The device password didn't match, so nothing was signed. Try again.";
    case invalidated:
        return "This computer can no longer unlock the wallet key: the device key protecting it "
               "no longer works (it was replaced, or the computer was reset). Restore it from your "
               "backup key.";
    case missing:
        return "The wallet's key files are missing from this computer. Restore it from your backup "
               "key.";
    case corrupt: return "The wallet's key file is damaged. Restore it from your backup key.";
    }
    return "";
}

VaultFailure VaultFailure::fromError(const std::exception_ptr &error) noexcept
{
    constexpr int kMaxExamined = 8;
    std::exception_ptr current = error;
    for (int examined = 1; current; ++examined) {
        std::exception_ptr underlying;
        try {
            std::rethrow_exception(current);
        } catch (const PlatformError &e) {
            if (e.domain() == kPresenceErrorDomain) {
                switch (e.code()) {
                case presence_code::userCancel:
                case presence_code::userFallback:
                case presence_code::systemCancel:
                case presence_code::appCancel:
                case presence_code::notInteractive: return cancelled;
                case presence_code::authenticationFailed: return authFailed;
                default: return invalidated;
                }
            }
            if (e.domain() == kKeyStatusErrorDomain) {
                if (e.code() == key_status::authFailed)
                    return authFailed;
                if (e.code() == key_status::userCanceled)
                    return cancelled;
            }
            underlying = e.underlying();
        } catch (...) {
            // An error of another kind carries no underlying error.
        }
        if (!underlying || !isError(underlying) || examined >= kMaxExamined)
            return invalidated;
        current = underlying;
    }
    return invalidated;
}

// ---- helpers ----

std::string setAsideStamp(VaultTime time)
{
    using namespace std::chrono;
    const auto seconds = floor<std::chrono::seconds>(time);
    const auto day = floor<days>(seconds);
    const year_month_day date(day);
    const hh_mm_ss clock(seconds - day);
    char out[32];
    std::snprintf(out, sizeof out, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return out;
}

// ---- the vault ----

const VaultStore &VaultStore::shared()
{
    static const VaultStore store = [] {
        VaultStore made(defaultDir());
        made.ensureDir();
        made.recoverQuietly();
        return made;
    }();
    return store;
}

fs::path VaultStore::defaultDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return fs::path(QFile::encodeName(base).toStdString()) / "Orvanta Wallet";
}

void VaultStore::ensureDir() const noexcept
{
    files::ensureDir(dir);
}

void VaultStore::writeVaultFile(const char *name, std::span<const std::uint8_t> content) const
{
    ensureDir();
    // Created with mode 0600 before the first byte is written.
    files::writeAtomic(file(name), content);
}

void VaultStore::deleteQuietly(const char *name) const noexcept
{
    try {
        if (files::exists(file(name)))
            files::remove(file(name));
    } catch (...) {
    }
}

void VaultStore::writeMarker() const
{
    writeVaultFile(kMarker, ByteView(reinterpret_cast<const std::uint8_t *>(kMarkerContent.data()),
                                     kMarkerContent.size()));
}

std::vector<std::uint8_t> VaultStore::wrap(std::span<const std::uint8_t> secret,
                                           std::span<const std::uint8_t> enclavePublicKey)
{
    auto enclave = crypto::P256Key::fromPublic(enclavePublicKey);
    if (!enclave)
        throw PlatformError(kKeyStatusErrorDomain, key_status::param,
                            "The secure element's public key is not a P-256 key.");
    crypto::P256Key ephemeral = crypto::P256Key::generate();
    SecureBytes shared = ephemeral.agree(*enclave);
    SecureBytes key = crypto::hkdfSha256(shared, saltBytes(), {}, 32);
    Bytes sealed = crypto::sealGcm(key, secret);
    Bytes out = ephemeral.publicX963();
    out.insert(out.end(), sealed.begin(), sealed.end());
    return out;
}

VaultStore::WrappedSecret VaultStore::parseWrappedSecret(std::span<const std::uint8_t> bytes)
{
    // At least the public key, the nonce and the tag.
    if (bytes.size() < crypto::kP256PublicKeySize + crypto::kGcmNonceSize + crypto::kGcmTagSize)
        throw VaultFailure(VaultFailure::corrupt);
    const ByteView ephemeralPublic = bytes.first(crypto::kP256PublicKeySize);
    bool isKey = false;
    try {
        isKey = crypto::P256Key::fromPublic(ephemeralPublic).has_value();
    } catch (...) {
    }
    if (!isKey)
        throw VaultFailure(VaultFailure::corrupt);
    const ByteView sealed = bytes.subspan(crypto::kP256PublicKeySize);
    return {Bytes(ephemeralPublic.begin(), ephemeralPublic.end()),
            Bytes(sealed.begin(), sealed.end())};
}

SecureBytes VaultStore::unwrap(const fs::path &keyFile, const fs::path &enclaveFile,
                               AuthContext &context) const
{
    if (!files::exists(keyFile) || !files::exists(enclaveFile))
        throw VaultFailure(VaultFailure::missing);

    Bytes content;
    try {
        content = files::read(keyFile, kMaxFileSize);
    } catch (...) {
        throw VaultFailure(VaultFailure::corrupt);
    }
    const WrappedSecret wrapped = parseWrappedSecret(content);

    Bytes blob;
    try {
        blob = files::read(enclaveFile, kMaxFileSize);
    } catch (...) {
        throw VaultFailure(VaultFailure::corrupt);
    }

    std::unique_ptr<SecureElementKey> enclave;
    try {
        enclave = element_->openKey(blob, context);
    } catch (...) {
        throw VaultFailure::fromError(std::current_exception());
    }
    SecureBytes shared;
    try {
        // Here the user is asked, with the context's reason.
        shared = enclave->sharedSecretFromKeyAgreement(wrapped.ephemeralPublicKey);
    } catch (...) {
        throw VaultFailure::fromError(std::current_exception());
    }

    std::optional<SecureBytes> secret;
    try {
        SecureBytes key = crypto::hkdfSha256(shared, saltBytes(), {}, 32);
        secret = crypto::openGcm(key, wrapped.sealedBox);
    } catch (...) {
    }
    if (!secret)
        throw VaultFailure(VaultFailure::corrupt);
    return std::move(*secret);
}

void VaultStore::save(std::string_view hex) const
{
    const auto &element = element_;
    if (!element->isAvailable())
        throw VaultError(kNoSecureElementMessage);
    // The secret's buffer wipes itself however this ends.
    std::optional<SecureBytes> secret = dataFromHex(hex);
    if (!secret || secret->size() != kSecretSize)
        throw VaultError(kInvalidKeyMessage);
    if (files::exists(file(kWalletKey)))
        throw VaultError(kWalletExistsMessage);

    // The key is made before the folder is locked: the very first key asks the user to choose the
    // device password, and the lock is never held while the user is asked.
    auto access = element->makeAccessControl(kAccessPrivateKeyUsage | kAccessUserPresence);
    if (!access)
        throw VaultError(kCannotProtectMessage);
    auto key = element->createKey(*access);
    const Bytes wrapped = wrap(*secret, key->publicKey());

    // One writer at a time, and no key file is ever replaced: a key file that appears meanwhile
    // (another process that locks nothing) makes this save a refusal, as if it had been there
    // from the start.
    ensureDir();
    const files::FolderLock lock(dir);
    finishReplacementLocked();
    if (files::exists(file(kWalletKey)))
        throw VaultError(kWalletExistsMessage);
    std::vector<fs::path> stale;
    setAsideInto(kTagStale, std::chrono::system_clock::now(), stale);
    writeNewKeyFile(kEnclaveWrap, key->dataRepresentation());
    writeNewKeyFile(kWalletKey, wrapped);
    writeMarker();
}

void VaultStore::writeNewKeyFile(const char *name, std::span<const std::uint8_t> content) const
{
    ensureDir();
    try {
        files::writeNew(file(name), content);
    } catch (const PlatformError &e) {
        if (e.domain() == kPosixErrorDomain && e.code() == EEXIST)
            throw VaultError(kWalletExistsMessage);
        throw;
    }
}

SecureString VaultStore::load(std::string_view reason) const
{
    recoverQuietly();
    AuthContext context{std::string(reason)};
    SecureBytes secret = unwrap(file(kWalletKey), file(kEnclaveWrap), context);
    if (!files::exists(file(kMarker))) {
        try {
            migrate(kTagPreMarker, std::chrono::system_clock::now(), secret, context);
        } catch (...) {
            // The unlock stands; the next one tries the migration again.
        }
    }
    return hexString(secret);
}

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

std::vector<fs::path> VaultStore::setAside(std::string_view tag, VaultTime time) const
{
    std::vector<fs::path> copies;
    if (!files::exists(dir))
        return copies;
    const files::FolderLock lock(dir);
    finishReplacementLocked();
    setAsideInto(tag, time, copies);
    return copies;
}

std::vector<VaultStore::ReplacementRecord::Entry> VaultStore::planSetAside(std::string_view tag,
                                                                           VaultTime time) const
{
    std::vector<const char *> present;
    for (const char *name : kVaultFiles)
        if (files::exists(file(name)))
            present.push_back(name);

    // Another set-aside in the same second may have taken the names: the first suffix under
    // which every copy's name is free serves them all, so the copies of one vault stay together.
    const std::string stamp = setAsideStamp(time);
    for (int n = 1; n <= kMaxSetAsideSuffix; ++n) {
        const std::string suffix = n == 1 ? "" : "-" + std::to_string(n);
        std::vector<ReplacementRecord::Entry> plan;
        bool free = true;
        for (const char *name : present) {
            const fs::path vaultName(name);
            std::string extension = vaultName.extension().string();
            extension = extension.empty() ? "bin" : extension.substr(1);
            std::string copy = vaultName.stem().string() + "." + std::string(tag) + "-" + stamp +
                               suffix + "." + extension;
            free = free && !files::exists(dir / copy);
            plan.push_back({name, std::move(copy)});
        }
        if (free)
            return plan;
    }
    throw PlatformError(kPosixErrorDomain, EEXIST,
                        "could not set the vault aside: every name for this second is taken");
}

void VaultStore::setAsideInto(std::string_view tag, VaultTime time,
                              std::vector<fs::path> &copies) const
{
    for (const auto &entry : planSetAside(tag, time)) {
        const fs::path source = file(entry.name);
        const fs::path copy = dir / entry.copy;
        try {
            files::moveNoReplace(source, copy);
        } catch (...) {
            // A move can take effect and still report a failure (the folder could not be flushed).
            if (!files::exists(source) && files::exists(copy)) {
                files::setMode(copy, 0600);
                copies.push_back(copy);
            }
            throw;
        }
        files::setMode(copy, 0600);
        copies.push_back(copy);
    }
}

void VaultStore::putBack(const std::vector<fs::path> &copies) const noexcept
{
    for (const fs::path &copy : copies) {
        const char *name = vaultNameOf(copy);
        if (!name)
            continue;
        try {
            files::replace(copy, file(name));
        } catch (...) {
        }
    }
}

void VaultStore::remove() const noexcept
{
    std::optional<files::FolderLock> lock;
    try {
        if (files::exists(dir))
            lock.emplace(dir);
    } catch (...) {
        // Deleting goes ahead without the lock.
    }
    // The record first: a replacement it describes must not bring the removed vault back.
    for (const char *name :
         {kReplacementRecord, kWalletKey, kEnclaveWrap, kMarker, kNewWalletKey, kNewEnclaveWrap})
        deleteQuietly(name);
}

} // namespace orvanta
