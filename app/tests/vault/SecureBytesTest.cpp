// Secret buffers on their own: their storage is left out of core dumps and locked in memory
// (where the limits allow), as the kernel reports it for the mapping that holds them, and it is
// overwritten with zeros when released.
#include "common/SecureBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

using namespace orvanta;

namespace {

// The VmFlags of the mapping of this process that holds `address` ("rd wr mr ... dd lo").
std::string flagsOfMappingAt(const void *address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-' &&
            line.find(':') > line.find(' ')) {
            inside = begin <= at && at < end;
            continue;
        }
        if (inside && line.starts_with("VmFlags:"))
            return line.substr(8) + " ";
    }
    return {};
}

bool canLockTheHeap()
{
    rlimit limit{};
    return ::geteuid() == 0 ||
           (::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 &&
            (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 2 * kSecureHeapSize));
}

} // namespace

TEST(SecureBytes, SecretsAreKeptOutOfDumpsAndLockedInMemory)
{
    SecureBytes key(32, 0x5a);
    SecureString password = "a device password of some length";
    for (const void *secret :
         {static_cast<const void *>(key.data()), static_cast<const void *>(password.data())}) {
        const std::string flags = flagsOfMappingAt(secret);
        ASSERT_FALSE(flags.empty()) << "no mapping holds the secret";
        EXPECT_NE(flags.find(" dd "), std::string::npos) << "not excluded from dumps:" << flags;
        if (canLockTheHeap()) {
            EXPECT_NE(flags.find(" lo "), std::string::npos) << "not locked:" << flags;
        }
    }
}

TEST(SecureBytes, ReleasedStorageIsWipedAndAFullArenaFallsBackQuietly)
{
    // More than the arena holds at once: the rest comes from the ordinary heap.
    {
        std::vector<SecureBytes> many;
        for (std::size_t i = 0; i < 3; ++i)
            many.emplace_back(kSecureHeapSize / 2, std::uint8_t(i + 1));
        for (std::size_t i = 0; i < many.size(); ++i)
            EXPECT_EQ(many[i].back(), std::uint8_t(i + 1));
    }

    WipingAllocator<std::uint8_t> allocator;
    std::uint8_t *p = allocator.allocate(64);
    std::fill(p, p + 64, 0xee);
    ASSERT_TRUE(CRYPTO_secure_allocated(p));
    allocator.deallocate(p, 64);
    // The arena's pages stay mapped: what was there is zeros now (beyond the arena's own two
    // list pointers at the start of a free block).
    EXPECT_EQ(std::count(p + 16, p + 64, std::uint8_t(0xee)), 0);
}
