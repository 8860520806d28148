#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace tarnwick_test {

// An RGB32 pixel held as its four bytes r, g, b, a little-endian in a word
// (r lowest), as the tests compare pixels. It compares as the word and
// prints as its bytes in hex, r,g,b,a, so a failure shows which byte is off.
struct Rgb32_Word {
    std::uint32_t word = 0;
    bool operator==(const Rgb32_Word&) const = default;
};
inline Rgb32_Word as_rgb32(std::uint32_t word) noexcept { return {word}; }

// "rgba(ff,01,00,80)" for the word 0x800001FF.
std::string rgb32_text(std::uint32_t word);
// A pixel of `pixel_bytes` bytes as text: an index in decimal, an RGB32
// pixel as rgb32_text.
std::string pixel_text(std::uint32_t value, int pixel_bytes);

std::ostream& operator<<(std::ostream& out, Rgb32_Word pixel);

}  // namespace tarnwick_test
