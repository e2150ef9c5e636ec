/*
 * Creates or reopens the demo folder. The certificate authority is loaded, or made and saved; a
 * fresh server certificate is issued and written on each open; and the 32-byte seed is read back,
 * or drawn from the system random source and written once. temporaryIdentity gives the same pieces
 * without writing anything. Failures throw AuthorityFileError.
 */
#include "DemoFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>

namespace devbridge {

namespace {

constexpr std::size_t seedSize = 32;

// Loops because getrandom may return fewer bytes than asked or be interrupted by a signal (EINTR);
// any other error throws.
wallet::SecureBytes randomSeed()
{
    wallet::SecureBytes seed(seedSize);
    std::size_t done = 0;
    while (done < seed.size()) {
        const ssize_t got = getrandom(seed.data() + done, seed.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw AuthorityFileError("the system random source failed");
        }
        done += std::size_t(got);
    }
    return seed;
}

TestIdentity issueServer(const TestAuthority &authority)
{
    TestCertificateRequest request;
    request.commonName = QStringLiteral("Orvanta dev bridge");
    request.validUntilDays = 90;
    return authority.issue(request);
}

// Creates the parent folders with Qt's default permissions, but the folder itself with mkdir and
// mode 0700. An EEXIST, such as when another process made it first, still counts as success.
void makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return;
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        throw AuthorityFileError(
            (parent + QStringLiteral(": cannot create the folder")).toStdString());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        throw AuthorityFileError(
            (folder + QStringLiteral(": cannot create the folder")).toStdString());
}

wallet::SecureBytes readSeed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AuthorityFileError((path + QStringLiteral(": cannot read")).toStdString());
    // Reads one byte more than a seed, so a longer file shows up as the wrong size instead of
    // being cut to 32 bytes.
    QByteArray bytes = file.read(seedSize + 1);
    wallet::SecureBytes seed(bytes.begin(), bytes.end());
    // The QByteArray copy is wiped, so the seed remains only in SecureBytes.
    wallet::wipe(bytes.data(), std::size_t(bytes.size()));
    if (seed.size() != seedSize)
        throw AuthorityFileError((path + QStringLiteral(": not a seed of 32 bytes")).toStdString());
    return seed;
}

} // namespace

DemoIdentity openDemoFolder(const QString &folder)
{
    makeFolder(folder);
    const QDir dir(folder);
    DemoIdentity identity;
    identity.authority = TestAuthority::loadFrom(folder);
    // The authority is made and saved only when none can be loaded; otherwise the existing one,
    // which wallets were told to trust, is kept.
    if (!identity.authority) {
        identity.authority =
            std::make_unique<TestAuthority>(QStringLiteral("Orvanta dev bridge authority"));
        identity.authority->saveTo(folder);
    }
    // A new server certificate, valid for 90 days, is issued at every open, so its key and
    // certificate files are overwritten each time.
    identity.server = issueServer(*identity.authority);
    writePrivateFile(dir.filePath(QString::fromLatin1(serverKeyFile)), identity.server.key.toPem());
    writePrivateFile(dir.filePath(QString::fromLatin1(serverCertificateFile)),
                     identity.server.certificate.toPem(), 0644);

    const QString seedPath = dir.filePath(QString::fromLatin1(seedFile));
    if (QFileInfo::exists(seedPath)) {
        identity.seed = readSeed(seedPath);
    } else {
        identity.seed = randomSeed();
        QByteArray bytes(reinterpret_cast<const char *>(identity.seed.data()),
                         qsizetype(identity.seed.size()));
        writePrivateFile(seedPath, bytes);
        wallet::wipe(bytes.data(), std::size_t(bytes.size()));
    }
    return identity;
}

DemoIdentity temporaryIdentity()
{
    DemoIdentity identity;
    identity.authority =
        std::make_unique<TestAuthority>(QStringLiteral("Orvanta dev bridge authority"));
    identity.server = issueServer(*identity.authority);
    identity.seed = randomSeed();
    return identity;
}

} // namespace devbridge
