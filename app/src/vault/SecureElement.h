#pragma once
// The secure element: P-256 key-agreement keys that are made without asking the user, kept by the
// caller as an opaque data representation, reopened from it, and used for a key agreement only
// after the user has shown presence. Failures are PlatformError values in kKeyStatusErrorDomain,
// with the prompt's kPresenceErrorDomain error underneath when the user did not approve.
//
// SoftwareSecureElement is the implementation for this desktop: a per-user device key in its own
// folder, whose private half is sealed under a key derived with scrypt from a device password that
// the user chooses the first time a key is made (at least kMinDevicePasswordLength characters);
// every key's private half is sealed to the device key. The files alone reveal nothing without the
// password.

#include "common/SecureBytes.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvanta {

class UserPresence;

// The reason shown to the user when a key is used, and, once the user has approved, that approval:
// later uses of keys opened with the same context do not ask again. Whatever the approval holds is
// wiped when the context is invalidated or destroyed.
class AuthContext {
public:
    struct Approval {
        virtual ~Approval() = default;
    };

    explicit AuthContext(std::string reason = {}) : reason_(std::move(reason)) {}
    AuthContext(const AuthContext &) = delete;
    AuthContext &operator=(const AuthContext &) = delete;
    ~AuthContext() = default;

    const std::string &localizedReason() const noexcept { return reason_; }
    void setLocalizedReason(std::string reason) { reason_ = std::move(reason); }

    void invalidate() noexcept { approval_.reset(); }

    // For the secure element that asked the user.
    Approval *approval() const noexcept { return approval_.get(); }
    void setApproval(std::unique_ptr<Approval> approval) noexcept
    {
        approval_ = std::move(approval);
    }

private:
    std::string reason_;
    std::unique_ptr<Approval> approval_;
};

// Who may use a key: the use of its private key, each time with the user present.
inline constexpr std::uint32_t kAccessPrivateKeyUsage = 0x40000000u;
inline constexpr std::uint32_t kAccessUserPresence = 0x00000001u;

struct AccessControl {
    std::uint32_t flags = 0;
};

// A key keeps the secure element that made or opened it alive for as long as the key lives.
class SecureElementKey {
public:
    virtual ~SecureElementKey() = default;
    // The opaque blob from which the secure element can reopen this key.
    virtual std::vector<std::uint8_t> dataRepresentation() const = 0;
    // The public key, uncompressed X9.63 (65 bytes).
    virtual std::vector<std::uint8_t> publicKey() const = 0;
    // The ECDH shared secret (32 bytes) with a peer's X9.63 public key. Asks the user, showing
    // the context's reason, unless that context has already been approved; blocks meanwhile.
    virtual SecureBytes
    sharedSecretFromKeyAgreement(std::span<const std::uint8_t> peerPublicKey) = 0;
};

class SecureElement {
public:
    virtual ~SecureElement() = default;

    virtual bool isAvailable() const = 0;
    // No value when these flags cannot be enforced.
    virtual std::optional<AccessControl> makeAccessControl(std::uint32_t flags) const = 0;
    // A new key; does not ask for presence (the first key may ask the user to choose the device
    // password, so it may block as well).
    virtual std::unique_ptr<SecureElementKey> createKey(const AccessControl &access) = 0;
    // Reopens a key from its data representation, bound to `context`, which must outlive it.
    virtual std::unique_ptr<SecureElementKey> openKey(std::span<const std::uint8_t> data,
                                                      AuthContext &context) = 0;
    // Gives up what protects the keys on this computer, for a user who has forgotten its
    // password: no key made so far opens any more, and the next key made starts afresh. Raises
    // PlatformError when that cannot be done.
    virtual void forgetDeviceKey() = 0;
    // Deletes what its own writes left behind when a process ended in the middle of one, and
    // nothing else. The application calls it as it starts, before any key is made or used. Never
    // fails.
    virtual void removeLeftovers() noexcept {}

    // The secure element that the vault uses. Until one is installed, a SoftwareSecureElement in
    // its default folder without a way to ask the user. The installed element is only ever read
    // through current(), under a lock, and whoever uses it holds the pointer (or a key, which
    // holds its element) for as long as it does: installing another one from any thread never
    // pulls an element from under a running operation.
    static std::shared_ptr<SecureElement> current();
    static void install(std::shared_ptr<SecureElement> element);
};

