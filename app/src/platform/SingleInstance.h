#pragma once
// One running wallet per user profile. Two programs over one vault and one settings file would each
// run a model of their own and overwrite each other's settings and lists, so the first start in a
// profile claims it and a later start hands over to it: it asks the first to bring its window to
// the front, and ends.
//
// A profile is named by its folders (the vault folder, which the XDG data home places: one wallet
// runs per vault, whatever its config home). The claim is a lock file and a local socket named
// after them in the user's runtime folder, and, when given, a lock file held beside the data
// itself, so that programs with different runtime folders exclude each other as well. The first
// program holds the locks for its whole life; a lock left by a program that ended without
// releasing it (a crash, a kill) is recognised as stale from the process table, and a socket file
// left behind is replaced once the lock is taken, since no program that listens on it can still be
// running. The lock beside the data is the file's own lock (flock), which the system releases when
// its holder ends, however it ends: taking it writes nothing, so a start does not wait for the
// data's disk to store a lock file's contents.
//
// The handover is one line each way: "activate" from the later start, "ok" from the first once it
// has passed the request on (activationRequested).

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QLocalSocket;

namespace orvanta {

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first,   // no other program runs in the profile; this one now answers later starts
        running, // another program holds the profile
        failed,  // the lock or the socket could not be made (errorString says why)
    };

    // `profile`: the paths that make up the profile (relative ones are taken from the current
    // folder). `runtimeDir`: where the lock file and the socket live; it must exist. `dataLock`:
    // a lock file in the profile's own data (its folder must exist), held as well; none when
    // empty.
    SingleInstance(const QStringList &profile, const QString &runtimeDir,
                   const QString &dataLock = {}, QObject *parent = nullptr);
    // Stops listening (removing the socket file), then releases the locks.
    ~SingleInstance() override;

    Claim claim();

    // For a later start, after claim() answered `running`: asks the first program to bring its
    // window to the front and waits up to `timeout` for its answer, retrying the connection while
    // the first program is still starting. Blocks the calling thread; false when nothing answered.
    bool activateRunning(std::chrono::milliseconds timeout);

    QString errorString() const { return error_; }
    QString lockPath() const { return base_ + QStringLiteral(".lock"); }
    QString socketPath() const { return base_ + QStringLiteral(".socket"); }

    // "orvanta-wallet-" and 16 hexadecimal digits of a hash of the profile's cleaned absolute
    // paths.
    static QString profileName(const QStringList &profile);

signals:
    // A later start asked for the window.
    void activationRequested();

private:
    Claim takeDataLock();
    void releaseDataLock();
    void answer(QLocalSocket *socket);

    QString base_;
    QString error_;
    QLockFile lock_;
    QString dataLockPath_;
    // The open lock file beside the data while its lock is held, else -1.
    int dataLock_ = -1;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace orvanta
