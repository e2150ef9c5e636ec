/*
 * Makes P-256 keys and X.509 v3 certificates with OpenSSL, hands them to Qt as PEM, and keeps an
 * authority's key and certificate on disk. An authority owns its key and its own self-signed
 * certificate in Keys; issue() and selfSigned() pass a fresh key through makeCertificate and then
 * toQt. OpenSSL failures throw std::runtime_error through check(), and file failures throw
 * AuthorityFileError. saveTo writes the key before the certificate, each through writePrivateFile
 * (temporary file, flush, rename, folder flush). loadFrom accepts only a pair that is complete and
 * whose key matches the certificate.
 */
#include "TestAuthority.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// Lets unique_ptr free each OpenSSL object with its own free function, so nothing is left behind
// when a later check() throws.
template <typename T, void (*Free)(T *)>
struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// Turns an OpenSSL status into an exception: with what = "signing", the message is "test
// certificate: signing failed".
void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

KeyPtr newKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void addExtension(X509 *cert, X509 *issuer, int nid, const std::string &value)
{
    // The issuer and subject certificates go into the context because the "hash" and
    // "keyid:always" values are computed from their keys.
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    check(X509_add_ext(cert, ext, -1) == 1, "adding an extension");
    X509_EXTENSION_free(ext);
}

// A certificate for key, named commonName, signed by issuerKey in the name of issuer (itself when
// issuer is null).
CertPtr makeCertificate(EVP_PKEY *key, const QString &commonName, X509 *issuer, EVP_PKEY *issuerKey,
                        bool authority, const TestCertificateRequest &request)
{
    CertPtr cert(X509_new());
    check(cert != nullptr, "certificate allocation");
    check(X509_set_version(cert.get(), X509_VERSION_3) == 1, "version");
    // A 16-byte random serial. Clearing the top bit of the first byte keeps the big-endian ASN.1
    // INTEGER positive.
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial number");
    serial[0] &= 0x7f;
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    check(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())),
          "serial number");
    BN_free(number);
    // Offsets are in seconds from now. The defaults, -1 and 30 days, give a notBefore 86400 s in
    // the past and a notAfter 2592000 s ahead.
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), long(request.validFromDays) * 86400),
          "validity");
    check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(request.validUntilDays) * 86400),
          "validity");
    check(X509_set_pubkey(cert.get(), key) == 1, "public key");

    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char *>(cn.constData()), -1,
                                     -1, 0) == 1,
          "subject name");
    // With no issuer the certificate names itself as issuer, which makes it self-signed.
    X509 *signer = issuer ? issuer : cert.get();
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer name");

    // The subject key identifier comes first; the authority key identifier below reads the
    // signer's identifier.
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (authority) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        QStringList names;
        for (const QString &dns : request.dnsNames)
            names << QStringLiteral("DNS:") + dns;
        for (const QString &ip : request.ipAddresses)
            names << QStringLiteral("IP:") + ip;
        if (!names.isEmpty())
            addExtension(cert.get(), signer, NID_subject_alt_name,
                         names.join(QLatin1Char(',')).toStdString());
        // Skipped for selfSigned(), whose certificate has no separate issuer.
        if (issuer)
            addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    // Signed with the issuer's key, or with the certificate's own key when it signs itself.
    // Success is a positive signature size.
    check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signing");
    return cert;
}

// Copies the memory BIO's contents; the pointer it hands out stays owned by the BIO.
QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

// Qt gets certificates and keys through an in-memory PEM round trip.
QSslCertificate toQt(X509 *cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "writing a certificate");
    return QSslCertificate(drain(bio.get()), QSsl::Pem);
}

// Read back as an EC key, which holds because it is only called with keys from newKey.
QSslKey toQt(EVP_PKEY *key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(bio &&
              PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing a key");
    QSslKey qtKey(drain(bio.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    check(!qtKey.isNull(), "reading the key into Qt");
    return qtKey;
}

} // namespace

// Defined here, so the header names no OpenSSL type.
struct TestAuthority::Keys {
    KeyPtr key;
    CertPtr certificate;
};

// The authority's own certificate marks it as a CA and signs itself, valid from a day ago for 365
// days.
TestAuthority::TestAuthority(const QString &name) : keys_(std::make_unique<Keys>())
{
    keys_->key = newKey();
    TestCertificateRequest validity;
    validity.validUntilDays = 365;
    keys_->certificate =
        makeCertificate(keys_->key.get(), name, nullptr, keys_->key.get(), true, validity);
}

TestAuthority::TestAuthority(std::unique_ptr<Keys> keys) : keys_(std::move(keys)) {}

TestAuthority::~TestAuthority() = default;

namespace {

// The reason comes from errno, so it must be called right after the failing call.
[[noreturn]] void fileFailure(const QString &path, const char *what)
{
    throw AuthorityFileError(
        QStringLiteral("%1: %2 (%3)")
            .arg(path, QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)))
            .toStdString());
}

// Loops over short writes and retries a write that a signal interrupted.
void writeAll(int fd, const QByteArray &data, const QString &path)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fileFailure(path, "cannot write");
        }
        done += n;
    }
}

