#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick {

// Whether bit `bit + i` from the most significant bit of mask[0] is set.
inline bool mask_bit_set(const std::uint8_t* mask, std::uint32_t bit, std::size_t i) noexcept {
    const std::size_t position = bit + i;
    return (mask[position >> 3] & (0x80u >> (position & 7u))) != 0;
}

}  // namespace tarnwick
