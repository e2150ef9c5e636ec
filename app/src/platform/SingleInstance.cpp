#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QByteArray kOk = QByteArrayLiteral("ok\n");

// A request line is never longer than this; a peer that sends more is not one of ours.
constexpr qint64 kMaxLine = 64;

} // namespace

QString SingleInstance::profileName(const QStringList &profile)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &path : profile) {
        hash.addData(QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toUtf8());
        hash.addData(QByteArrayView("\0", 1));
    }
    return QStringLiteral("orvanta-wallet-") + QString::fromLatin1(hash.result().toHex().left(16));
}

SingleInstance::SingleInstance(const QStringList &profile, const QString &runtimeDir,
                               const QString &dataLock, QObject *parent)
    : QObject(parent), base_(QDir(runtimeDir).filePath(profileName(profile))),
      lock_(base_ + QStringLiteral(".lock")), dataLockPath_(dataLock)
{
    // Held for the program's life: only a dead owner makes it stale, never its age.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
    if (lock_.isLocked())
        lock_.unlock();
    releaseDataLock();
}

SingleInstance::Claim SingleInstance::takeDataLock()
{
    if (dataLockPath_.isEmpty())
        return Claim::first;
    const QByteArray path = QFile::encodeName(dataLockPath_);
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error_ = QStringLiteral("cannot create the lock file %1").arg(dataLockPath_);
            return Claim::failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Claim::running;
            error_ = QStringLiteral("cannot lock the lock file %1").arg(dataLockPath_);
            return Claim::failed;
        }
        // A holder removes the file before it lets go of the lock. When that happened after this
        // program opened the file, the lock taken is that of a file without the name, which the
        // next start would not see: then again, with the file the name gives now.
        struct stat held {};
        struct stat named {};
        const bool described = ::fstat(fd, &held) == 0;
        const bool found = described && ::stat(path.constData(), &named) == 0;
        const int error = errno;
        if (found && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            dataLock_ = fd;
            return Claim::first;
        }
        ::close(fd);
        if (!described || (!found && error != ENOENT)) {
            error_ = QStringLiteral("cannot lock the lock file %1").arg(dataLockPath_);
            return Claim::failed;
        }
    }
}

void SingleInstance::releaseDataLock()
{
    if (dataLock_ < 0)
        return;
    // Removed while still locked (see takeDataLock), so that no file is left behind.
    ::unlink(QFile::encodeName(dataLockPath_).constData());
    ::close(dataLock_);
    dataLock_ = -1;
}

SingleInstance::Claim SingleInstance::claim()
{
    // The data's own lock first: a program of another runtime folder holds it as well.
    if (const Claim data = takeDataLock(); data != Claim::first)
        return data;
    if (!lock_.tryLock(0)) {
        releaseDataLock();
        if (lock_.error() == QLockFile::LockFailedError)
            return Claim::running;
        error_ = QStringLiteral("cannot create the lock file %1").arg(lockPath());
        return Claim::failed;
    }
    // Whoever made a socket file that is still there has ended: a running owner holds the lock.
    QLocalServer::removeServer(socketPath());
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        error_ =
            QStringLiteral("cannot listen on %1: %2").arg(socketPath(), server_->errorString());
        server_.reset();
        lock_.unlock();
        releaseDataLock();
        return Claim::failed;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
            answer(socket);
        }
    });
    return Claim::first;
}

void SingleInstance::answer(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLine)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxLine + 1);
    if (line == kActivate) {
        emit activationRequested();
        socket->write(kOk);
    }
    socket->disconnectFromServer();
}

bool SingleInstance::activateRunning(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 0))))
            break;
        // The first program may hold the lock and not listen yet.
        if (deadline.hasExpired()) {
            error_ = QStringLiteral("no answer on %1: %2").arg(socketPath(), socket.errorString());
            return false;
        }
        QThread::msleep(50);
    }
    socket.write(kActivate);
    socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 0)));
    QByteArray reply;
    while (!reply.endsWith('\n') && reply.size() <= kMaxLine) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0))))
            break;
        reply += socket.readAll();
    }
    if (reply != kOk) {
        error_ = QStringLiteral("the running wallet did not answer on %1").arg(socketPath());
        return false;
    }
    return true;
}

} // namespace orvanta
