// The wallet's key: creating or importing it, the backup flags, revealing and unlocking it,
// restoring the vault from a backup, removing a vault that no longer unlocks, and forgetting the
// wallet. The vault's blocking work (every use of the secure element, which may ask the user) runs
// on the vault's own thread and is awaited; nothing here waits on the GUI thread.
//
// A setup can be cut off between the vault's files and the settings (the program killed, the
// power lost, the settings not written): the vault then holds a key and the settings hold no
// address. The model calls that an unfinished wallet. It can be opened (its address taken from the
// key after the user's password), or a new key created or imported in its place, which sets its
// files aside; none of them is ever deleted. A key's backup flag is stored before its address, so
// that no settings file holds the address of a created key without asking for its backup.
#include "model/AppModel.h"

#include "core/CoreClient.h"
#include "vault/SecureElement.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace orvanta {

namespace {

bool isLasting(VaultFailure::Kind kind)
{
    return kind == VaultFailure::invalidated || kind == VaultFailure::missing ||
           kind == VaultFailure::corrupt;
}

SecureString secureText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    SecureString out;
    out.reserve(std::max<std::size_t>(std::size_t(utf8.size()), 64));
    out.assign(utf8.constData(), std::size_t(utf8.size()));
    return out;
}

} // namespace

// (No lambda with captures is made inside a co_await expression in the model: GCC 12 destroys such
// a temporary twice.)
QCoro::Task<> AppModel::vaultJob(std::function<void()> job, VaultWrites writes)
{
    const std::shared_ptr<ModelLife> life = life_;
    QFuture<std::exception_ptr> done =
        QtConcurrent::run(&vaultThread_, [job = std::move(job)]() -> std::exception_ptr {
            try {
                job();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
    const std::exception_ptr error = co_await done;
    if (life->ended())
        throwModelGone();
    // Whether the job wrote them or failed part way.
    if (writes == VaultWrites::walletFiles)
        emit walletFilesChanged();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<SecureString> AppModel::loadKey(QString reason)
{
    const auto key = std::make_shared<SecureString>();
    std::function<void()> load = [vault = vault_, reason = reason.toStdString(), key] {
        *key = vault.load(reason);
    };
    co_await vaultJob(std::move(load));
    co_return std::move(*key);
}

bool AppModel::hasWalletFile() const
{
    std::error_code error;
    return std::filesystem::exists(vault_.file(VaultStore::kWalletKey), error);
}

bool AppModel::unfinishedWallet() const
{
    return !address_ && hasWalletFile();
}

void AppModel::forgetStoredAddress()
{
    // The address of a wallet whose key went (removed while the program was cut off before its
    // settings were written) stays in the settings, unshown. Should this key's setup be cut off in
    // turn, between the vault and the settings, the next start would take that address for the new
    // key's: it goes, and reaches the file, before the vault is written.
    if (address_ || !settings_.contains(settingsKeys::address))
        return;
    settings_.remove(settingsKeys::address);
    settings_.sync();
}

bool AppModel::hasVaultProblem() const
{
    return vaultProblem_ && isLasting(*vaultProblem_);
}

bool AppModel::secureElementAvailable() const
{
    return vault_.element()->isAvailable();
}

ModelCall AppModel::createWallet()
{
    return call(createWalletTask());
}

QCoro::Task<QVariant> AppModel::createWalletTask()
{
    const std::shared_ptr<ModelLife> life = life_;
    const SecureString key = CoreClient::newKey();
    // Installed with its backup required.
    co_await installKey(key, KeyOrigin::created);
    if (life->ended())
        throwModelGone();
    if (address_)
        setBackupRevision(backupRevision_ + 1);
    setPendingBackup(BackupPrompt{QUuid::createUuid(), CoreClient::wif(key)});
    co_return QVariant();
}

QCoro::Task<> AppModel::installKey(SecureString key, KeyOrigin origin)
{
    // A wallet that the model shows is a second wallet, refused. A wallet file without an address
    // is an unfinished wallet, set aside by the save once the new key is made.
    const bool unfinished = unfinishedWallet();
    if (!unfinished && hasWalletFile())
        throw VaultError(kWalletExistsMessage);
    const QString keyAddress = CoreClient::keyInfo(key);
    const VaultStore::ExistingKey existing =
        unfinished ? VaultStore::ExistingKey::setAside : VaultStore::ExistingKey::refuse;
    forgetStoredAddress();
    std::function<void()> save = [vault = vault_, key, existing] { vault.save(key, existing); };
    co_await vaultJob(std::move(save), VaultWrites::walletFiles);

    // The backup flag, then the address: each change reaches the settings file as it is made,
    // and sync() waits for what a busy lock held back.
    if (origin == KeyOrigin::created) {
        settings_.setFlag(settingsKeys::backupRequiredPrefix + keyAddress, true);
    } else {
        settings_.setFlag(settingsKeys::backupConfirmedPrefix + keyAddress, true);
        settings_.remove(settingsKeys::backupRequiredPrefix + keyAddress);
    }
    settings_.setText(settingsKeys::address, keyAddress);
    settings_.sync();
    const bool changed = changeAddress(keyAddress);
    setVaultProblem(std::nullopt);
    if (!changed) {
        // The lists that this key left here, and no notification for what the bridge lists now.
        loadWithdrawals();
        loadOutgoing();
        setKnownDepositStatus(std::nullopt);
    }
    coalescedRefresh();
}

ModelCall AppModel::importKey(const QString &text)
{
    return call(importKeyTask(secureText(text)));
}

QCoro::Task<QVariant> AppModel::importKeyTask(SecureString text)
{
    const std::shared_ptr<ModelLife> life = life_;
    const SecureString key = CoreClient::parseKey(text);
    // An imported key is backed up already.
    co_await installKey(key, KeyOrigin::imported);
    if (life->ended())
        throwModelGone();
    confirmBackup();
    co_return QVariant();
}

void AppModel::confirmBackup()
{
    if (!address_)
        return;
    settings_.setFlag(settingsKeys::backupConfirmedPrefix + *address_, true);
    settings_.remove(settingsKeys::backupRequiredPrefix + *address_);
    setBackupRevision(backupRevision_ + 1);
    setPendingBackup(std::nullopt);
}

bool AppModel::backupConfirmed() const
{
    if (!address_)
        return true;
    return settings_.flag(settingsKeys::backupConfirmedPrefix + *address_).value_or(false);
}

bool AppModel::backupRequired() const
{
    if (!address_ || backupConfirmed())
        return false;
    return settings_.flag(settingsKeys::backupRequiredPrefix + *address_).value_or(false);
}

ModelCall AppModel::revealKey()
{
    return call(revealKeyTask());
}

QCoro::Task<QVariant> AppModel::revealKeyTask()
{
    const std::shared_ptr<ModelLife> life = life_;
    const SecureString key = co_await unlock(QStringLiteral("show your wallet key"));
    setPendingBackup(BackupPrompt{QUuid::createUuid(), CoreClient::wif(key)});
    co_return QVariant();
}

ModelCall AppModel::unlockKey(const QString &reason)
{
    return call(unlockKeyTask(reason));
}

QCoro::Task<QVariant> AppModel::unlockKeyTask(QString reason)
{
    // The key is wiped as soon as it is known to unlock.
    co_await unlock(std::move(reason));
    co_return QVariant();
}

QCoro::Task<SecureString> AppModel::unlock(QString reason)
{
    SecureString key;
    try {
        key = co_await loadKey(std::move(reason));
    } catch (const VaultFailure &failure) {
        if (isLasting(failure.kind()))
            setVaultProblem(failure.kind());
        throw;
    }

    const QString keyAddress = CoreClient::keyInfo(key);
    if (address_ && *address_ == keyAddress) {
        setVaultProblem(std::nullopt);
        co_return key;
    }
    // The key belongs to another address: show that one from now on, and refuse.
    settings_.setText(settingsKeys::address, keyAddress);
    changeAddress(keyAddress);
    coalescedRefresh();
    throw ModelError("The address this app showed didn't match your key, so nothing was done. "
                     "It now shows the key's address, " +
                     keyAddress + ". Check it before receiving anything.");
}

void AppModel::clearWallet()
{
    if (address_) {
        settings_.remove(settingsKeys::backupConfirmedPrefix + *address_);
        settings_.remove(settingsKeys::backupRequiredPrefix + *address_);
    }
    settings_.remove(settingsKeys::address);
    // The stored lists stay under their address; only the memory forgets them.
    const bool changed = changeAddress(std::nullopt);
    setVaultProblem(std::nullopt);
    setPendingBackup(std::nullopt);
    if (!changed)
        resetAddressData();
}

ModelCall AppModel::removeWallet()
{
    return call(removeWalletTask());
}

QCoro::Task<QVariant> AppModel::removeWalletTask()
{
    if (!hasVaultProblem())
        throw ModelError(QStringLiteral("The wallet still unlocks; remove it normally."));
    vault_.setAside(VaultStore::kTagRemoved, std::chrono::system_clock::now());
    clearWallet();
    co_return QVariant();
}

void AppModel::removeVaultFiles()
{
    vault_.remove();
    emit walletFilesChanged();
}

ModelCall AppModel::restore(const QString &text)
{
    return call(restoreTask(secureText(text)));
}

QCoro::Task<QVariant> AppModel::restoreTask(SecureString text)
{
    const SecureString key = CoreClient::parseKey(text);
    const QString keyAddress = CoreClient::keyInfo(key);
    if (address_ && *address_ != keyAddress)
        throw ModelError("That key is for " + keyAddress + ", not this wallet (" + *address_ +
                         "). Remove the wallet first to use a different key.");
    forgetStoredAddress();
    std::function<void()> replace = [vault = vault_, key] {
        vault.restore(key, "finish restoring your wallet");
    };
    co_await vaultJob(std::move(replace), VaultWrites::walletFiles);
    settings_.setText(settingsKeys::address, keyAddress);
    changeAddress(keyAddress);
    setVaultProblem(std::nullopt);
    // A restored key counts as backed up.
    confirmBackup();
    coalescedRefresh();
    co_return QVariant();
}

ModelCall AppModel::forgetDeviceKey()
{
    return call(forgetDeviceKeyTask());
}

QCoro::Task<QVariant> AppModel::forgetDeviceKeyTask()
{
    // After whatever vault job runs (the request that was cancelled for this): the wallet's own
    // files are not touched, only a restore replaces them.
    std::function<void()> forget = [element = vault_.element()] { element->forgetDeviceKey(); };
    co_await vaultJob(std::move(forget));
    if (address_ && hasWalletFile())
        setVaultProblem(VaultFailure::invalidated);
    emit restoreRequested();
    co_return QVariant();
}

ModelCall AppModel::openUnfinishedWallet()
{
    return call(openUnfinishedWalletTask());
}

QCoro::Task<QVariant> AppModel::openUnfinishedWalletTask()
{
    if (address_)
        co_return QVariant();
    // A failure is the unlock's own: the user can try again, or create or import instead.
    const SecureString key = co_await loadKey(QStringLiteral("open the wallet on this computer"));
    // Finished some other way meanwhile.
    if (address_)
        co_return QVariant();

    const QString keyAddress = CoreClient::keyInfo(key);
    if (!settings_.flag(settingsKeys::backupConfirmedPrefix + keyAddress).value_or(false))
        settings_.setFlag(settingsKeys::backupRequiredPrefix + keyAddress, true);
    settings_.setText(settingsKeys::address, keyAddress);
    settings_.sync();
    changeAddress(keyAddress);
    setVaultProblem(std::nullopt);
    setBackupRevision(backupRevision_ + 1);
    coalescedRefresh();
    co_return QVariant();
}

} // namespace orvanta
