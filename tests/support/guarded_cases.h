#pragma once

#include <cstdint>
#include <initializer_list>

#include "support/guard_pages.h"
#include "support/random_cases.h"
#include "vexa/color.h"
#include "vexa/geometry.h"

namespace tarnwick_test {

// A value from low to high, both included.
std::int64_t between(Random_Case& random, std::int64_t low, std::int64_t high) noexcept;
template <class T> T pick(Random_Case& random, std::initializer_list<T> values) noexcept {
    return values.begin()[random.next() % values.size()];
}

// How one image's rows lie in memory.
struct Source_Layout {
    Row_Spacing spacing = Row_Spacing::tight;
    std::size_t padding = 0;
    Guard_Side guard = Guard_Side::after_last_byte;
    bool negative_step = false;  // image rows run backwards through memory
    bool zero_step = false;  // every image row is the same memory
    // A row step of any size, taken when the source holds one row only (no
    // other row is ever read): 0 for none.
    std::int32_t lone_row_step = 0;
};

// How a buffer's or mask's rows lie in memory.
struct Raster_Layout {
    Row_Spacing spacing = Row_Spacing::tight;
    std::size_t padding = 0;
    Guard_Side guard = Guard_Side::after_last_byte;
    bool negative_row_bytes = false;
};

enum class Mask_Fill { random_bits, all_set, all_clear, runs };

// How an image's pixels are chosen: as Random_Case's rows lean, or with no
// transparent pixel at all (no alpha 0, no magic index), which plain RGB32
// forwarding passes on in one call.
enum class Pixel_Mix { leaning, no_transparent };

// One drawing case: a colour buffer, a clip mask raster, an image rectangle
// that may lie partly or wholly outside both, and the settings the pixel
// rules read. Rectangles take origins from -2W to 2W and sizes up to 3W; a
// few lie near the 32-bit limits, a few are rows wider than 2048 pixels,
// some are empty; a quarter of the row steps are negative, padded steps are
// often odd.
struct Image_Case {
    std::uint64_t seed = 0;

    std::int32_t buffer_width = 0;
    std::int32_t buffer_height = 0;
    Raster_Layout buffer_layout;
    // Buffer depths: the writers' own depth, now and then the other one.
    std::int32_t index8_buffer_bits = 8;
    std::int32_t rgb32_buffer_bits = 32;

    std::int32_t mask_width = 0;  // in pixels (bits)
    std::int32_t mask_height = 0;
    Raster_Layout mask_layout;
    Mask_Fill mask_fill = Mask_Fill::random_bits;
    // Half the writers draw through the renderer (select_mask finds the mask
    // at the head of its cache; the start point is the pattern origin), the
    // others straight through raster/'s write_image (with that mask and
    // pattern_origin).
    bool through_renderer = false;

    VT_DCI_Point start{};
    VT_DCI_Point end{};
    Source_Layout source;
    // Near the 32-bit limits the rectangle may be far too big for any
    // source; then only its part inside the colour buffer is given pixels
    // and the forwarders, which do not clip, are not run on it.
    bool coverable = true;

    Pixel_Mix pixel_mix = Pixel_Mix::leaning;
    std::int32_t magic = 245;  // may lie outside 0..255
    VT_DCI_Point pattern_origin{};  // of the highlighted writers drawn straight through raster/
    bool as_opaque = false;

    std::int64_t width() const noexcept { return std::int64_t{end.x} - start.x + 1; }
    std::int64_t height() const noexcept { return std::int64_t{start.y} - end.y + 1; }
};

// The largest colour buffer a case draws into; W and H of the ranges above.
struct Case_Limits {
    std::int32_t width = 48;
    std::int32_t height = 40;
};

Image_Case make_image_case(std::uint64_t seed, Case_Limits limits = {});
// Gives the case a rectangle of its own, deciding whether it is coverable.
void set_rectangle(Image_Case& c, VT_DCI_Point start, VT_DCI_Point end);

}  // namespace tarnwick_test
