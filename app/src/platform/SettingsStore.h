// The user's settings: one file in QSettings' INI format in the user's own configuration folder
// (under the XDG config home), read and written on the GUI thread.
//
// Values keep the forms the model gives them: texts, flags, and data (bytes, for the record
// lists, stored as JSON). A read of the wrong kind of value gives none, as a missing key does.
//
// Writing. Each change is written at once, under the file's lock ("<file>.lock", taken as every
// QSettings of the file takes it): the file as it is on disk then, with this store's unsaved
// changes on top, goes into a new private file beside it (written by QSettings, so the format is
// QSettings' own), which then takes the file's place; a reader sees the old file or the new one,
// never half of one. QSettings never writes the file itself, since it waits for the lock without
// limit. A lock that another program holds is waited for a bounded time (kLockWait): after a
// change without blocking the thread (the write is tried again every few milliseconds), in
// sync(), which the model calls before a payment leaves, by blocking it for at most that time. A
// lock that is not a file (a folder, a FIFO, a link) is nobody's lock and is not waited for. A
// write that fails keeps the changes in memory, and problem() says why, for the user; the next
// change or sync() tries again, and a write that succeeds clears the problem. What is unsaved
// when the store goes is written then, waiting for the lock at most kLockWait.
//
// Reading. When the store is made it removes what cut-off writes left beside the file. The file
// is read when the store is made, and again when it changed on disk since the
// store last read or wrote it (another program's write), its unsaved changes staying on top.
//
// The file holds the wallet's address and payment history, so it is private: its folder is kept
// at mode 0700 and the file at 0600, from its first write on. It is read only when it is a
// regular file (no link is followed, nothing waits on a FIFO or a device) of at most kMaxFileSize
// bytes. Anything else found when the store is made is left exactly as it is: the store starts on
// defaults, keeps its changes in memory only (sync() reports that nothing was stored) and
// problem() says why, for the user.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace orvanta {

class SettingsStore final : public QObject {
    Q_OBJECT
public:
    // Far above what the wallet writes (each list holds at most 50 records); a larger file is not
    // read at all.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
    // How long a write waits for a lock that another program holds. A healthy lock is held for
    // the length of one write; one held longer belongs to a program that is stuck or stopped.
    static constexpr std::chrono::milliseconds kLockWait{3'000};

    // The settings in the file at `filePath`, which need not exist yet.
    explicit SettingsStore(const QString &filePath = defaultFilePath());
    // Writes what is unsaved, waiting for the lock at most kLockWait.
    ~SettingsStore() override;

    // "Orvanta Wallet/settings.conf" in the XDG config home (~/.config by default).
    static QString defaultFilePath();
    QString filePath() const;

    // Why the file is not used, or why the last write failed, as the user reads it; none while
    // the file is used and everything is saved.
    std::optional<QString> problem() const;

    std::optional<QString> text(const QString &key) const;
    // A flag stored as a boolean; none when the key is missing or holds no boolean.
    std::optional<bool> flag(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    bool contains(const QString &key) const;

    void setText(const QString &key, const QString &value);
    void setFlag(const QString &key, bool value);
    void setData(const QString &key, const QByteArray &value);
    void remove(const QString &key);

    // Writes what is unsaved, waiting for the lock at most kLockWait. False when it could not be
    // stored (always, when the file is not used); true when nothing was left to write.
    bool sync();

signals:
    // problem() changed.
    void problemChanged();

private:
    // Which version of the file is on disk: a rewrite is a new file, an edit in place changes its
    // size or time.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        bool operator==(const Stamp &other) const;
    };
    enum class Attempt { written, busy, failed };

    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    bool pending() const { return !changed_.isEmpty() || !removed_.isEmpty(); }
    // Reads the file again when another version is on disk now; false when it cannot be read.
    bool refresh(QString *why = nullptr) const;
    static Stamp stampOf(const struct stat &status);
    // One write, without waiting for the lock; `why` says why it failed.
    Attempt writeOnce(QString *why);
    // Writes `content` as the file's next version, in place of the version `previous`.
    bool replaceFile(const QVariantMap &content, const std::optional<Stamp> &previous,
                     QString *why);
    // Writes now, and again while the lock is held, until kLockWait has passed since the first try.
    void save();
    // Why the last write failed (none: it did not), for problem().
    void setWriteProblem(const std::optional<QString> &reason);
    QString lockHeld() const;
    // Creates the file's folder with mode 0700, or narrows an existing one of ours to it.
    void ensurePrivateFolder() const;
    // Where a new version of the file is written before it takes the file's place: this, then
    // six random letters and digits (".settings.conf.tmp-XXXXXX", beside the file).
    QString temporaryPrefix() const;
    // Removes what writes that were cut off (the program killed, the power lost) left beside the
    // file: a new version not yet in its place, the temporary file that filled it (its name and
    // six more characters) and its lock (its name and ".lock"). Nothing else is touched.
    void removeLeftovers() const;

    QString filePath_;
    // Why the file is not used at all; the values then live in changed_ alone.
    std::optional<QString> unusable_;
    std::optional<QString> writeProblem_;
    // The file's values as this store last read or wrote them, and that version's stamp (none:
    // there was no file).
    mutable QVariantMap disk_;
    mutable std::optional<Stamp> stamp_;
    // What is not written yet: values set, and keys removed, since.
    QVariantMap changed_;
    QSet<QString> removed_;
    // The next try of a write that waits for the lock, and when its wait ends.
    QTimer retry_;
    std::optional<QDeadlineTimer> waitEnds_;
};

} // namespace orvanta
