// What the local bridge keeps between runs in its demo folder: its certificate authority (the
// certificate a wallet is told to trust, and the authority's key), a server certificate for
// 127.0.0.1 and localhost issued anew at each start, and the seed of the bridge's own keys, so that
// its signers and addresses stay the same from one run to the next. The keys and the seed are
// written with mode 0600, the certificates with 0644; a folder it creates gets mode 0700. The
// chains themselves are not kept.
#pragma once

#include "TestAuthority.h"

#include "lib/bytes.h"

#include <QString>

#include <memory>

namespace devbridge {

struct DemoIdentity {
    std::unique_ptr<TestAuthority> authority;
    TestIdentity server;
    wallet::SecureBytes seed; // 32 bytes
};

inline constexpr const char *serverCertificateFile = "server-cert.pem";
inline constexpr const char *serverKeyFile = "server-key.pem";
inline constexpr const char *seedFile = "bridge-seed";

// Opens the demo folder, creating it and whatever is missing in it. Throws AuthorityFileError.
DemoIdentity openDemoFolder(const QString &folder);
// A fresh authority, server certificate and seed that live only in memory.
DemoIdentity temporaryIdentity();

} // namespace devbridge