// The cost of scrypt over the device password: N = 2^logN, r, p. The default is the cost this
// program makes device keys with.
struct ScryptCost {
    std::uint8_t logN = 17;
    std::uint32_t r = 8;
    std::uint32_t p = 1;

    friend bool operator==(const ScryptCost &, const ScryptCost &) = default;
};

// Owned through a std::shared_ptr (std::make_shared), which its keys share.
class SoftwareSecureElement final : public SecureElement,
                                    public std::enable_shared_from_this<SoftwareSecureElement> {
public:
    // The text shown when the user chooses the device password.
    static const char *const kChoosePasswordReason;
    // The refusal of a chosen password shorter than kMinDevicePasswordLength.
    static const char *const kShortPasswordMessage;

    // What a device key file holds.
    struct DeviceKeyFile {
        std::array<std::uint8_t, 16> id{};
        ScryptCost cost;
        std::array<std::uint8_t, 16> salt{};
        std::vector<std::uint8_t> publicKey; // X9.63, a point on the curve
        std::vector<std::uint8_t> header;    // everything before the sealed private half
        std::vector<std::uint8_t> sealed;    // nonce, private scalar, tag
    };

    // What a key's data representation (the vault's "enclave-wrap.bin") holds.
    struct KeyBlob {
        std::uint32_t flags = 0; // its access control
        std::array<std::uint8_t, 16> deviceId{};
        std::vector<std::uint8_t> publicKey;          // X9.63, a point on the curve
        std::vector<std::uint8_t> ephemeralPublicKey; // X9.63, a point on the curve
        std::vector<std::uint8_t> sealed;             // nonce, private scalar, tag
    };

    // Reads a key's data representation without the device key; raises PlatformError
    // (key_status::decode) when the bytes are not one.
    static KeyBlob parseKeyBlob(std::span<const std::uint8_t> bytes);

    // `cost` is the scrypt cost of a device key this element makes. Tests give a cheap one; a
    // device key file is read only at that cost or at the one this program makes keys with.
    SoftwareSecureElement(std::filesystem::path deviceDir, std::shared_ptr<UserPresence> presence,
                          ScryptCost cost = {});

    // Reads the bytes of a device key file without running scrypt. Raises PlatformError
    // (key_status::decode) when they are not one, or when its scrypt cost is neither `ownCost` nor
    // the cost this program makes device keys with.
    static DeviceKeyFile parseDeviceKeyFile(std::span<const std::uint8_t> bytes,
                                            const ScryptCost &ownCost);

    // "Orvanta Device Key" in the XDG data home (the home folder when there is none).
    static std::filesystem::path defaultDeviceDir();

    const std::filesystem::path &deviceDir() const noexcept { return deviceDir_; }
    std::filesystem::path deviceKeyFile() const { return deviceDir_ / "device-key.bin"; }

    bool isAvailable() const override;
    std::optional<AccessControl> makeAccessControl(std::uint32_t flags) const override;
    std::unique_ptr<SecureElementKey> createKey(const AccessControl &access) override;
    std::unique_ptr<SecureElementKey> openKey(std::span<const std::uint8_t> data,
                                              AuthContext &context) override;
    // Sets the device key file aside as "device-key.removed-<UTC stamp>.bin" in its folder (never
    // deleted: with the password remembered after all, it can be moved back); the next key made
    // asks for a new device password.
    void forgetDeviceKey() override;
    // A device key is written as ".device-key-" and sixteen lower-case hexadecimal digits (itself
    // written through a temporary file of its own), then moved to "device-key.bin": deletes what
    // a process that ended before that move left of either, and nothing else in the folder.
    void removeLeftovers() noexcept override;

private:
    friend class SoftwareKey;
    using DeviceKey = DeviceKeyFile;

    DeviceKey readDeviceKey() const;
    DeviceKey makeDeviceKey();
    SecureBytes unlockDeviceKey(const DeviceKey &device, AuthContext &context);

    std::filesystem::path deviceDir_;
    std::shared_ptr<UserPresence> presence_;
    ScryptCost cost_;
    std::mutex createMutex_;
};

} // namespace orvanta
