// A certificate authority made at run time for tests, and the certificates it issues. Nothing is
// written to disk; every key lives only as long as the process. Trusted by nothing but the test
// clients that are handed its certificate.
#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

#include <memory>

struct TestIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

struct TestCertificateRequest {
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

    // The authority's own certificate, for the client to trust.
    QSslCertificate certificate() const;
    // A server certificate signed by this authority (P-256 key, SHA-256 signature).
    TestIdentity issue(const TestCertificateRequest &request = {}) const;
    // A server certificate that signs itself and so chains to no authority.
    static TestIdentity selfSigned(const TestCertificateRequest &request = {});

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
};
