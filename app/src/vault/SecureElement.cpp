#include "vault/SecureElement.h"

#include "common/Hex.h"

#include "vault/PlatformError.h"
#include "vault/UserPresence.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultFiles.h"
#include "vault/VaultStore.h"

#include <QDir>
#include <QStandardPaths>

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace orvanta {

namespace fs = std::filesystem;
using crypto::Bytes;
using crypto::ByteView;

// Layouts, all integers big-endian.
//
// device-key.bin (170 bytes):
//   "ODK1", device id (16), logN (1), r (4), p (4), scrypt salt (16), device public key (65),
//   then AES-256-GCM (nonce 12, the 32-byte private scalar, tag 16) under
//   scrypt(password, salt, 2^logN, r, p), with everything before it as associated data.
//
// A key's data representation (214 bytes):
//   "OSE1", access flags (4), device id (16), the key's public key (65), an ephemeral public key
//   (65), then AES-256-GCM (nonce 12, the key's 32-byte private scalar, tag 16) under
//   HKDF-SHA256(ECDH(ephemeral, device key), kSealSalt, header), with the header (everything
//   before the nonce) as associated data.

namespace {

constexpr std::array<std::uint8_t, 4> kDeviceMagic = {'O', 'D', 'K', '1'};
constexpr std::array<std::uint8_t, 4> kKeyMagic = {'O', 'S', 'E', '1'};
constexpr std::size_t kIdSize = 16;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kSealedScalarSize =
    crypto::kGcmNonceSize + crypto::kP256ScalarSize + crypto::kGcmTagSize;
constexpr std::size_t kDeviceHeaderSize =
    4 + kIdSize + 1 + 4 + 4 + kSaltSize + crypto::kP256PublicKeySize;
constexpr std::size_t kDeviceFileSize = kDeviceHeaderSize + kSealedScalarSize;
constexpr std::size_t kKeyHeaderSize = 4 + 4 + kIdSize + 2 * crypto::kP256PublicKeySize;
constexpr std::size_t kKeyBlobSize = kKeyHeaderSize + kSealedScalarSize;
constexpr std::string_view kSealSalt = "org.orvanta.secure-element.seal";
constexpr std::uint32_t kKnownFlags = kAccessPrivateKeyUsage | kAccessUserPresence;
// A new device key file is first written under ".device-key-" and this many random bytes in
// hexadecimal.
constexpr std::string_view kStagingPrefix = ".device-key-";
constexpr std::size_t kStagingBytes = 8;

// Whether `name` is a new device key file's name before its move, or that of the temporary file
// through which it is written.
bool isStagingLeftover(std::string_view name)
{
    const auto isStaging = [](std::string_view staging) {
        return staging.size() == kStagingPrefix.size() + 2 * kStagingBytes &&
               staging.starts_with(kStagingPrefix) &&
               isLowerHex(staging.substr(kStagingPrefix.size()));
    };
    if (isStaging(name))
        return true;
    // "." + the staging name + ".tmp-" + the write's own suffix.
    const std::size_t stagingSize = kStagingPrefix.size() + 2 * kStagingBytes;
    return name.size() > 1 + stagingSize && isStaging(name.substr(1, stagingSize)) &&
           files::isTemporaryName(name, name.substr(1, stagingSize));
}

void putU32(Bytes &out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t getU32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

ByteView bytesOf(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t *>(s.data()), s.size()};
}

[[noreturn]] void status(std::int64_t code, const std::string &message,
                         std::exception_ptr underlying = nullptr)
{
    throw PlatformError(kKeyStatusErrorDomain, code, message, std::move(underlying));
}

// The user did not approve: a status error with the prompt's own error underneath.
[[noreturn]] void refused(std::int64_t presenceCode, const std::string &presenceMessage,
                          const std::string &message)
{
    status(key_status::interactionRefused, message,
           std::make_exception_ptr(
               PlatformError(kPresenceErrorDomain, presenceCode, presenceMessage)));
}

// Asks the person at the computer through `presence` (none counts as a prompt that could not be
// shown) and returns their answer once they approved. A cancelled prompt is refused with
// `whenCancelled`, one that could not be shown with `whenNotShown`.
UserPresence::Answer askOrRefuse(UserPresence *presence, UserPresence::Request request,
                                 const std::string &reason, const std::string &whenCancelled,
                                 const std::string &whenNotShown)
{
    UserPresence::Answer answer;
    if (presence)
        answer = presence->ask(request, reason);
    switch (answer.outcome) {
    case UserPresence::Outcome::approved: break;
    case UserPresence::Outcome::cancelled:
        refused(presence_code::userCancel, "The password prompt was cancelled.", whenCancelled);
    case UserPresence::Outcome::failed:
        refused(presence_code::notInteractive, "The password prompt could not be shown.",
                whenNotShown);
    }
    return answer;
}

// What the device key's password opened, kept in an approved context.
struct DeviceApproval final : AuthContext::Approval {
    std::array<std::uint8_t, kIdSize> deviceId{};
    SecureBytes scalar;
};

} // namespace

const char *const SoftwareSecureElement::kShortPasswordMessage =
    "The device password needs at least 8 characters.";

const char *const SoftwareSecureElement::kChoosePasswordReason =
    "Choose a device password. It protects the wallet key on this computer; you will type it "
    "each time the key is used.";

static_assert(sizeof(SoftwareSecureElement::DeviceKeyFile::id) == kIdSize);
static_assert(sizeof(SoftwareSecureElement::DeviceKeyFile::salt) == kSaltSize);

// ---- the process-wide secure element ----

namespace {
std::mutex currentMutex;
std::shared_ptr<SecureElement> currentElement;
} // namespace

std::shared_ptr<SecureElement> SecureElement::current()
{
    std::lock_guard lock(currentMutex);
    if (!currentElement)
        currentElement = std::make_shared<SoftwareSecureElement>(
            SoftwareSecureElement::defaultDeviceDir(), nullptr);
    return currentElement;
}

void SecureElement::install(std::shared_ptr<SecureElement> element)
{
    std::lock_guard lock(currentMutex);
    currentElement = std::move(element);
}

// ---- a software key ----

class SoftwareKey final : public SecureElementKey {
public:
    SoftwareKey(std::shared_ptr<SoftwareSecureElement> element, Bytes blob, AuthContext *context)
        : element_(std::move(element)), blob_(std::move(blob)), context_(context)
    {
        if (!context_) {
            ownContext_ = std::make_unique<AuthContext>();
            context_ = ownContext_.get();
        }
    }

    std::vector<std::uint8_t> dataRepresentation() const override { return blob_; }

    std::vector<std::uint8_t> publicKey() const override
    {
        auto begin = blob_.begin() + 4 + 4 + kIdSize;
        return {begin, begin + crypto::kP256PublicKeySize};
    }

    SecureBytes sharedSecretFromKeyAgreement(std::span<const std::uint8_t> peerPublicKey) override
    {
        auto peer = crypto::P256Key::fromPublic(peerPublicKey);
        if (!peer)
            status(key_status::param, "The other party's public key is not a P-256 key.");

        const ByteView blob(blob_);
        const ByteView header = blob.first(kKeyHeaderSize);
        const ByteView id = blob.subspan(8, kIdSize);
        const ByteView ownPublic = blob.subspan(8 + kIdSize, crypto::kP256PublicKeySize);
        const ByteView ephemeralPublic =
            blob.subspan(8 + kIdSize + crypto::kP256PublicKeySize, crypto::kP256PublicKeySize);
        const ByteView sealed = blob.subspan(kKeyHeaderSize);

        // The device key may have been reset since the key was opened.
        SoftwareSecureElement::DeviceKey device = element_->readDeviceKey();
        if (!std::equal(id.begin(), id.end(), device.id.begin()))
            status(key_status::decode,
                   "This key was sealed to another device key, so it no longer opens here.");

        SecureBytes deviceScalar = element_->unlockDeviceKey(device, *context_);
        auto deviceKey = crypto::P256Key::fromPrivate(deviceScalar, device.publicKey);
        auto ephemeral = crypto::P256Key::fromPublic(ephemeralPublic);
        if (!deviceKey || !ephemeral)
            status(key_status::decode, "The key's data is damaged.");
        SecureBytes shared = deviceKey->agree(*ephemeral);
        SecureBytes sealKey = crypto::hkdfSha256(shared, bytesOf(kSealSalt), header, 32);
        auto scalar = crypto::openGcm(sealKey, sealed, header);
        if (!scalar)
            status(key_status::decode, "The key's data is damaged.");
        auto own = crypto::P256Key::fromPrivate(*scalar, ownPublic);
        if (!own)
            status(key_status::decode, "The key's data is damaged.");
        return own->agree(*peer);
    }

private:
    // The element lives as long as any of its keys, whatever is installed meanwhile.
    std::shared_ptr<SoftwareSecureElement> element_;
    Bytes blob_;
    AuthContext *context_;
    std::unique_ptr<AuthContext> ownContext_;
};

// ---- the software secure element ----

SoftwareSecureElement::SoftwareSecureElement(fs::path deviceDir,
                                             std::shared_ptr<UserPresence> presence,
                                             ScryptCost cost)
    : deviceDir_(std::move(deviceDir)), presence_(std::move(presence)), cost_(cost)
{
}

fs::path SoftwareSecureElement::defaultDeviceDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return fs::path(base.toStdString()) / "Orvanta Device Key";
}

