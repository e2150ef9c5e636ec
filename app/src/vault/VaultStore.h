#pragma once
// The key vault: the wallet's one secret, a 32-byte secp256k1 private key, kept in files of the
// vault folder wrapped under a secure-element P-256 key that asks for the user's presence at every
// use. The secret crosses the vault's boundary as 64 lower-case hexadecimal characters in wiping
// storage; every copy the vault holds is overwritten with zeros before it is released.
//
// Files of the vault folder:
//   "wallet-key.bin"    the wrapped secret: an ephemeral P-256 public key (X9.63, 65 bytes), then
//                       the AES-GCM sealed box (nonce 12, ciphertext, tag 16); 125 bytes
//   "enclave-wrap.bin"  the secure-element key's data representation (opaque)
//   "vault-v2"          the marker "userPresence\n": the key was made with the current access
//                       control; a vault without it is migrated by its first unlock
// A replacement writes "wallet-key.new.bin" and "enclave-wrap.new.bin" first, verifies them, then
// swaps them in (only those very files: one replacement runs at a time, holding a lock on
// "replacement.lock" throughout, and another is refused at once); replaced files stay as set-aside
// copies named by tag and UTC time stamp. From before its first move until it is done, a
// replacement keeps a record in "replacement.journal", so that the next use of the vault completes
// it, or takes it back, when the process ended in the middle (finishReplacement).
//
// Every operation is synchronous and runs on the caller's thread. load and restore block while the
// user is asked, so the application runs them off the GUI thread. Whatever moves or writes vault
// files holds a lock on the vault folder meanwhile (never while the user is asked), so operations
// of several threads or processes on one folder take turns.

#include "common/Hex.h"
#include "common/SecureBytes.h"

#include "vault/SecureElement.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// Why an unlock did not give the key back.
class VaultFailure : public std::exception {
public:
    enum Kind { cancelled, authFailed, invalidated, missing, corrupt };

    VaultFailure(Kind kind) noexcept : kind_(kind) {} // NOLINT: a failure is its kind
    Kind kind() const noexcept { return kind_; }
    const char *what() const noexcept override { return message(kind_); }

    static const char *message(Kind kind) noexcept;

    // Classifies an error of the secure element or the presence prompt (never fails): a cancelled
    // prompt, a wrong password, and anything else as a key that no longer works. Walks the chain
    // of underlying errors, examining at most 8.
    static VaultFailure fromError(const std::exception_ptr &error) noexcept;

    friend bool operator==(const VaultFailure &a, const VaultFailure &b) noexcept
    {
        return a.kind_ == b.kind_;
    }

private:
    Kind kind_;
};

