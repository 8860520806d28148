#pragma once

#include <cstddef>
#include <cstdint>

// Pixels and packings as the tests compare them: the value of 1 to 4 bytes
// in memory with the first byte lowest, the order of the bytes of a
// VT_RGB32 (colour bytes, then alpha) and of a VT_Packing, whatever the
// byte order of the machine.
namespace tarnwick_test {

inline std::uint32_t load_little_endian(const void* at, std::size_t bytes) noexcept {
    const auto* p = static_cast<const std::uint8_t*>(at);
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < bytes; ++k) value |= std::uint32_t{p[k]} << (8 * k);
    return value;
}

inline void store_little_endian(void* at, std::uint32_t value, std::size_t bytes) noexcept {
    auto* p = static_cast<std::uint8_t*>(at);
    for (std::size_t k = 0; k < bytes; ++k) p[k] = static_cast<std::uint8_t>(value >> (8 * k));
}

}  // namespace tarnwick_test
