#include <gtest/gtest.h>

#include "white_box/writer_reference.h"

namespace tarnwick_test {

using tarnwick::Mask_Cache_Data;
namespace {

std::uint8_t palette_of(std::uint32_t v) { return test_palette_entry(static_cast<int>(v)); }

// Eight pixels from (x0, 2) under a 24 x 3 mask in which the bit of the
// first pixel, and only it, differs from the rest of the row. The pattern
// origin (0, 12) puts the pattern at column phases 12 and 19, clear of the
// eight pixels, so only the mask decides.
struct Bit_Case {
    std::int32_t x0;
    std::size_t byte;  // byte of the mask row holding pixel 0's bit
    std::uint8_t value;  // the bit's value in that byte
};
const Bit_Case Bit_Cases[] = {{0, 0, 0x80}, {9, 1, 0x40}, {13, 1, 0x04}};

TEST(MaskedWriter, FirstPixelReadsItsBitInsideAByte) {
    for (const Bit_Case& c : Bit_Cases)
        for (bool only_this_set : {true, false})
            for (Writer_Rule w : writer_rules(true)) {
                SCOPED_TRACE(std::string(writer_name(w)) + " x0 " + std::to_string(c.x0) +
                             (only_this_set ? " bit alone set" : " bit alone clear"));
                const int bytes = pixel_bytes(w);
                Mask_Raster raster(24, 3);
                for (std::int32_t y = 0; y < 3; ++y) {
                    std::memset(raster.row(y), only_this_set ? 0x00 : 0xFF, 3);
                    raster.row(y)[c.byte] = static_cast<std::uint8_t>(only_this_set ? c.value : 0xFF & ~c.value);
                }
                Guarded_Image buffer(24, 3, bytes * 8);
                const std::uint32_t old = bytes == 4 ? pack(1, 2, 3, 4) : 1;
                buffer.fill(bytes, [&](std::int32_t, std::int32_t) { return old; });
                std::vector<std::uint32_t> source(8);
                for (std::uint32_t i = 0; i < 8; ++i)
                    source[i] = bytes == 4 ? pack(static_cast<std::uint8_t>(i), 50, 60, 128) : 30 + i;
                const std::vector<std::uint8_t> packed =
                    source_bytes(8, bytes, [&](std::size_t i) { return source[i]; });

                Writer_Rig rig(buffer.image());
                push_mask(rig.use_cache(), raster.make_image());
                rig.draw(w, {c.x0, 2}, {c.x0 + 7, 2}, 0, packed.data(), {0, 12});

                for (std::int32_t i = 0; i < 8; ++i) {
                    const bool set = (i == 0) == only_this_set;
                    std::uint32_t expected;
                    if (w == Writer_Rule{Pixel_Kind::index8, true, true})
                        expected = set ? palette_of(source[i]) : source[i];
                    else
                        expected = set ? old : source[i];
                    EXPECT_EQ(expected, buffer.get(c.x0 + i, 2, bytes)) << "pixel " << i;
                }
            }
}

// Image row k is tested against mask row start.y - k, found by stepping
// row_bytes from the first row: every other entry of the raster's rows table
// is pointed at a decoy row of set bits, which must never be read.
TEST(MaskedWriter, LaterRowsAreReachedByStepping) {
    const auto bit = [](std::int64_t x, std::int64_t y) { return (x + 2 * y) % 3 == 0; };
    std::vector<std::uint8_t> decoy(8, 0xFF);
    for (bool highest_first : {true, false})
        for (Writer_Rule w : writer_rules(true)) {
            SCOPED_TRACE(std::string(writer_name(w)) + (highest_first ? " positive row_bytes" : " negative row_bytes"));
            const int bytes = pixel_bytes(w);
            Mask_Raster raster(16, 6, highest_first);
            raster.fill([&](std::int32_t x, std::int32_t y) { return bit(x, y); });
            VT_Image* mask_image = raster.make_image();
            Guarded_Image buffer(16, 6, bytes * 8);
            buffer.fill(bytes, [&](std::int32_t x, std::int32_t y) { return bytes == 4 ? test_rgb32(x, y, 4) : 3u; });
            std::vector<std::uint8_t> source(10 * 4 * 4);
            for (std::size_t i = 0; i < source.size(); ++i)
                source[i] = static_cast<std::uint8_t>(scramble(i) | (bytes == 4 ? 0x80 : 0));
            for (std::int32_t y = 0; y < 6; ++y)
                if (y != 4) mask_image->rows[y] = decoy.data();

            Writer_Rig rig(buffer.image());
            push_mask(rig.use_cache(), mask_image);
            Reference_Draw draw = reference_draw(w, {1, 4}, {10, 1}, 10 * bytes, source.data());
            draw.origin = {0, 12};
            draw.mask_bit = bit;
            check_draw(rig, buffer, draw);
        }
}

// Masked RGB32 copies a partly transparent pixel whole where plain drawing
// would blend, and leaves alpha 0 alone.
TEST(MaskedWriter, MaskedRgb32CopiesNeverBlends) {
    for (Writer_Rule w : {Writer_Rule{Pixel_Kind::rgb32, true, false}, Writer_Rule{Pixel_Kind::rgb32, true, true}}) {
        SCOPED_TRACE(writer_name(w));
        Mask_Raster raster(8, 1);  // all bits clear
        Guarded_Image buffer(8, 1, 32);
        buffer.fill(4, [](std::int32_t, std::int32_t) { return pack(255, 0, 0, 255); });
        // Columns 2 and 3 of row 0 are off the pattern.
        const std::uint32_t pixels[2] = {pack(0, 0, 255, 128), pack(9, 9, 9, 0)};
        const std::vector<std::uint8_t> source = source_bytes(2, 4, [&](std::size_t p) { return pixels[p]; });
        Writer_Rig rig(buffer.image());
        push_mask(rig.use_cache(), raster.make_image());
        rig.draw(w, {2, 0}, {3, 0}, 0, source.data());
        EXPECT_EQ(pack(0, 0, 255, 128), buffer.get(2, 0, 4));
        EXPECT_EQ(pack(255, 0, 0, 255), buffer.get(3, 0, 4));
    }
}

// The phases move on over masked pixels: on row 0, with the bits of columns
// 0 to 3 set, column 31 is still a pattern pixel.
TEST(MaskedWriter, PhasesAdvanceOverMaskedPixels) {
    for (Writer_Rule w : {Writer_Rule{Pixel_Kind::index8, true, true}, Writer_Rule{Pixel_Kind::rgb32, true, true}}) {
        SCOPED_TRACE(writer_name(w));
        const int bytes = pixel_bytes(w);
        Mask_Raster raster(32, 1);
        raster.row(0)[0] = 0xF0;
        Guarded_Image buffer(32, 1, bytes * 8);
        const std::uint32_t old = bytes == 4 ? pack(1, 2, 3, 4) : 1;
        buffer.fill(bytes, [&](std::int32_t, std::int32_t) { return old; });
        const std::uint32_t value = bytes == 4 ? pack(48, 32, 16, 128) : 20;
        const std::vector<std::uint8_t> row = source_bytes(32, bytes, [&](std::size_t) { return value; });
        Writer_Rig rig(buffer.image());
        push_mask(rig.use_cache(), raster.make_image());
        rig.draw(w, {0, 0}, {31, 0}, 0, row.data());
        const std::uint32_t inverted = bytes == 4 ? pack(207, 223, 239, 128) : palette_of(20);
        // Index8 draws a pixel under a set bit through the palette; RGB32 leaves it.
        const std::uint32_t under_set_bit = bytes == 4 ? old : inverted;
        for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(under_set_bit, buffer.get(x, 0, bytes)) << x;
        for (std::int32_t x = 4; x < 31; ++x) EXPECT_EQ(value, buffer.get(x, 0, bytes)) << x;
        EXPECT_EQ(inverted, buffer.get(31, 0, bytes));
    }
}

// Masks whose bits are all set or all clear, against the reference; all set
// leaves the buffer as it was except in the masked highlighted Index8
// writer, which draws every pixel but the magic ones through the palette.
TEST(MaskedWriter, AllSetAndAllClearMasks) {
    for (bool all_set : {true, false})
        for (Writer_Rule w : writer_rules(true)) {
            SCOPED_TRACE(std::string(writer_name(w)) + (all_set ? " all set" : " all clear"));
            const int bytes = pixel_bytes(w);
            Mask_Raster raster(40, 6);
            raster.fill([&](std::int32_t, std::int32_t) { return all_set; });
            Guarded_Image buffer(40, 6, bytes * 8);
            buffer.fill(bytes, [&](std::int32_t x, std::int32_t y) {
                return bytes == 4 ? test_rgb32(x, y, 5) : (x * 7 + y) & 255u;
            });
            const std::vector<std::uint32_t> before = buffer.pixels(bytes);
            const std::vector<std::uint8_t> source = source_bytes(40 * 6, bytes, [&](std::size_t p) {
                return bytes == 4 ? test_rgb32(p, 0, 6) : (p % 5 == 0 ? 245u : scramble(p) & 255u);
            });
            Writer_Rig rig(buffer.image());
            push_mask(rig.use_cache(), raster.make_image());
            Reference_Draw draw = reference_draw(w, {0, 5}, {39, 0}, 40 * bytes, source.data());
            draw.mask_bit = [&](std::int64_t, std::int64_t) { return all_set; };
            check_draw(rig, buffer, draw);
            const std::vector<std::uint32_t> after = buffer.pixels(bytes);
            if (all_set && w != Writer_Rule{Pixel_Kind::index8, true, true}) {
                EXPECT_EQ(before, after);
            }
        }
}

// Through the renderer, an image with contours that get no mask is not
// drawn, and never drawn unclipped: without the cache "Use Mask" asked for,
// without storage for the mask or for its raster. Nor does a mask of no
// pixels, or an empty rectangle under a mask, draw anything.
TEST(MaskedWriter, NothingToDrawDrawsNothing) {
    enum class Mask { cache_missing, no_mask_storage, no_raster_storage, no_pixels, clear_bits };
    struct Case {
        const char* name;
        Mask mask;
        VT_DCI_Point start;
        VT_DCI_Point end;
    };
    for (const Case& c : {Case{"no cache", Mask::cache_missing, {0, 3}, {7, 0}},
                          Case{"no storage for the mask", Mask::no_mask_storage, {0, 3}, {7, 0}},
                          Case{"no storage for its raster", Mask::no_raster_storage, {0, 3}, {7, 0}},
                          Case{"a raster of no pixels", Mask::no_pixels, {0, 3}, {7, 0}},
                          Case{"end.x below start.x", Mask::clear_bits, {5, 3}, {4, 0}},
                          Case{"start.y below end.y", Mask::clear_bits, {0, 1}, {7, 2}}})
        for (const Writer_Rule w : writer_rules(true)) {
            SCOPED_TRACE(writer_name(w) + ": " + c.name);
            const int bytes = pixel_bytes(w);
            Guarded_Image buffer(16, 4, bytes * 8);
            buffer.fill(bytes,
                        [](std::int32_t x, std::int32_t y) { return static_cast<std::uint32_t>(x + 16 * y + 1); });
            const std::vector<std::uint32_t> before = buffer.pixels(bytes);
            std::vector<std::uint32_t> pixels(64, bytes == 4 ? pack(9, 9, 9, 255) : 0x09090909u);
            Writer_Rig rig(buffer.image());
            // Contours that clip nothing away: a mask, had it been made, would
            // let every pixel through.
            auto* contours = new VT_Contour_Data;
            contours->contours = {{{-1, -1}, {17, -1}, {17, 5}, {-1, 5}}};
            rig.rendition.clip_contours = VT_Contour_Set(contours);
            const bool empty_window = c.mask == Mask::no_pixels;
            rig.renderer.window_width = empty_window ? 0 : 16;
            rig.renderer.window_height = empty_window ? 0 : 4;
            if (c.mask == Mask::cache_missing) {
                rig.renderer.mask_cache_missing = true;
            } else {
                rig.use_cache();
            }
            // The mask object is the first allocation of a draw, its raster
            // the next.
            if (c.mask == Mask::no_mask_storage) VX_Fail_Allocations(0, -1);
            if (c.mask == Mask::no_raster_storage) VX_Fail_Allocations(1, -1);
            rig.draw_through_renderer(w.kind, w.highlighted, c.start, c.end, 8 * bytes, pixels.data());
            VX_Fail_Allocations(0, 0);
            EXPECT_EQ(before, buffer.pixels(bytes));
            EXPECT_EQ(0u, buffer.damaged_guard_bytes());
            if (c.mask == Mask::no_raster_storage) {
                ASSERT_NE(rig.renderer.mask_cache->head, nullptr);
                EXPECT_FALSE(rig.renderer.mask_cache->head->image) << "the case it is meant to be";
            }
        }
}

// The same image with those contours and a mask that could be made is
// drawn: the cases above draw nothing for the reasons they name.
TEST(MaskedWriter, ContoursThatClipNothingLetEveryPixelThrough) {
    for (const Writer_Rule w : writer_rules(true)) {
        SCOPED_TRACE(writer_name(w));
        const int bytes = pixel_bytes(w);
        Guarded_Image buffer(16, 4, bytes * 8);
        const std::uint32_t value = bytes == 4 ? pack(9, 9, 9, 255) : 9u;
        const std::vector<std::uint8_t> pixels = source_bytes(64, bytes, [&](std::size_t) { return value; });
        Writer_Rig rig(buffer.image());
        auto* contours = new VT_Contour_Data;
        contours->contours = {{{-1, -1}, {17, -1}, {17, 5}, {-1, 5}}};
        rig.rendition.clip_contours = VT_Contour_Set(contours);
        rig.renderer.window_width = 16;
        rig.renderer.window_height = 4;
        rig.use_cache();
        rig.draw_through_renderer(w.kind, w.highlighted, {0, 3}, {7, 0}, 8 * bytes, pixels.data());
        EXPECT_EQ(value, buffer.get(7, 0, bytes));
        EXPECT_EQ(1, rig.renderer.mask_cache->mask_count);
    }
}

}  // namespace
}  // namespace tarnwick_test
