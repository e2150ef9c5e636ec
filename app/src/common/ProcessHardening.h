#pragma once
// The process that holds the wallet's key keeps it to itself, as key agents do: it is not
// dumpable (no core file, and another process of the same user without CAP_SYS_PTRACE can
// neither attach to it nor read its memory through /proc), and its core-file limit is zero should
// dumpability come back (an exec of a set-id program resets it). Secret buffers are kept out of
// dumps and locked in memory on their own (SecureBytes.h).

#include <sys/prctl.h>
#include <sys/resource.h>

namespace orvanta {

// Call first in main. Failures are ignored: the program runs as well without.
inline void hardenProcess() noexcept
{
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace orvanta
