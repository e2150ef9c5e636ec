/*
 * Keeps a 32-byte secret in the vault folder, sealed so that only a key held by the secure element
 * can open it. Wrapping pairs a fresh P-256 key with the element's public key, derives a key with
 * HKDF-SHA256 and seals with GCM; unwrapping repeats the key agreement inside the element, which
 * asks the user. Every change to the folder's files takes FolderLock on the folder and first
 * settles any unfinished replacement through finishReplacementLocked. Existing files are moved
 * aside under tagged, stamped names rather than overwritten. Errors from the element become
 * VaultFailure kinds with messages meant for the user.
 */
#include "vault/VaultStore.h"

#include "vault/PlatformError.h"
#include "vault/SecureElement.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultFiles.h"
#include "vault/VaultNames.h"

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
using namespace vaultnames;

namespace {

// Only the marker's presence is checked: load migrates a vault that has a key but no marker.
constexpr std::string_view kMarkerContent = "userPresence\n";
// Suffixes tried for the copies of one second before a set-aside gives up.
constexpr int kMaxSetAsideSuffix = 1000;

// wrap and unwrap must derive with this same salt, or the sealed secret can no longer be opened.
ByteView saltBytes()
{
    return {reinterpret_cast<const std::uint8_t *>(kVaultSalt.data()), kVaultSalt.size()};
}

// fromError follows an underlying error only while this holds; it is only called on a non-null
// pointer.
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
    // Reached only for a value outside the enum.
    return "";
}

// Walks the chain of underlying errors, at most eight deep. For example, a PlatformError in
// another domain whose underlying error is a presence userCancel yields cancelled on the second
// pass. Anything unrecognised, a non-std::exception, or a depth of eight all yield invalidated.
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
            // Only a PlatformError carries an underlying error; for any other exception this stays
            // null and the walk ends.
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
    // Flooring drops the fraction of a second and rounds earlier times toward the past, so the
    // hours stay 0 to 23. The result is UTC in the form yyyymmddThhmmssZ, sixteen characters.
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
    // A function-local static is initialised once even with concurrent callers, so folder creation
    // and recovery run once per process.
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
    // encodeName gives the path in the file system's local 8-bit encoding.
    return fs::path(QFile::encodeName(base).toStdString()) / "Orvanta Wallet";
}

void VaultStore::ensureDir() const noexcept
{
    files::ensureDir(dir);
}

void VaultStore::writeVaultFile(const char *name, std::span<const std::uint8_t> content) const
{
    // If the folder is missing, it is made before the write.
    ensureDir();
    // Created with mode 0600 before the first byte is written.
    files::writeAtomic(file(name), content);
}

// Every failure is swallowed, so cleanup inside a catch leaves the error being handled untouched.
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
    // Output layout: the ephemeral public key in X9.63 form, followed by the sealed box.
    // parseWrappedSecret splits the bytes at kP256PublicKeySize.
    auto enclave = crypto::P256Key::fromPublic(enclavePublicKey);
    if (!enclave)
        throw PlatformError(kKeyStatusErrorDomain, key_status::param,
                            "The secure element's public key is not a P-256 key.");
    crypto::P256Key ephemeral = crypto::P256Key::generate();
    SecureBytes shared = ephemeral.agree(*enclave);
    // The 32-byte key comes from the agreed secret with empty info; unwrap derives the same key.
    SecureBytes key = crypto::hkdfSha256(shared, saltBytes(), {}, 32);
    Bytes sealed = crypto::sealGcm(key, secret);
    Bytes out = ephemeral.publicX963();
    out.insert(out.end(), sealed.begin(), sealed.end());
    return out;
}

// Only the length and the key prefix are checked here; whether the box opens is decided in unwrap.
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
    // Absent files mean missing; an unreadable, oversized or non-regular file means corrupt;
    // errors from the element are sorted by fromError; a box that will not open means corrupt.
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
    // Both a throw and an empty result from openGcm end here, for a wrong key or altered bytes
    // alike.
    if (!secret)
        throw VaultFailure(VaultFailure::corrupt);
    return std::move(*secret);
}

