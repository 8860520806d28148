#pragma once

// Clipping of the colour-buffer writers: an image drawn partly or wholly
// outside a small guarded buffer (and, masked, outside a mask raster) must
// store exactly the reference pixels inside, leave every guard byte alone,
// and match the same image drawn whole into a larger buffer and mask.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/little_endian.h"
#include "white_box/writer_reference.h"

namespace tarnwick_test {

struct Clip_Case {
    const char* name;
    VT_DCI_Point start;
    VT_DCI_Point end;
    bool zero_step = false;  // every image row is the first
    bool far = false;  // the visible columns lie more than 2^31 pixels into the rows
};

// Image rectangles against a 12 x 9 buffer; most are 7 x 5 pixels.
inline std::vector<Clip_Case> clip_cases() {
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const auto box = [](const char* name, std::int32_t x, std::int32_t y) {
        return Clip_Case{name, {x, y}, {x + 6, y - 4}};
    };
    return {
        box("inside", 2, 6),
        box("partly_left", -3, 6),
        box("partly_right", 9, 6),
        box("partly_above", 2, 10),
        box("partly_below", 2, 2),
        box("over_top_left_corner", -4, 11),
        box("over_bottom_right_corner", 8, 1),
        box("wholly_left", -7, 6),
        box("wholly_right", 12, 6),
        box("wholly_above", 2, 13),
        box("wholly_below", 2, -1),
        box("far_left", min, 6),
        box("far_right", max - 6, 6),
        box("far_above", 2, max),
        box("far_below", 2, min + 4),
        Clip_Case{"every_row", {2, max}, {8, min}, true, false},
        Clip_Case{"every_column", {min, 6}, {max, 2}, false, true},
        Clip_Case{"every_row_and_column", {min, max}, {max, min}, true, true},
    };
}

struct Mask_Shape {
    std::int32_t width;
    std::int32_t height;
};

// The device bit of the clip mask used by the clipping cases.
inline bool clip_mask_bit(std::int64_t x, std::int64_t y) {
    return scramble(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y), 3) % 3 == 0;
}
inline std::uint32_t clip_buffer_pixel(Writer_Rule w, std::int64_t x, std::int64_t y) {
    return writes_rgb32(w) ? test_rgb32(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y), 9)
                           : scramble(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y), 7) & 255u;
}

// The source of a clip case: only the pixels that can reach the small buffer
// are backed by storage when the case is far.
struct Clip_Source {
    std::vector<std::uint8_t> storage;
    const void* pixels = nullptr;
    std::int32_t row_step = 0;
};

inline Clip_Source make_clip_source(Writer_Rule w, const Clip_Case& c, std::int32_t buffer_width, bool forward_rows,
                                    std::int32_t magic) {
    const int bytes = pixel_bytes(w);
    const std::int64_t width = std::int64_t{c.end.x} - c.start.x + 1;
    const std::int64_t first = c.far ? -std::int64_t{c.start.x} : 0;  // first backed pixel of a row
    const std::int64_t backed = c.far ? buffer_width : width;
    const std::int64_t stored_rows = c.zero_step ? 1 : std::int64_t{c.start.y} - c.end.y + 1;
    const std::int64_t stride = backed * bytes + 3;
    Clip_Source s;
    s.storage.resize(static_cast<std::size_t>(stride * stored_rows));
    for (std::int64_t r = 0; r < stored_rows; ++r)
        for (std::int64_t j = 0; j < backed; ++j) {
            const auto ur = static_cast<std::uint64_t>(r), uj = static_cast<std::uint64_t>(j);
            const std::uint32_t h = scramble(ur, uj, 5);
            // Indices include the magic colour; RGB32 alphas include 0, 255 and values between.
            const std::uint32_t v =
                bytes == 4 ? test_rgb32(ur, uj, 11) : (h % 6 == 0 ? static_cast<std::uint32_t>(magic) : h & 255u);
            store_little_endian(s.storage.data() + r * stride + j * bytes, v, static_cast<std::size_t>(bytes));
        }
    s.row_step = c.zero_step ? 0 : static_cast<std::int32_t>(forward_rows ? stride : -stride);
    const std::int64_t row0 = (c.zero_step || forward_rows) ? 0 : stride * (stored_rows - 1);
    s.pixels = reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(s.storage.data()) +
                                             static_cast<std::uintptr_t>(row0 - first * bytes));
    return s;
}

