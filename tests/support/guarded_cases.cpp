/*
 * Turns a seed into one complete drawing case. make_image_case takes its values one after another
 * from a single Random_Case, so adding, dropping or moving a draw changes the case a known seed
 * gives. Each axis is worked out in 64 bits with both ends included, so sums near the 32-bit
 * limits do not overflow; set_rectangle then takes the ends as points and decides whether the case
 * is coverable.
 */
#include "support/guarded_cases.h"

#include <limits>

namespace tarnwick_test {
namespace {

constexpr std::int64_t Int32_Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int32_Max = std::numeric_limits<std::int32_t>::max();

// The device rows or columns an image covers along one axis, lowest first;
// last < first is an empty range.
struct Axis {
    std::int64_t first;
    std::int64_t last;
};

Axis ordinary_axis(Random_Case& random, std::int64_t extent) {
    std::int64_t size;
    if (random.one_in(16)) {
        size = -between(random, 0, 3);  // empty: 0, -1, -2 or -3 pixels
    } else if (random.one_in(8)) {
        size = between(random, 1, 4);
    } else {
        size = between(random, 1, 3 * extent);
    }
    // With an extent of 48 the origin lies in -96..96 and the size reaches 144, so images can fall
    // inside, across or wholly outside the buffer.
    const std::int64_t origin = between(random, -2 * extent, 2 * extent);
    // A size of 0 gives last = first - 1, which width() or height() reads back as 0.
    return {origin, origin + size - 1};
}

Axis extreme_axis(Random_Case& random, std::int64_t extent) {
    // These four values are drawn whichever shape the switch picks, so the choice does not shift
    // later draws.
    const std::int64_t near_min = Int32_Min + between(random, 0, 3);
    const std::int64_t near_max = Int32_Max - between(random, 0, 3);
    const std::int64_t inside = between(random, -2 * extent, 2 * extent);
    const std::int64_t small = between(random, 1, 8);
    switch (random.next() % 6) {
    case 0: return {near_min, near_min + small - 1};
    case 1: return {near_max - small + 1, near_max};
    case 2: return {near_min, near_max};
    case 3: return {inside, near_max};
    case 4: return {near_min, inside};
    default: return {near_max, near_min};  // empty by almost 2^32
    }
}

Raster_Layout raster_layout(Random_Case& random) {
    Raster_Layout layout;
    // Listing tight twice gives it half of the picks.
    layout.spacing = pick(random, {Row_Spacing::tight, Row_Spacing::tight, Row_Spacing::padded, Row_Spacing::paged});
    layout.padding = static_cast<std::size_t>(between(random, 1, 13));
    layout.guard = random.one_in(2) ? Guard_Side::after_last_byte : Guard_Side::before_first_byte;
    layout.negative_row_bytes = random.one_in(2);
    return layout;
}

std::int32_t magic_value(Random_Case& random) {
    // The draw made by between inside either list is used up even when pick takes another entry.
    // In the second list 256 + 245 = 501 and -256 + 245 = -11 both have the low byte 245, so code
    // comparing low bytes alone would match index 245.
    if (!random.one_in(4))
        return pick<std::int32_t>(random, {245, 245, 0, 255, static_cast<std::int32_t>(between(random, 0, 255))});
    // Outside 0..255: matches nothing, not even an index equal to its low byte.
    return pick<std::int32_t>(
        random, {-1, 256, 256 + 245, 511, -256 + 245, std::numeric_limits<std::int32_t>::min(),
                 std::numeric_limits<std::int32_t>::max(), static_cast<std::int32_t>(0x100 | between(random, 0, 255))});
}

}  // namespace

std::int64_t between(Random_Case& random, std::int64_t low, std::int64_t high) noexcept {
    // low must not exceed high, and high - low must fit in a signed 64-bit value. For -64..64 the
    // span is 129, and a remainder of 0..128 moves to -64..64.
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<std::int64_t>(span == 0 ? random.next() : random.next() % span);
}

Image_Case make_image_case(std::uint64_t seed, Case_Limits limits) {
    Random_Case random(seed);
    Image_Case c;
    c.seed = seed;
    c.buffer_width =
        static_cast<std::int32_t>(random.one_in(8) ? between(random, 1, 4) : between(random, 1, limits.width));
    c.buffer_height =
        static_cast<std::int32_t>(random.one_in(8) ? between(random, 1, 4) : between(random, 1, limits.height));
    c.buffer_layout = raster_layout(random);

    // For a buffer 48 pixels wide such a mask is 1 to 56 bits wide, so it may end before the
    // buffer does or reach past it.
    if (random.one_in(4)) {
        c.mask_width = static_cast<std::int32_t>(between(random, 1, c.buffer_width + 8));
        c.mask_height = static_cast<std::int32_t>(between(random, 1, c.buffer_height + 8));
    } else {
        c.mask_width = c.buffer_width;
        c.mask_height = c.buffer_height;
    }
    c.mask_layout = raster_layout(random);
    c.mask_fill = pick(random, {Mask_Fill::random_bits, Mask_Fill::random_bits, Mask_Fill::runs, Mask_Fill::runs,
                                Mask_Fill::all_set, Mask_Fill::all_clear});
    c.through_renderer = random.one_in(2);

    const bool extreme = random.one_in(32);
    Axis x = ordinary_axis(random, c.buffer_width);
    Axis y = ordinary_axis(random, c.buffer_height);
    if (random.one_in(64)) {
        // Rows wider than the highlighted forwarders' 2048-pixel scratch row.
        x.last = x.first + between(random, 2040, 4200) - 1;
        // Leaves one to three rows, even if y was empty, so the wide image stays small in memory.
        y.first = y.last - between(random, 0, 2);
    }
    if (extreme) {
        const int axes = static_cast<int>(between(random, 1, 3));  // x, y or both near the limits
        if (axes & 1) x = extreme_axis(random, c.buffer_width);
        if (axes & 2) y = extreme_axis(random, c.buffer_height);
    }
    // Image row 0 is the top row, so start takes the highest y and end the lowest.
    set_rectangle(c, {static_cast<std::int32_t>(x.first), static_cast<std::int32_t>(y.last)},
                  {static_cast<std::int32_t>(x.last), static_cast<std::int32_t>(y.first)});
    // Extreme cases keep the default depths of 8 and 32 bits.
    if (!extreme) {
        c.index8_buffer_bits = random.one_in(16) ? 32 : 8;
        c.rgb32_buffer_bits = random.one_in(16) ? 8 : 32;
    }

    c.source.spacing = pick(random, {Row_Spacing::tight, Row_Spacing::tight, Row_Spacing::padded, Row_Spacing::paged});
    c.source.padding = static_cast<std::size_t>(between(random, 1, 17));
    c.source.guard = random.one_in(2) ? Guard_Side::after_last_byte : Guard_Side::before_first_byte;
    c.source.negative_step = random.one_in(4);
    c.source.zero_step = random.one_in(16);

    c.pixel_mix = random.one_in(4) ? Pixel_Mix::no_transparent : Pixel_Mix::leaning;
    c.magic = magic_value(random);
    c.pattern_origin = c.start;
    if (random.one_in(4)) {
        // Braces evaluate left to right, so x is drawn before y with every compiler.
        c.pattern_origin = {static_cast<std::int32_t>(between(random, Int32_Min, Int32_Max)),
                            static_cast<std::int32_t>(between(random, -64, 64))};
    }
    c.as_opaque = random.one_in(4);
    return c;
}

void set_rectangle(Image_Case& c, VT_DCI_Point start, VT_DCI_Point end) {
    c.start = start;
    c.end = end;
    const std::int64_t w = c.width();
    const std::int64_t h = c.height();
    // An empty rectangle needs no source pixels. Otherwise the side limits come first: they hold w
    // * h to 2^25, while two sides near 2^32 would overflow 64 bits. 1024 by 1024 just passes;
    // 4096 by 4096 does not.
    c.coverable = w <= 0 || h <= 0 || (w <= 8192 && h <= 4096 && w * h <= (1 << 20));
}

}  // namespace tarnwick_test