bool SoftwareSecureElement::isAvailable() const
{
    return files::ensureDir(deviceDir_);
}

std::optional<AccessControl> SoftwareSecureElement::makeAccessControl(std::uint32_t flags) const
{
    // Every use of a key asks the user anyway; only flags we do not know are refused.
    if ((flags & ~kKnownFlags) != 0)
        return std::nullopt;
    return AccessControl{flags};
}

SoftwareSecureElement::DeviceKeyFile
SoftwareSecureElement::parseDeviceKeyFile(std::span<const std::uint8_t> content,
                                          const ScryptCost &ownCost)
{
    if (content.size() != kDeviceFileSize ||
        !std::equal(kDeviceMagic.begin(), kDeviceMagic.end(), content.begin()))
        status(key_status::decode, "The device key file is damaged.");

    DeviceKeyFile device;
    const std::uint8_t *p = content.data() + 4;
    std::copy_n(p, kIdSize, device.id.begin());
    p += kIdSize;
    device.cost.logN = *p++;
    device.cost.r = getU32(p);
    p += 4;
    device.cost.p = getU32(p);
    p += 4;
    std::copy_n(p, kSaltSize, device.salt.begin());
    p += kSaltSize;
    device.publicKey.assign(p, p + crypto::kP256PublicKeySize);
    device.header.assign(content.begin(), content.begin() + kDeviceHeaderSize);
    device.sealed.assign(content.begin() + kDeviceHeaderSize, content.end());
    // The cost is read before anything authenticates it: only a cost we make keys with is run,
    // so a changed header cannot ask for hours of work and gigabytes of memory.
    if ((device.cost != ScryptCost{} && device.cost != ownCost) ||
        !crypto::P256Key::fromPublic(device.publicKey))
        status(key_status::decode, "The device key file is damaged.");
    return device;
}