// Draws clip case c with writer w into a 12 x 9 guarded buffer (rows stored
// highest first or not, the source rows walked forwards or backwards with
// it) and, masked, under a mask raster of the given shape, and checks the
// result against the reference and against a whole draw into a 64 x 64
// buffer and mask offset by (32, 32), a whole number of pattern periods.
inline void check_clip_case(Writer_Rule w, const Clip_Case& c, bool highest_first, Mask_Shape mask_shape = {0, 0}) {
    constexpr std::int32_t Width = 12, Height = 9, Big = 64, Offset = 32;
    const int bytes = pixel_bytes(w);
    const bool masked = w.masked;
    const std::int32_t magic = 245;
    SCOPED_TRACE(std::string(writer_name(w)) + " " + c.name + (highest_first ? " highest-first" : " lowest-first"));

    const Clip_Source source = make_clip_source(w, c, Width, highest_first, magic);

    Guarded_Image small(Width, Height, writes_rgb32(w) ? 32 : 8, highest_first);
    small.fill(bytes, [&](std::int32_t x, std::int32_t y) { return clip_buffer_pixel(w, x, y); });
    const std::vector<std::uint32_t> before = small.pixels(bytes);
    Mask_Raster small_mask(mask_shape.width, mask_shape.height, !highest_first);
    small_mask.fill([](std::int32_t x, std::int32_t y) { return clip_mask_bit(x, y); });
    {
        Writer_Rig rig(small.image());
        if (masked) push_mask(rig.use_cache(), small_mask.make_image());
        rig.renderer.magic_color = magic;
        rig.draw(w, c.start, c.end, source.row_step, source.pixels);
    }
    EXPECT_EQ(0u, small.damaged_guard_bytes());
    EXPECT_EQ(1, small.image()->reference_count.load());

    Reference_Draw reference = reference_draw(w, c.start, c.end, source.row_step, source.pixels);
    reference.magic = magic;
    reference.mask_bit = clip_mask_bit;
    const auto in_small_mask = [&](std::int32_t x, std::int32_t y) {
        return !masked || (x < mask_shape.width && y < mask_shape.height);
    };
    const std::vector<std::uint32_t> after = small.pixels(bytes);
    EXPECT_EQ("", first_difference(after, reference_result(reference, small, before, in_small_mask), Width, bytes));

    const auto near = [](VT_DCI_Point p) { return p.x > -1000 && p.x < 1000 && p.y > -1000 && p.y < 1000; };
    if (!near(c.start) || !near(c.end)) return;

    // The same image whole, inside a larger buffer and mask.
    Guarded_Image big(Big, Big, writes_rgb32(w) ? 32 : 8, highest_first);
    big.fill(bytes, [&](std::int32_t x, std::int32_t y) { return clip_buffer_pixel(w, x - Offset, y - Offset); });
    const std::vector<std::uint32_t> big_before = big.pixels(bytes);
    Mask_Raster big_mask(Big, Big, !highest_first);
    big_mask.fill([](std::int32_t x, std::int32_t y) { return clip_mask_bit(x - Offset, y - Offset); });
    const VT_DCI_Point big_start{c.start.x + Offset, c.start.y + Offset};
    const VT_DCI_Point big_end{c.end.x + Offset, c.end.y + Offset};
    {
        Writer_Rig rig(big.image());
        if (masked) push_mask(rig.use_cache(), big_mask.make_image());
        rig.renderer.magic_color = magic;
        rig.draw(w, big_start, big_end, source.row_step, source.pixels);
    }
    EXPECT_EQ(0u, big.damaged_guard_bytes());
    Reference_Draw big_reference = reference;
    big_reference.start = big_start;
    big_reference.end = big_end;
    big_reference.origin = big_start;
    big_reference.mask_bit = [](std::int64_t x, std::int64_t y) { return clip_mask_bit(x - Offset, y - Offset); };
    EXPECT_EQ("", first_difference(big.pixels(bytes), reference_result(big_reference, big, big_before), Big, bytes));
    for (std::int32_t y = 0; y < Height; ++y)
        for (std::int32_t x = 0; x < Width; ++x) {
            const std::uint32_t expected = in_small_mask(x, y) ? big.get(x + Offset, y + Offset, bytes)
                                                               : before[static_cast<std::size_t>(y * Width + x)];
            ASSERT_EQ(expected, small.get(x, y, bytes)) << "pixel (" << x << ", " << y << ") against the whole draw";
        }
}

}  // namespace tarnwick_test
