// A certificate authority made at run time for tests and for the local demo bridge, and the
// certificates it issues. Tests keep it in memory only; the demo bridge keeps it in its own folder
// (saveTo, loadFrom) so that the wallet can be told once to trust it. Trusted by nothing but the
// clients that are handed its certificate; nothing is ever added to a system trust store.
#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

struct TestIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

struct TestCertificateRequest {
    QString commonName = QStringLiteral("Fake bridge");
    QStringList dnsNames{QStringLiteral("localhost")};
    QStringList ipAddresses{QStringLiteral("127.0.0.1")};
    // Validity in days relative to now; both negative gives a certificate that has expired.
    int validFromDays = -1;
    int validUntilDays = 30;
};

class TestAuthority {
public:
    explicit TestAuthority(const QString &name = QStringLiteral("Orvanta test authority"));
    ~TestAuthority();
    TestAuthority(const TestAuthority &) = delete;
    TestAuthority &operator=(const TestAuthority &) = delete;

    // The files an authority is kept in: its certificate (PEM, mode 0644, for clients to trust)
    // and its private key (PEM, mode 0600).
    static constexpr const char *certificateFile = "ca-cert.pem";
    static constexpr const char *keyFile = "ca-key.pem";

    // Writes both files into folder (which must exist), each replaced whole or not at all.
    // Throws AuthorityFileError.
    void saveTo(const QString &folder) const;
    // The authority kept in folder, or null when neither file is there. Throws
    // AuthorityFileError when only one is there, when they do not read, or when the key is not
    // the certificate's.
    static std::unique_ptr<TestAuthority> loadFrom(const QString &folder);

    // The authority's own certificate, for the client to trust.
    QSslCertificate certificate() const;
    // A server certificate signed by this authority (P-256 key, SHA-256 signature).
    TestIdentity issue(const TestCertificateRequest &request = {}) const;
    // A server certificate that signs itself and so chains to no authority.
    static TestIdentity selfSigned(const TestCertificateRequest &request = {});

private:
    struct Keys;
    explicit TestAuthority(std::unique_ptr<Keys> keys);
    std::unique_ptr<Keys> keys_;
};

class AuthorityFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes data to path through a temporary file in the same folder, created with the given mode
// (0600 unless told otherwise), flushed to disk and renamed over path. Throws AuthorityFileError.
void writePrivateFile(const QString &path, const QByteArray &data, unsigned mode = 0600);
