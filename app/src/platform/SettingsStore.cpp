#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMetaType>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

using namespace std::chrono_literals;

// How often a write that waits for the lock tries again.
constexpr std::chrono::milliseconds kRetryInterval = 25ms;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a thing at a file's name that is not a regular file is, as the settings' texts say it.
QString notAFile(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("is a link, not a file");
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder, not a file");
    return QStringLiteral("is not an ordinary file");
}

// The settings file's contents and its status, or why it cannot be the settings file. Opened
// without following a link and without waiting, as a FIFO or a device would make a plain open
// wait; a regular file of ours is narrowed to mode 0600 through the same descriptor.
struct FileRead {
    bool exists = false;
    struct stat status {};
    QByteArray bytes;
};

std::optional<QString> readFile(const QString &path, FileRead *read)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            return std::nullopt;
        if (err == ELOOP)
            return notAFile(S_IFLNK);
        return QStringLiteral("can't be read (%1)").arg(systemError(err));
    }
    struct stat &st = read->status;
    std::optional<QString> problem;
    if (::fstat(fd, &st) != 0)
        problem = QStringLiteral("can't be read (%1)").arg(systemError(errno));
    else if (!S_ISREG(st.st_mode))
        problem = notAFile(st.st_mode);
    else if (st.st_size > SettingsStore::kMaxFileSize)
        problem = QStringLiteral("is far larger than any settings the wallet writes");
    else if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    if (!problem) {
        // Read up to one byte past the limit, in case the file grew since it was looked at.
        read->bytes.resize(qsizetype(st.st_size) + 1);
        qsizetype got = 0;
        for (;;) {
            if (got == read->bytes.size()) {
                if (got > SettingsStore::kMaxFileSize) {
                    problem = QStringLiteral("is far larger than any settings the wallet writes");
                    break;
                }
                read->bytes.resize(
                    std::min<qsizetype>(got * 2 + 4096, SettingsStore::kMaxFileSize + 1));
            }
            const ssize_t n =
                ::read(fd, read->bytes.data() + got, size_t(read->bytes.size() - got));
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                problem = QStringLiteral("can't be read (%1)").arg(systemError(errno));
                break;
            }
            got += n;
        }
        read->bytes.truncate(got);
    }
    ::close(fd);
    read->exists = !problem;
    return problem;
}

// The settings in INI text, read by QSettings (which reads only files) from a file in memory; none
// when no such file can be made.
std::optional<QVariantMap> parse(const QByteArray &text)
{
    QVariantMap values;
    if (text.isEmpty())
        return values;
    const int fd = ::memfd_create("orvanta-settings", MFD_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return std::nullopt;
        }
        written += n;
    }
    {
        QSettings reader(QStringLiteral("/proc/self/fd/%1").arg(fd), QSettings::IniFormat);
        for (const QString &key : reader.allKeys())
            values.insert(key, reader.value(key));
        // QSettings keeps what it read of a file under the file's name for a later QSettings of
        // it, and the next file in memory may have the same name: emptied and read again, this
        // one leaves nothing behind.
        [[maybe_unused]] const int emptied = ::ftruncate(fd, 0);
        reader.sync();
    }
    ::close(fd);
    return values;
}

qint64 milliseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000;
}

} // namespace

bool SettingsStore::Stamp::operator==(const Stamp &other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

SettingsStore::Stamp SettingsStore::stampOf(const struct stat &status)
{
    return Stamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

SettingsStore::SettingsStore(const QString &filePath) : filePath_(filePath)
{
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &SettingsStore::save);

    FileRead file;
    std::optional<QString> why = readFile(filePath_, &file);
    if (!why && file.exists) {
        if (std::optional<QVariantMap> values = parse(file.bytes)) {
            disk_ = std::move(*values);
            stamp_ = stampOf(file.status);
        } else {
            why = QStringLiteral("can't be read (%1)").arg(systemError(errno));
        }
    }
    if (why) {
        unusable_ =
            QStringLiteral("The settings file %1 %2, so the wallet started with its default "
                           "settings and leaves that file as it is. Nothing is saved until "
                           "it is moved away and the wallet is started again.")
                .arg(QDir::toNativeSeparators(filePath_), *why);
        return;
    }
    ensurePrivateFolder();
    removeLeftovers();
}

QString SettingsStore::temporaryPrefix() const
{
    const QFileInfo file(filePath_);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".tmp-");
}