void VaultStore::save(std::string_view hex, ExistingKey existing) const
{
    const auto &element = element_;
    if (!element->isAvailable())
        throw VaultError(kNoSecureElementMessage);
    // The secret's buffer wipes itself however this ends.
    std::optional<SecureBytes> secret = dataFromHex(hex);
    if (!secret || secret->size() != kSecretSize)
        throw VaultError(kInvalidKeyMessage);
    // This early check spares the user a prompt. It is repeated under the lock, because a key file
    // may appear in between.
    const bool refuseExisting = existing == ExistingKey::refuse;
    if (refuseExisting && files::exists(file(kWalletKey)))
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
    // from the start. A key that is to be set aside goes only now that the new one is made.
    ensureDir();
    const files::FolderLock lock(dir);
    // Settled first, so that an unfinished replacement cannot put a key back after the checks
    // below.
    finishReplacementLocked();
    if (refuseExisting && files::exists(file(kWalletKey)))
        throw VaultError(kWalletExistsMessage);
    std::vector<fs::path> stale;
    // Without refuse, the present vault files move to copies tagged stale, which leaves the names
    // free for writeNew.
    setAsideInto(kTagStale, std::chrono::system_clock::now(), stale);
    // writeNew refuses to replace, so a file that appears under these names makes this save fail
    // with the wallet-exists message.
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
        // EEXIST from the final no-replace step means another writer got there first.
        if (e.domain() == kPosixErrorDomain && e.code() == EEXIST)
            throw VaultError(kWalletExistsMessage);
        throw;
    }
}

SecureString VaultStore::load(std::string_view reason) const
{
    // An interrupted replacement is completed or taken back before the files are read.
    recoverQuietly();
    AuthContext context{std::string(reason)};
    SecureBytes secret = unwrap(file(kWalletKey), file(kEnclaveWrap), context);
    // Migrating rewrites the pair under a new element key that holds the same secret, reusing this
    // context. It is tried again on every load until the marker exists.
    if (!files::exists(file(kMarker))) {
        try {
            migrate(kTagPreMarker, std::chrono::system_clock::now(), secret, context);
        } catch (...) {
            // The unlock stands; the next one tries the migration again.
        }
    }
    return hexString(secret);
}

std::vector<fs::path> VaultStore::setAside(std::string_view tag, VaultTime time) const
{
    std::vector<fs::path> copies;
    // A folder that does not exist is not created; nothing is set aside.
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
    // Only files that exist get entries, so a partial vault gives a shorter plan.
    std::vector<const char *> present;
    for (const char *name : kVaultFiles)
        if (files::exists(file(name)))
            present.push_back(name);

    // Another set-aside in the same second may have taken the names: the first suffix under
    // which every copy's name is free serves them all, so the copies of one vault stay together.
    const std::string stamp = setAsideStamp(time);
    // For a vault name a.ext and tag t, the first attempt is a.t-STAMP.ext, the second
    // a.t-STAMP-2.ext, and so on up to 1000. A name without an extension gets "bin". When no file
    // is present, the first, empty plan is returned.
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
    // Copies are appended in order, so a caller can give them to putBack. If a move fails, the
    // earlier copies stay set aside and are listed.
    for (const auto &entry : planSetAside(tag, time)) {
        const fs::path source = file(entry.name);
        const fs::path copy = dir / entry.copy;
        try {
            files::moveNoReplace(source, copy);
        } catch (...) {
            // A move can take effect and still report a failure (the folder could not be flushed).
            if (!files::exists(source) && files::exists(copy)) {
                // The result of setMode is ignored; the copy is kept whatever its mode.
                files::setMode(copy, 0600);
                copies.push_back(copy);
            }
            throw;
        }
        files::setMode(copy, 0600);
        copies.push_back(copy);
    }
}

// Deletes the temporary files that an interrupted writeAtomic or writeNew left for any name in
// kWrittenFiles. It stops when another holder has the replacement lock, because that replacement
// may still be writing them.
void VaultStore::removeLeftovers() const noexcept
{
    try {
        if (!files::exists(dir))
            return;
        // A replacement holds its lock from before its new pair is written until it is done.
        std::optional<files::TryFileLock> replacement;
        // The lock is only tried when its file exists, so that this cleanup does not create it.
        if (files::exists(file(kReplacementLock))) {
            replacement.emplace(file(kReplacementLock));
            if (!replacement->locked())
                return;
        }
        const files::FolderLock lock(dir);
        files::removeLeftovers(dir, [](std::string_view name) {
            return std::any_of(kWrittenFiles.begin(), kWrittenFiles.end(), [&](const char *target) {
                return files::isTemporaryName(name, target);
            });
        });
    } catch (...) {
        // What stays is deleted at a later start.
    }
}

void VaultStore::putBack(const std::vector<fs::path> &copies) const noexcept
{
    for (const fs::path &copy : copies) {
        // A copy is matched to its vault name by its prefix; a name that matches none is skipped.
        const char *name = vaultNameOf(copy);
        if (!name)
            continue;
        try {
            // Overwrites whatever holds the vault name, in one step; a copy that cannot go back
            // stays where it is.
            files::replace(copy, file(name));
        } catch (...) {
        }
    }
}

void VaultStore::remove() const noexcept
{
    // The lock is taken on a best-effort basis; failing to take it does not stop the deletion.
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