SoftwareSecureElement::DeviceKey SoftwareSecureElement::readDeviceKey() const
{
    const fs::path file = deviceKeyFile();
    if (!files::exists(file))
        status(key_status::itemNotFound,
               "This computer has no device key (it was reset), so the key no longer opens.");
    Bytes content;
    try {
        content = files::read(file, 4096);
    } catch (const PlatformError &e) {
        // Something that is not a regular file of ours is a damaged device key.
        if (e.code() == EINVAL || e.code() == EFBIG)
            status(key_status::decode, "The device key file is damaged.");
        status(key_status::io, "The device key could not be read.", std::current_exception());
    } catch (...) {
        status(key_status::io, "The device key could not be read.", std::current_exception());
    }
    return parseDeviceKeyFile(content, cost_);
}

SoftwareSecureElement::DeviceKey SoftwareSecureElement::makeDeviceKey()
{
    const std::string notChosen =
        "No device password was chosen, so the key could not be protected.";
    const UserPresence::Answer answer =
        askOrRefuse(presence_.get(), UserPresence::Request::choosePassword, kChoosePasswordReason,
                    notChosen, notChosen);
    // A password chosen now is long enough to hold out against a search of the files; device
    // keys made before keep opening with theirs.
    if (characterCount(answer.password) < kMinDevicePasswordLength)
        status(key_status::param, kShortPasswordMessage);

    crypto::P256Key device = crypto::P256Key::generate();
    DeviceKey made;
    crypto::randomBytes(made.id);
    crypto::randomBytes(made.salt);
    made.cost = cost_;
    made.publicKey = device.publicX963();

    Bytes &header = made.header;
    header.insert(header.end(), kDeviceMagic.begin(), kDeviceMagic.end());
    header.insert(header.end(), made.id.begin(), made.id.end());
    header.push_back(cost_.logN);
    putU32(header, cost_.r);
    putU32(header, cost_.p);
    header.insert(header.end(), made.salt.begin(), made.salt.end());
    header.insert(header.end(), made.publicKey.begin(), made.publicKey.end());

    SecureBytes sealKey = crypto::scrypt(bytesOf(answer.password), made.salt,
                                         std::uint64_t(1) << cost_.logN, cost_.r, cost_.p, 32);
    made.sealed = crypto::sealGcm(sealKey, device.privateScalar(), header);

    Bytes content = header;
    content.insert(content.end(), made.sealed.begin(), made.sealed.end());

    // Written under a name of its own, then moved into place without overwriting: an existing
    // device key is never replaced. Under the folder's lock, which the removal of what an ended
    // process left takes as well.
    Bytes suffix(kStagingBytes);
    crypto::randomBytes(suffix);
    const std::string staging = std::string(kStagingPrefix) + plainHexString(suffix);
    const fs::path stagingFile = deviceDir_ / staging;
    const files::FolderLock folder(deviceDir_);
    files::writeAtomic(stagingFile, content);
    try {
        files::moveNoReplace(stagingFile, deviceKeyFile());
    } catch (...) {
        try {
            files::remove(stagingFile);
        } catch (...) {
        }
        throw;
    }
    return made;
}

