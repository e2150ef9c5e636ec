#pragma once
// OpenSSL in a process whose Qt threads use it: the network manager's thread speaks TLS, and
// worker threads run the vault's cryptography.
//
// Left to itself, OpenSSL frees its global state from an atexit handler. Qt does not let every
// thread end before that handler runs: QThread::wait() returns before the ending thread has run
// its thread-exit clean-up, which releases that thread's OpenSSL state, and Qt's own global objects
// (the TLS backend's certificates and contexts) are released by static destructors after main has
// returned. Either can then be inside OpenSSL while the handler tears it down: a use after free, a
// double free or a hang at exit. So each program initialises OpenSSL first, without that handler,
// and never cleans it up: its memory is the operating system's to reclaim when the process ends.

#include <openssl/crypto.h>

#include <stdexcept>

namespace orvanta {

// Call first in main, before any Qt object exists and before anything else uses OpenSSL: only
// the first initialisation decides whether the exit handler is registered.
inline void initOpenSslForProcess()
{
    if (OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
        throw std::runtime_error("OpenSSL could not be initialised");
}

} // namespace orvanta