void SettingsStore::removeLeftovers() const
{
    const QRegularExpression leftover(
        QStringLiteral("^%1[A-Za-z0-9]{6}(\\.[A-Za-z0-9]{6}|\\.lock)?$")
            .arg(QRegularExpression::escape(QFileInfo(temporaryPrefix()).fileName())));
    const QDir folder = QFileInfo(filePath_).absoluteDir();
    QStringList found = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    found.removeIf([&](const QString &name) { return !leftover.match(name).hasMatch(); });
    // Nearly every start finds none, and takes no lock (whose taking writes a file).
    if (found.isEmpty())
        return;
    // Deleted only under the lock: a write of another program that has made its new version and
    // not yet put it in place holds the lock all that time, and a later write's names are new.
    QLockFile lock(filePath_ + QStringLiteral(".lock"));
    struct stat st {};
    if (::lstat(QFile::encodeName(lock.fileName()).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return;
    if (!lock.tryLock(0))
        return;
    for (const QString &name : std::as_const(found)) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.constData());
    }
}

SettingsStore::~SettingsStore()
{
    // Whoever listens may be going too.
    blockSignals(true);
    if (!unusable_ && pending())
        sync();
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

std::optional<QString> SettingsStore::problem() const
{
    return unusable_ ? unusable_ : writeProblem_;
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

bool SettingsStore::refresh(QString *why) const
{
    if (unusable_)
        return true;
    struct stat st {};
    std::optional<Stamp> now;
    if (::lstat(QFile::encodeName(filePath_).constData(), &st) == 0)
        now = stampOf(st);
    else if (errno != ENOENT)
        now = Stamp{}; // unknown: looked at below
    if (now == stamp_)
        return true;
    FileRead file;
    std::optional<QString> problem = readFile(filePath_, &file);
    std::optional<QVariantMap> values;
    if (!problem && file.exists) {
        values = parse(file.bytes);
        if (!values)
            problem = QStringLiteral("can't be read (%1)").arg(systemError(errno));
    }
    if (problem) {
        if (why)
            *why = *problem;
        return false;
    }
    if (!file.exists) {
        // Removed: what this store has not written yet is all there is.
        disk_.clear();
        stamp_.reset();
        return true;
    }
    disk_ = std::move(*values);
    stamp_ = stampOf(file.status);
    return true;
}

QVariant SettingsStore::value(const QString &key) const
{
    if (const auto changed = changed_.constFind(key); changed != changed_.cend())
        return *changed;
    if (unusable_ || removed_.contains(key))
        return {};
    // Another version on disk that cannot be read leaves the values as they were.
    refresh();
    return disk_.value(key);
}

bool SettingsStore::contains(const QString &key) const
{
    if (changed_.contains(key))
        return true;
    if (unusable_ || removed_.contains(key))
        return false;
    refresh();
    return disk_.contains(key);
}

void SettingsStore::setValue(const QString &key, const QVariant &value)
{
    // The value already there is not written again: the whole file would be rewritten for it.
    if (contains(key) && this->value(key) == value)
        return;
    changed_.insert(key, value);
    removed_.remove(key);
    save();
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
    if (!contains(key))
        return;
    changed_.remove(key);
    if (!unusable_)
        removed_.insert(key);
    save();
}

SettingsStore::Attempt SettingsStore::writeOnce(QString *why)
{
    ensurePrivateFolder();
    const QString lockPath = filePath_ + QStringLiteral(".lock");
    const QString lockName = QFileInfo(lockPath).fileName();
    // A lock that is not a regular file is nobody's lock, and waiting for it would be waiting
    // forever (QLockFile would also open a FIFO there to read it, and wait for a writer).
    struct stat st {};
    if (::lstat(QFile::encodeName(lockPath).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("its lock file %1 %2").arg(lockName, notAFile(st.st_mode));
        return Attempt::failed;
    }
    // Taken as QSettings takes it, so that any program writing the file through QSettings waits
    // for this write and this one for it; a lock left by a program that ended is taken over.
    QLockFile lock(lockPath);
    if (!lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError)
            return Attempt::busy;
        *why = QStringLiteral("its lock file %1 can't be made").arg(lockName);
        return Attempt::failed;
    }
    // Under the lock: the file as it is on disk now, with this store's changes on top.
    QString problem;
    if (!refresh(&problem)) {
        *why = QStringLiteral("it ") + problem;
        return Attempt::failed;
    }
    QVariantMap content = disk_;
    for (auto it = changed_.cbegin(); it != changed_.cend(); ++it)
        content.insert(it.key(), it.value());
    for (const QString &key : std::as_const(removed_))
        content.remove(key);
    if (!replaceFile(content, stamp_, why))
        return Attempt::failed;
    disk_ = std::move(content);
    changed_.clear();
    removed_.clear();
    return Attempt::written;
}

bool SettingsStore::replaceFile(const QVariantMap &content, const std::optional<Stamp> &previous,
                                QString *why)
{
    const QByteArray target = QFile::encodeName(filePath_);
    // The new version: a private file beside the settings file (mode 0600, whatever the umask),
    // which QSettings fills with its own format.
    QByteArray next = QFile::encodeName(temporaryPrefix()) + "XXXXXX";
    const int fd = ::mkostemp(next.data(), O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("no new file can be made beside it (%1)").arg(systemError(errno));
        return false;
    }
    ::close(fd);
    bool written = false;
    {
        QSettings writer(QFile::decodeName(next), QSettings::IniFormat);
        for (auto it = content.cbegin(); it != content.cend(); ++it)
            writer.setValue(it.key(), it.value());
        writer.sync();
        if (writer.status() != QSettings::NoError) {
            *why = QStringLiteral("its new version can't be written");
        } else {
            // QSettings, in this program or another, tells a new version of a file from the one
            // it read by its size and its modification time in milliseconds alone, and the file
            // system's clock may give two versions written within one of its ticks the same time:
            // each version is at least a millisecond newer than the one it replaces.
            struct stat st {};
            if (previous && ::lstat(next.constData(), &st) == 0 &&
                milliseconds(st.st_mtim) <= milliseconds(previous->modified)) {
                const qint64 later = milliseconds(previous->modified) + 1;
                const timespec times[2] = {{0, UTIME_OMIT},
                                           {time_t(later / 1000), long(later % 1000) * 1'000'000}};
                ::utimensat(AT_FDCWD, next.constData(), times, AT_SYMLINK_NOFOLLOW);
            }
            if (::rename(next.constData(), target.constData()) == 0)
                written = true;
            else
                *why = QStringLiteral("its new version can't take its place (%1)")
                           .arg(systemError(errno));
        }
        if (!written)
            ::unlink(next.constData());
        // QSettings keeps what it wrote of a file under the file's name for a later QSettings of
        // it; read again with nothing left at that name, the new version's name keeps nothing.
        writer.sync();
    }
    if (!written)
        return false;
    // The new name reaches the disk with the folder.
    const int folder = ::open(QFile::encodeName(QFileInfo(filePath_).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0)
        stamp_ = stampOf(st);
    else
        stamp_.reset();
    return true;
}

void SettingsStore::save()
{
    if (unusable_ || !pending())
        return;
    QString why;
    switch (writeOnce(&why)) {
    case Attempt::written:
        retry_.stop();
        waitEnds_.reset();
        setWriteProblem(std::nullopt);
        return;
    case Attempt::failed:
        retry_.stop();
        waitEnds_.reset();
        setWriteProblem(why);
        return;
    case Attempt::busy: break;
    }
    if (!waitEnds_)
        waitEnds_ = QDeadlineTimer(kLockWait);
    if (waitEnds_->hasExpired()) {
        waitEnds_.reset();
        setWriteProblem(lockHeld());
        return;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(waitEnds_->remainingTimeAsDuration());
    retry_.start(std::max(std::min(kRetryInterval, left), 1ms));
}

bool SettingsStore::sync()
{
    if (unusable_)
        return false;
    retry_.stop();
    waitEnds_.reset();
    const QDeadlineTimer deadline(kLockWait);
    while (pending()) {
        QString why;
        switch (writeOnce(&why)) {
        case Attempt::written: break;
        case Attempt::failed: setWriteProblem(why); return false;
        case Attempt::busy:
            if (deadline.hasExpired()) {
                setWriteProblem(lockHeld());
                return false;
            }
            // The caller waits for this write (a payment leaves only once its records are
            // stored), for a bounded time.
            QThread::msleep(std::max<qint64>(
                std::min<qint64>(kRetryInterval.count(), deadline.remainingTime()), 1));
            break;
        }
    }
    setWriteProblem(std::nullopt);
    return true;
}

QString SettingsStore::lockHeld() const
{
    return QStringLiteral("another program holds its lock file %1")
        .arg(QFileInfo(filePath_).fileName() + QStringLiteral(".lock"));
}

void SettingsStore::setWriteProblem(const std::optional<QString> &reason)
{
    std::optional<QString> text;
    if (reason)
        text = QStringLiteral("The settings file %1 could not be saved: %2. The wallet keeps the "
                              "settings while it runs and tries again with the next change.")
                   .arg(QDir::toNativeSeparators(filePath_), *reason);
    if (text == writeProblem_)
        return;
    writeProblem_ = std::move(text);
    emit problemChanged();
}

} // namespace orvanta
