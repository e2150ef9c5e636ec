#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

// Why the file at `path` cannot be the settings file, or none when it can (or when there is none
// yet). Opened without following a link and without waiting, as a FIFO or a device would make a
// plain open wait; a regular file of ours is narrowed to mode 0600 through the same descriptor.
std::optional<QString> checkFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            return std::nullopt;
        if (err == ELOOP)
            return QStringLiteral("is a link, not a file");
        return QStringLiteral("can't be read (%1)").arg(QString::fromLocal8Bit(std::strerror(err)));
    }
    struct stat st {};
    std::optional<QString> problem;
    if (::fstat(fd, &st) != 0)
        problem =
            QStringLiteral("can't be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    else if (!S_ISREG(st.st_mode))
        problem = S_ISDIR(st.st_mode) ? QStringLiteral("is a folder, not a file")
                                      : QStringLiteral("is not an ordinary file");
    else if (st.st_size > SettingsStore::kMaxFileSize)
        problem = QStringLiteral("is far larger than any settings the wallet writes");
    else if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    ::close(fd);
    return problem;
}

} // namespace

SettingsStore::SettingsStore(const QString &filePath) : filePath_(filePath)
{
    if (const std::optional<QString> why = checkFile(filePath_)) {
        problem_ = QStringLiteral("The settings file %1 %2, so the wallet started with its default "
                                  "settings and leaves that file as it is. Nothing is saved until "
                                  "it is moved away and the wallet is started again.")
                       .arg(QDir::toNativeSeparators(filePath_), *why);
        return;
    }
    ensurePrivateFolder();
    settings_ = std::make_unique<QSettings>(filePath_, QSettings::IniFormat);
}

QString SettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Orvanta Wallet/settings.conf");
}

QString SettingsStore::filePath() const
{
    return filePath_;
}

void SettingsStore::ensurePrivateFolder() const
{
    const QString path = QFileInfo(filePath_).absolutePath();
    // The folders above it (the config home) are not the wallet's own: made as usual.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray folder = QFile::encodeName(path);
    struct stat st {};
    if (::mkdir(folder.constData(), 0700) == 0) {
        // The umask may have taken bits away; the folder is exactly 0700.
        ::chmod(folder.constData(), 0700);
    } else if (::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
               st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) {
        ::chmod(folder.constData(), 0700);
    }
}

QVariant SettingsStore::value(const QString &key) const
{
    return settings_ ? settings_->value(key) : memory_.value(key);
}

void SettingsStore::setValue(const QString &key, const QVariant &value)
{
    // The value already there is not written again: QSettings would rewrite the whole file for it.
    if (contains(key) && this->value(key) == value)
        return;
    if (settings_)
        settings_->setValue(key, value);
    else
        memory_.insert(key, value);
}

std::optional<QString> SettingsStore::text(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

std::optional<bool> SettingsStore::flag(const QString &key) const
{
    const QVariant stored = value(key);
    // The file holds a flag as the text "true" or "false"; a fresh write holds a bool.
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<QByteArray> SettingsStore::data(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return stored.toByteArray();
}

bool SettingsStore::contains(const QString &key) const
{
    return settings_ ? settings_->contains(key) : memory_.contains(key);
}

void SettingsStore::setText(const QString &key, const QString &value)
{
    setValue(key, value);
}

void SettingsStore::setFlag(const QString &key, bool value)
{
    setValue(key, value);
}

void SettingsStore::setData(const QString &key, const QByteArray &value)
{
    setValue(key, value);
}

void SettingsStore::remove(const QString &key)
{
    if (settings_)
        settings_->remove(key);
    else
        memory_.remove(key);
}

bool SettingsStore::sync()
{
    if (!settings_)
        return false;
    if (settings_->status() != QSettings::NoError) {
        // A QSettings keeps the first error it met for good. A fresh one on the same file reports
        // on this write alone, and keeps what is pending: within the process, every QSettings of
        // one file shares its unwritten changes. It is made before the old one goes.
        auto fresh = std::make_unique<QSettings>(filePath_, QSettings::IniFormat);
        settings_.swap(fresh);
    }
    // QSettings would make a missing folder and a new file with the umask's mode. A file that is
    // there keeps its mode through a rewrite, so the first one is made private before anything is
    // written to it.
    ensurePrivateFolder();
    const QByteArray name = QFile::encodeName(filePath_);
    if (const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        fd >= 0)
        ::close(fd);
    settings_->sync();
    // Should a rewrite have widened it all the same, it is narrowed again at once.
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::chmod(name.constData(), 0600);
    return settings_->status() == QSettings::NoError;
}

} // namespace orvanta