// Flushing the folder makes the rename just done survive a crash.
void syncFolder(const QString &folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fileFailure(folder, "cannot open the folder");
    const int synced = ::fsync(fd);
    ::close(fd);
    if (synced != 0)
        fileFailure(folder, "cannot flush the folder");
}

// A key file is never encrypted; one that is fails to read instead of asking on the terminal.
int noPassword(char *, int, int, void *)
{
    return 0;
}

QByteArray readPem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AuthorityFileError((path + QStringLiteral(": cannot read")).toStdString());
    return file.readAll();
}

} // namespace

// Any leftover temporary file is unlinked first, since O_EXCL would refuse it. The mode is set at
// creation, so the data is never in a file with wider permissions than asked for. On failure the
// temporary file is removed and path is left as it was.
void writePrivateFile(const QString &path, const QByteArray &data, unsigned mode)
{
    const QString temporary = path + QStringLiteral(".new");
    const QByteArray name = QFile::encodeName(temporary);
    ::unlink(name.constData()); // a leftover of an interrupted write
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd < 0)
        fileFailure(temporary, "cannot create");
    try {
        writeAll(fd, data, temporary);
        if (::fsync(fd) != 0)
            fileFailure(temporary, "cannot flush");
    } catch (...) {
        ::close(fd);
        ::unlink(name.constData());
        throw;
    }
    ::close(fd);
    // The temporary file lives in the same folder, so rename replaces path whole: a reader sees
    // the old file or the new one, never a partial one.
    if (::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(name.constData());
        fileFailure(path, "cannot replace");
    }
    syncFolder(QFileInfo(path).absolutePath());
}

// Both PEM texts are built before anything is written, so an encoding failure leaves the folder
// untouched. The key file keeps the default mode 0600.
void TestAuthority::saveTo(const QString &folder) const
{
    const QDir dir(folder);
    BioPtr key(BIO_new(BIO_s_mem()));
    check(key && PEM_write_bio_PrivateKey(key.get(), keys_->key.get(), nullptr, nullptr, 0, nullptr,
                                          nullptr) == 1,
          "writing a key");
    BioPtr cert(BIO_new(BIO_s_mem()));
    check(cert && PEM_write_bio_X509(cert.get(), keys_->certificate.get()) == 1,
          "writing a certificate");
    // The key first: a certificate on disk always has its key beside it.
    writePrivateFile(dir.filePath(QString::fromLatin1(keyFile)), drain(key.get()));
    writePrivateFile(dir.filePath(QString::fromLatin1(certificateFile)), drain(cert.get()), 0644);
}

// Neither file present gives null, which means there is no authority yet. Exactly one present
// throws, and so does a pair that does not read or does not match.
std::unique_ptr<TestAuthority> TestAuthority::loadFrom(const QString &folder)
{
    const QDir dir(folder);
    const QString certPath = dir.filePath(QString::fromLatin1(certificateFile));
    const QString keyPath = dir.filePath(QString::fromLatin1(keyFile));
    const bool haveCert = QFileInfo::exists(certPath);
    const bool haveKey = QFileInfo::exists(keyPath);
    if (!haveCert && !haveKey)
        return nullptr;
    if (!haveCert || !haveKey)
        throw AuthorityFileError(
            (folder +
             QStringLiteral(": the authority's certificate and key must both be there, or neither"))
                .toStdString());

    const QByteArray certPem = readPem(certPath);
    const QByteArray keyPem = readPem(keyPath);
    auto keys = std::make_unique<Keys>();
    BioPtr certBio(BIO_new_mem_buf(certPem.constData(), int(certPem.size())));
    keys->certificate.reset(certBio ? PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr)
                                    : nullptr);
    if (!keys->certificate)
        throw AuthorityFileError(
            (certPath + QStringLiteral(": not a PEM certificate")).toStdString());
    BioPtr keyBio(BIO_new_mem_buf(keyPem.constData(), int(keyPem.size())));
    // noPassword makes an encrypted key fail to read here instead of waiting on the terminal.
    keys->key.reset(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, noPassword, nullptr)
                           : nullptr);
    if (!keys->key)
        throw AuthorityFileError(
            (keyPath + QStringLiteral(": not a PEM private key")).toStdString());
    // Refuses a key and certificate that are each valid on their own but do not belong together.
    if (X509_check_private_key(keys->certificate.get(), keys->key.get()) != 1)
        throw AuthorityFileError(
            (keyPath + QStringLiteral(": the key does not belong to the certificate"))
                .toStdString());
    // new is used here because make_unique cannot reach the private constructor.
    return std::unique_ptr<TestAuthority>(new TestAuthority(std::move(keys)));
}

QSslCertificate TestAuthority::certificate() const
{
    return toQt(keys_->certificate.get());
}

TestIdentity TestAuthority::issue(const TestCertificateRequest &request) const
{
    KeyPtr key = newKey();
    CertPtr cert = makeCertificate(key.get(), request.commonName, keys_->certificate.get(),
                                   keys_->key.get(), false, request);
    return {toQt(cert.get()), toQt(key.get())};
}

TestIdentity TestAuthority::selfSigned(const TestCertificateRequest &request)
{
    KeyPtr key = newKey();
    CertPtr cert =
        makeCertificate(key.get(), request.commonName, nullptr, key.get(), false, request);
    return {toQt(cert.get()), toQt(key.get())};
}