SecureBytes SoftwareSecureElement::unlockDeviceKey(const DeviceKey &device, AuthContext &context)
{
    if (auto *approval = dynamic_cast<DeviceApproval *>(context.approval());
        approval && approval->deviceId == device.id)
        return approval->scalar;

    const UserPresence::Answer answer =
        askOrRefuse(presence_.get(), UserPresence::Request::confirm, context.localizedReason(),
                    "The key was not used: the password prompt was cancelled.",
                    "The key was not used: the password prompt could not be shown.");

    std::optional<SecureBytes> scalar;
    if (!answer.password.empty()) {
        SecureBytes sealKey =
            crypto::scrypt(bytesOf(answer.password), device.salt,
                           std::uint64_t(1) << device.cost.logN, device.cost.r, device.cost.p, 32);
        scalar = crypto::openGcm(sealKey, device.sealed, device.header);
    }
    const bool matched = scalar && scalar->size() == crypto::kP256ScalarSize;
    if (presence_)
        presence_->passwordChecked(matched);
    if (!matched)
        refused(presence_code::authenticationFailed, "The device password didn't match.",
                "The key was not used: the device password didn't match.");

    auto approval = std::make_unique<DeviceApproval>();
    approval->deviceId = device.id;
    approval->scalar = *scalar;
    context.setApproval(std::move(approval));
    return std::move(*scalar);
}

void SoftwareSecureElement::forgetDeviceKey()
{
    std::lock_guard lock(createMutex_);
    if (!files::exists(deviceKeyFile()))
        return;
    const std::string stamp = setAsideStamp(std::chrono::system_clock::now());
    for (int n = 1;; ++n) {
        const std::string name = "device-key.removed-" + stamp +
                                 (n == 1 ? std::string() : "-" + std::to_string(n)) + ".bin";
        try {
            files::moveNoReplace(deviceKeyFile(), deviceDir_ / name);
            return;
        } catch (const PlatformError &e) {
            if (e.code() != EEXIST || n == 1000)
                throw;
        }
    }
}

