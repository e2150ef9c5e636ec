#pragma once
// A byte buffer for secrets: every allocation it makes is overwritten with zeros before it is
// released, including the old storage when the buffer grows.
//
// The storage comes from OpenSSL's secure heap, set up on first use: one arena of its own pages,
// excluded from core dumps (MADV_DONTDUMP), locked in memory (mlock) where the process's limits
// allow it, and fenced by guard pages. When the arena cannot be made or is full, the storage comes
// from the ordinary heap, still wiped.

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace orvanta {

// The secure heap's size (a power of two); far above the secrets alive at any one time.
inline constexpr std::size_t kSecureHeapSize = 1024 * 1024;

// Sets up the secure heap once; whether it is there.
inline bool secureHeapReady() noexcept
{
    static const bool ready =
        CRYPTO_secure_malloc_initialized() || CRYPTO_secure_malloc_init(kSecureHeapSize, 16) != 0;
    return ready;
}

template <typename T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() noexcept = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        // No file and line: a full arena is no error for OpenSSL's error queue.
        if (secureHeapReady())
            if (void *p = CRYPTO_secure_malloc(n * sizeof(T), nullptr, 0))
                return static_cast<T *>(p);
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        if (CRYPTO_secure_allocated(p)) {
            CRYPTO_secure_clear_free(p, n * sizeof(T), nullptr, 0);
            return;
        }
        OPENSSL_cleanse(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }

    template <typename U>
    bool operator==(const WipingAllocator<U> &) const noexcept
    {
        return true;
    }
};

using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;
// Texts of a key (64 hexadecimal characters, a 52-character WIF) always live in the heap storage
// that the allocator wipes; only texts under 16 characters would sit in the object itself.
using SecureString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// Overwrites memory with zeros in a way the compiler cannot drop.
inline void wipe(void *p, std::size_t n) noexcept
{
    OPENSSL_cleanse(p, n);
}

inline void wipe(std::string &s) noexcept
{
    if (!s.empty())
        OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

} // namespace orvanta
