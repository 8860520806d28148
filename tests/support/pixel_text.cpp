/*
 * Turns pixel values into readable text for test output, taking the bytes of an RGB32 word from
 * the lowest up.
 */
#include "support/pixel_text.h"

#include <cstdio>

namespace tarnwick_test {

std::string rgb32_text(std::uint32_t word) {
    // The text is 17 characters and a terminating null, so 24 bytes hold it.
    char text[24];
    std::snprintf(text, sizeof text, "rgba(%02x,%02x,%02x,%02x)", word & 0xFFu, (word >> 8) & 0xFFu,
                  (word >> 16) & 0xFFu, word >> 24);
    return text;
}

std::string pixel_text(std::uint32_t value, int pixel_bytes) {
    return pixel_bytes == 4 ? rgb32_text(value) : std::to_string(value);
}

std::ostream& operator<<(std::ostream& out, Rgb32_Word pixel) { return out << rgb32_text(pixel.word); }

}  // namespace tarnwick_test
