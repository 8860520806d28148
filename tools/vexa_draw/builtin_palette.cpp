/*
 * Computes all 256 entries from their index alone, each with 255 in its last component.
 */
#include "vexa_draw/builtin_palette.h"

#include <cstdint>

namespace vexa_draw {

std::array<VT_RGB32, 256> builtin_palette() {
    std::array<VT_RGB32, 256> palette{};
    for (int i = 0; i < 256; ++i) {
        if (i < 216) {
            // Entry 100 gives 100 / 36 = 2, 16 % 6 = 4 and 100 % 6 = 4, so 102, 204, 204.
            palette[i] = {static_cast<std::uint8_t>(51 * (i / 36)), static_cast<std::uint8_t>(51 * (i / 6 % 6)),
                          static_cast<std::uint8_t>(51 * (i % 6)), 255};
        } else {
            // Entry 216 gives 0 and entry 255 gives 39 * 255 / 39 = 255.
            const auto grey = static_cast<std::uint8_t>((i - 216) * 255 / 39);
            palette[i] = {grey, grey, grey, 255};
        }
    }
    return palette;
}

}  // namespace vexa_draw