// A refusal of the vault (or of the wallet's life cycle) with the message a user reads.
class VaultError : public std::runtime_error {
public:
    explicit VaultError(const std::string &message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

inline constexpr const char *kNoSecureElementMessage =
    "This computer can't keep a device key, which the wallet needs to protect your key.";
inline constexpr const char *kInvalidKeyMessage = "invalid key";
inline constexpr const char *kWalletExistsMessage =
    "This computer already has a wallet. Remove it first.";
inline constexpr const char *kCannotProtectMessage = "could not protect the key";
inline constexpr const char *kNewFilesMissingMessage = "the new vault files weren't written";
inline constexpr const char *kNewVaultDiffersMessage =
    "the new vault didn't give back the same wallet";
inline constexpr const char *kNewFilesChangedMessage =
    "the new vault files changed before they were moved in";
inline constexpr const char *kReplacementBusyMessage =
    "Another restore of this wallet is under way. Try again once it has finished.";

// The HKDF salt of every wrap and unwrap. Fixed for as long as existing vault files must open.
inline constexpr std::string_view kVaultSalt = "org.orvanta.wallet.vault-salt";
static_assert(kVaultSalt.size() == 29);

using VaultTime = std::chrono::system_clock::time_point;

// The 16-character UTC stamp of a time, "yyyyMMdd'T'HHmmss'Z'", whatever the locale and time zone.
std::string setAsideStamp(VaultTime time);

class VaultStore {
public:
    static constexpr const char *kWalletKey = "wallet-key.bin";
    static constexpr const char *kEnclaveWrap = "enclave-wrap.bin";
    static constexpr const char *kMarker = "vault-v2";
    static constexpr const char *kNewWalletKey = "wallet-key.new.bin";
    static constexpr const char *kNewEnclaveWrap = "enclave-wrap.new.bin";
    static constexpr const char *kReplacementRecord = "replacement.journal";
    // Held (flock) by the replacement under way, for as long as it runs.
    static constexpr const char *kReplacementLock = "replacement.lock";

    // Tags of set-aside copies.
    static constexpr const char *kTagStale = "stale";
    static constexpr const char *kTagUnusable = "unusable";
    static constexpr const char *kTagPreMarker = "pre-0.2.4";
    static constexpr const char *kTagRemoved = "removed";

    // The record of a replacement under way: the copy each vault file is set aside to (a name in
    // the vault folder), and whether the replacement is going back to the old vault. Written
    // before the first move, deleted once the replacement is complete or taken back.
    struct ReplacementRecord {
        struct Entry {
            const char *name; // kWalletKey, kEnclaveWrap or kMarker
            std::string copy;
        };
        bool rollingBack = false;
        std::vector<Entry> entries; // in the order wallet-key, enclave-wrap, marker

        std::vector<std::uint8_t> serialize() const;
        // The record these bytes hold; none when they are anything but what serialize writes (a
        // copy must be named as a set-aside copy of its file is). Reads nothing else.
        static std::optional<ReplacementRecord> parse(std::span<const std::uint8_t> bytes);
    };

    // The parts of a "wallet-key.bin" file.
    struct WrappedSecret {
        std::vector<std::uint8_t> ephemeralPublicKey; // X9.63, a point on P-256
        std::vector<std::uint8_t> sealedBox;          // nonce, ciphertext, tag
    };
    // Reads the bytes of a "wallet-key.bin" file; raises VaultFailure::corrupt when they cannot be
    // one. Reads nothing else and asks no one.
    static WrappedSecret parseWrappedSecret(std::span<const std::uint8_t> bytes);

    // The vault folder.
    std::filesystem::path dir;

    // A vault in `folder` whose keys are made and used by `element` (by default the one installed
    // for the process at this moment).
    explicit VaultStore(std::filesystem::path folder,
                        std::shared_ptr<SecureElement> element = SecureElement::current())
        : dir(std::move(folder)), element_(std::move(element))
    {
    }

    const std::shared_ptr<SecureElement> &element() const noexcept { return element_; }

    // The one vault of the application: "Orvanta Wallet" in the XDG data home (the home folder when
    // there is none), its folder created on first use. Safe to call from any thread.
    static const VaultStore &shared();
    // The folder of the shared vault, computed without touching it.
    static std::filesystem::path defaultDir();

    std::filesystem::path file(const char *name) const { return dir / name; }

    // What save does with a wallet key that the folder already holds.
    enum class ExistingKey {
        refuse,   // refuses with the wallet-exists message and changes nothing
        setAside, // sets it aside as "stale" with the rest, once the new key is made
    };
    // Stores a new wallet key (hexadecimal). Never asks for presence; the very first key made on
    // this computer asks the user to choose the device password, so it may block.
    void save(std::string_view hex, ExistingKey existing = ExistingKey::refuse) const;
    // Unlocks the wallet key, asking the user with `reason`; 64 lower-case hexadecimal characters.
    // Raises VaultFailure.
    SecureString load(std::string_view reason) const;
    // Replaces the vault with one that holds this key under a new secure-element key, verified by
    // unlocking it (asking the user with `reason`) before it is swapped in.
    void restore(std::string_view hex, std::string_view reason) const;
    // Deletes the vault's files (the record of an unfinished replacement first, so that nothing
    // brings the vault back); set-aside copies stay. Never fails.
    void remove() const noexcept;

    // Deletes the temporary files that atomic writes of a process that ended in the middle left in
    // the folder (".wallet-key.bin.tmp-1a2b3c4d5e6f": a vault file's name between "." and ".tmp-"
    // and twelve lower-case hexadecimal digits), and nothing else. Takes turns with the vault's
    // writers through the folder's lock; while a replacement is under way (it writes its new pair
    // without that lock), nothing is deleted. Never fails.
    void removeLeftovers() const noexcept;

    // Completes a replacement that a process left unfinished, from its record and the files it
    // finds: when the verified new pair is all there (and the replacement was not already going
    // back), the old files are set aside and the new ones moved in; otherwise the old files return.
    // Either way the vault is whole again without asking anyone, and a new pair is deleted only
    // once the old vault is back in place. Raises a file operation's error, leaving the record for
    // the next try. save, restore (and migration), setAside run it first and pass its error on;
    // load and the shared vault's first use run it and go on whatever came of it.
    void finishReplacement() const;

    // Moves every existing vault file to its set-aside copy and returns the copies, in the order
    // wallet-key, enclave-wrap, marker. A copy is named by the file's name without extension, the
    // tag, the UTC stamp of `time` and the extension ("bin" when there is none):
    // "wallet-key.unusable-20250101T120000Z.bin". When a name of that second is taken, every copy
    // of this set-aside gets the first suffix "-2", "-3", ... under which all are free. A failed
    // move is raised at once; earlier moves stay.
    std::vector<std::filesystem::path> setAside(std::string_view tag, VaultTime time) const;
    // Moves set-aside copies back to their vault names, each in one step over whatever is there.
    // Names that are not set-aside copies of a vault file are skipped. Never fails.
    void putBack(const std::vector<std::filesystem::path> &copies) const noexcept;

    // The replacement engine: writes the ".new" pair, checks it, sets the current vault aside with
    // `tag`, swaps the new pair in and writes the marker; any failure leaves the old vault.
    void replaceVault(std::string_view tag, const std::function<void()> &writer,
                      const std::function<bool()> &check, VaultTime time) const;
    void migrate(std::string_view tag, VaultTime time, std::span<const std::uint8_t> secret,
                 AuthContext &context) const;
    void writeNewFiles(std::span<const std::uint8_t> secret) const;
    bool verifyNewFiles(AuthContext &context, std::span<const std::uint8_t> secret) const;

    void writeMarker() const;
    void ensureDir() const noexcept;

    // The content of a "wallet-key.bin" file for this secret and a secure-element public key.
    static std::vector<std::uint8_t> wrap(std::span<const std::uint8_t> secret,
                                          std::span<const std::uint8_t> enclavePublicKey);
    // The secret of a wrapped-secret file and a secure-element key file. Raises VaultFailure.
    SecureBytes unwrap(const std::filesystem::path &keyFile,
                       const std::filesystem::path &enclaveFile, AuthContext &context) const;

private:
    std::shared_ptr<SecureElement> element_;

    std::vector<ReplacementRecord::Entry> planSetAside(std::string_view tag, VaultTime time) const;
    void finishReplacementLocked() const;
    void recoverQuietly() const noexcept;
    bool newPairComplete(const ReplacementRecord &record) const;
    bool oldVaultComplete(const ReplacementRecord &record) const;
    void completeReplacement(const ReplacementRecord &record) const;
    void rollBackReplacement(const ReplacementRecord &record) const;
    void setAsideInto(std::string_view tag, VaultTime time,
                      std::vector<std::filesystem::path> &copies) const;
    void writeVaultFile(const char *name, std::span<const std::uint8_t> content) const;
    // A key file written by save: refused with the wallet-exists message when the name is taken.
    void writeNewKeyFile(const char *name, std::span<const std::uint8_t> content) const;
    void deleteQuietly(const char *name) const noexcept;
};

} // namespace orvanta

template <>
struct std::hash<orvanta::VaultFailure> {
    std::size_t operator()(const orvanta::VaultFailure &f) const noexcept
    {
        return std::hash<int>{}(static_cast<int>(f.kind()));
    }
};
