/*
 * Creates keys and X.509 certificates with OpenSSL and hands them to Qt as PEM. A TestAuthority
 * generates a P-256 key and a self-signed CA certificate, kept behind a pimpl so that OpenSSL
 * types stay out of the header. issue() makes a fresh key and a server certificate signed by that
 * CA, while selfSigned() makes one that signs itself. Every OpenSSL failure goes through check()
 * and throws std::runtime_error naming the step.
 */
#include "TestAuthority.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <string>

namespace {

// This lets unique_ptr release OpenSSL objects with their own free functions.
template <typename T, void (*Free)(T *)>
struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char *what) {
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

KeyPtr newKey() {
    // EVP_EC_gen returns null on failure, and check() turns that into an exception.
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void addExtension(X509 *cert, X509 *issuer, int nid, const std::string &value) {
    X509V3_CTX ctx;
    // Setting issuer and subject lets "hash" and "keyid:always" be computed from the right
    // certificates. The subject's public key must already be set, which makeCertificate does
    // first.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    check(X509_add_ext(cert, ext, -1) == 1, "adding an extension");
    // X509_add_ext adds a copy, so the local extension is freed here.
    X509_EXTENSION_free(ext);
}

// A certificate for key, named commonName, signed by issuerKey in the name of issuer (itself when
// issuer is null).
CertPtr makeCertificate(EVP_PKEY *key, const QString &commonName, X509 *issuer, EVP_PKEY *issuerKey,
                        bool authority, const TestCertificateRequest &request) {
    CertPtr cert(X509_new());
    check(cert != nullptr, "certificate allocation");
    check(X509_set_version(cert.get(), X509_VERSION_3) == 1, "version");
    // Sixteen random bytes give each certificate its own serial. Clearing the top bit keeps the
    // DER integer positive.
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial number");
    serial[0] &= 0x7f;
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    check(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())),
          "serial number");
    BN_free(number);
    // The offsets are days from now, converted to seconds. The defaults validFromDays = -1 and
    // validUntilDays = 30 give a start 86400 seconds ago and an end 2592000 seconds from now.
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), long(request.validFromDays) * 86400),
          "validity");
    check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(request.validUntilDays) * 86400),
          "validity");
    check(X509_set_pubkey(cert.get(), key) == 1, "public key");

    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char *>(cn.constData()), -1, -1, 0) == 1,
          "subject name");
    // With no issuer, the certificate names itself as issuer, so it is self-signed when issuerKey
    // is its own key.
    X509 *signer = issuer ? issuer : cert.get();
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer name");

    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // The authority gets CA constraints and certificate-signing usage; server certificates are
    // marked non-CA, for signatures and server authentication only.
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
            addExtension(cert.get(), signer, NID_subject_alt_name, names.join(QLatin1Char(',')).toStdString());
        // The authority key identifier is added only when a separate issuer exists, so a
        // self-signed server certificate has none.
        if (issuer)
            addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last, after every field and extension, because any later change would
    // invalidate the signature.
    check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signing");
    return cert;
}

QByteArray drain(BIO *bio) {
    char *data = nullptr;
    // This points into the memory BIO's buffer, and the QByteArray copies the data before the BIO
    // is freed.
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

QSslCertificate toQt(X509 *cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "writing a certificate");
    return QSslCertificate(drain(bio.get()), QSsl::Pem);
}

QSslKey toQt(EVP_PKEY *key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing a key");
    // Qt reads the key as an EC private key, matching the P-256 keys that newKey() makes. A null
    // key means Qt could not parse it.
    QSslKey qtKey(drain(bio.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    check(!qtKey.isNull(), "reading the key into Qt");
    return qtKey;
}

} // namespace

struct TestAuthority::Keys {
    KeyPtr key;
    CertPtr certificate;
};

// The authority signs its own certificate with its own key. Since validFromDays keeps its default,
// the certificate is valid from one day before creation until 365 days after.
TestAuthority::TestAuthority(const QString &name) : m_keys(std::make_unique<Keys>()) {
    m_keys->key = newKey();
    TestCertificateRequest validity;
    validity.validUntilDays = 365;
    m_keys->certificate = makeCertificate(m_keys->key.get(), name, nullptr, m_keys->key.get(), true, validity);
}

TestAuthority::~TestAuthority() = default;

QSslCertificate TestAuthority::certificate() const { return toQt(m_keys->certificate.get()); }

TestIdentity TestAuthority::issue(const TestCertificateRequest &request) const {
    KeyPtr key = newKey();
    CertPtr cert = makeCertificate(key.get(), QStringLiteral("Fake bridge"), m_keys->certificate.get(),
                                   m_keys->key.get(), false, request);
    // The private key is exported along with the certificate so that the server can present it for
    // TLS. Both OpenSSL objects are freed when this returns.
    return {toQt(cert.get()), toQt(key.get())};
}

TestIdentity TestAuthority::selfSigned(const TestCertificateRequest &request) {
    KeyPtr key = newKey();
    CertPtr cert = makeCertificate(key.get(), QStringLiteral("Fake bridge"), nullptr, key.get(), false, request);
    return {toQt(cert.get()), toQt(key.get())};
}
