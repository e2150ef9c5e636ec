#pragma once
// A byte buffer for secrets: every allocation it makes is overwritten with zeros before it is
// released, including the old storage when the buffer grows.

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvanta {

template <typename T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() noexcept = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T *p, std::size_t n) noexcept
    {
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
