#pragma once
// Byte strings, hexadecimal and wiping.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wallet {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Overwrites memory with zeros; the compiler cannot drop the write.
void wipe(void *data, std::size_t size) noexcept;

// An allocator whose storage is wiped before it is released, also when a vector grows.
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
        wipe(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U> &) const noexcept
    {
        return true;
    }
};

using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;
using SecureString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// Lower-case hexadecimal of the bytes.
std::string toHex(ByteView bytes);
void appendHex(std::string &out, ByteView bytes);

// Hexadecimal in either letter case, even length, nothing else (no trimming).
bool isHex(std::string_view text) noexcept;
// The value of one hexadecimal digit of either case, or -1.
int hexDigit(unsigned char c) noexcept;
std::optional<Bytes> fromHex(std::string_view text);
// Decodes into a buffer of exactly text.size() / 2 bytes; false when the text is not hexadecimal.
bool decodeHexInto(std::string_view text, std::uint8_t *out) noexcept;

inline ByteView view(std::string_view s) noexcept
{
    return {reinterpret_cast<const std::uint8_t *>(s.data()), s.size()};
}

} // namespace wallet