void SoftwareSecureElement::removeLeftovers() noexcept
{
    try {
        // The folder's lock alone: a key being made holds the element's own lock while it asks
        // the user to choose the password, but the folder's only while it writes.
        if (!files::exists(deviceDir_))
            return;
        const files::FolderLock folder(deviceDir_);
        files::removeLeftovers(deviceDir_, isStagingLeftover);
    } catch (...) {
        // What stays is deleted at a later start.
    }
}

std::unique_ptr<SecureElementKey> SoftwareSecureElement::createKey(const AccessControl &access)
{
    if ((access.flags & ~kKnownFlags) != 0)
        status(key_status::param, "The key's access control is not supported.");

    DeviceKey device;
    {
        std::lock_guard lock(createMutex_);
        if (!files::ensureDir(deviceDir_))
            status(key_status::io, "The device key's folder could not be created.");
        if (files::exists(deviceKeyFile()))
            device = readDeviceKey();
        else
            device = makeDeviceKey();
    }
    auto devicePublic = crypto::P256Key::fromPublic(device.publicKey);
    if (!devicePublic)
        status(key_status::decode, "The device key file is damaged.");

    crypto::P256Key key = crypto::P256Key::generate();
    crypto::P256Key ephemeral = crypto::P256Key::generate();

    Bytes blob;
    blob.reserve(kKeyBlobSize);
    blob.insert(blob.end(), kKeyMagic.begin(), kKeyMagic.end());
    putU32(blob, access.flags);
    blob.insert(blob.end(), device.id.begin(), device.id.end());
    Bytes ownPublic = key.publicX963();
    blob.insert(blob.end(), ownPublic.begin(), ownPublic.end());
    Bytes ephemeralPublic = ephemeral.publicX963();
    blob.insert(blob.end(), ephemeralPublic.begin(), ephemeralPublic.end());

    SecureBytes shared = ephemeral.agree(*devicePublic);
    SecureBytes sealKey = crypto::hkdfSha256(shared, bytesOf(kSealSalt), blob, 32);
    Bytes sealed = crypto::sealGcm(sealKey, key.privateScalar(), blob);
    blob.insert(blob.end(), sealed.begin(), sealed.end());
    return std::make_unique<SoftwareKey>(shared_from_this(), std::move(blob), nullptr);
}

SoftwareSecureElement::KeyBlob
SoftwareSecureElement::parseKeyBlob(std::span<const std::uint8_t> data)
{
    if (data.size() != kKeyBlobSize ||
        !std::equal(kKeyMagic.begin(), kKeyMagic.end(), data.begin()) ||
        (getU32(data.data() + 4) & ~kKnownFlags) != 0)
        status(key_status::decode, "The key's data is not a key of this computer.");
    KeyBlob blob;
    blob.flags = getU32(data.data() + 4);
    std::copy_n(data.begin() + 8, kIdSize, blob.deviceId.begin());
    const ByteView ownPublic = data.subspan(8 + kIdSize, crypto::kP256PublicKeySize);
    const ByteView ephemeralPublic =
        data.subspan(8 + kIdSize + crypto::kP256PublicKeySize, crypto::kP256PublicKeySize);
    if (!crypto::P256Key::fromPublic(ownPublic) || !crypto::P256Key::fromPublic(ephemeralPublic))
        status(key_status::decode, "The key's data is damaged.");
    blob.publicKey.assign(ownPublic.begin(), ownPublic.end());
    blob.ephemeralPublicKey.assign(ephemeralPublic.begin(), ephemeralPublic.end());
    blob.sealed.assign(data.begin() + kKeyHeaderSize, data.end());
    return blob;
}

std::unique_ptr<SecureElementKey> SoftwareSecureElement::openKey(std::span<const std::uint8_t> data,
                                                                 AuthContext &context)
{
    const KeyBlob blob = parseKeyBlob(data);
    DeviceKey device = readDeviceKey();
    if (device.id != blob.deviceId)
        status(key_status::decode,
               "This key was sealed to another device key, so it no longer opens here.");
    return std::make_unique<SoftwareKey>(shared_from_this(), Bytes(data.begin(), data.end()),
                                         &context);
}

} // namespace orvanta
