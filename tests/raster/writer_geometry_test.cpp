/*
 * Draws small images through the writers and checks which buffer pixels change: single pixels,
 * repeated and reversed rows, empty rectangles, and a writer with no colour buffer. Rectangles run
 * from start, the top left corner with the largest y, to end, the bottom right corner, both
 * inclusive. Each test fills a guarded buffer, attaches a rig to it, draws, then compares with
 * values written by hand or with the reference model.
 */
#include <gtest/gtest.h>

#include "white_box/writer_reference.h"

namespace tarnwick_test {

using tarnwick::Mask_Cache_Data;
namespace {

// Sets the top byte, the alpha, to 255, so that the plain RGB32 writer copies the pixel instead of
// blending it: 0x010203 becomes 0xFF010203.
std::uint32_t opaque(std::uint32_t v) { return v | 0xFF000000u; }

TEST(WriterGeometry, OnePixelImageWritesOnePixel) {
    for (Writer_Rule w : writer_rules(false)) {
        SCOPED_TRACE(writer_name(w));
        const int bytes = pixel_bytes(w);
        // (3, 2) is not a pattern pixel, so every writer stores the value itself.
        const std::uint32_t value = writes_rgb32(w) ? pack(11, 22, 33, 255) : 17;
        // Differs from the new value in each byte, so a store that misses part of a pixel shows,
        // and so does a store beside it.
        const std::uint32_t old = writes_rgb32(w) ? pack(1, 1, 1, 1) : 1;
        Guarded_Image buffer(6, 5, bytes * 8);
        buffer.fill(bytes, [&](std::int32_t, std::int32_t) { return old; });
        const std::vector<std::uint8_t> pixel = source_bytes(1, bytes, [&](std::size_t) { return value; });
        Writer_Rig rig(buffer.image());
        rig.draw(w, {3, 2}, {3, 2}, 0, pixel.data());
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t x = 0; x < 6; ++x)
                EXPECT_EQ(x == 3 && y == 2 ? value : old, buffer.get(x, y, bytes)) << x << ", " << y;
        EXPECT_EQ(0u, buffer.damaged_guard_bytes());
    }
}

// A pixel of index 245 is skipped by the Index8 writers, highlighted or not, so the whole buffer
// of 6 by 5 pixels must keep its fill of 1.
TEST(WriterGeometry, OnePixelOfTheMagicColourWritesNothing) {
    for (Writer_Rule w :
         {Writer_Rule{Pixel_Kind::index8, false, false}, Writer_Rule{Pixel_Kind::index8, false, true}}) {
        Guarded_Image buffer(6, 5, 8);
        buffer.fill(1, [](std::int32_t, std::int32_t) { return 1u; });
        const std::uint8_t value = 245;
        Writer_Rig rig(buffer.image());
        rig.draw(w, {3, 2}, {3, 2}, 0, &value);
        EXPECT_EQ(std::vector<std::uint32_t>(30, 1u), buffer.pixels(1)) << writer_name(w);
    }
}

// Row step 0 draws the first image row into every row; plain Index8 shown by
// hand, every writer against the reference.
TEST(WriterGeometry, RowStepZeroRepeatsTheFirstRow) {
    {
        Guarded_Image buffer(4, 3, 8);
        const std::uint8_t row[4] = {5, 6, 7, 8};
        Writer_Rig rig(buffer.image());
        rig.draw(Writer_Rule{Pixel_Kind::index8, false, false}, {0, 2}, {3, 0}, 0, row);
        EXPECT_EQ((std::vector<std::uint32_t>{5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8}), buffer.pixels(1));
    }
    for (Writer_Rule w : writer_rules(false)) {
        SCOPED_TRACE(writer_name(w));
        const int bytes = pixel_bytes(w);
        Guarded_Image buffer(40, 6, bytes * 8);
        buffer.fill(bytes, [&](std::int32_t x, std::int32_t y) { return bytes == 4 ? test_rgb32(x, y, 1) : 3u; });
        // The index row wraps at 256 and meets the magic colour on the way: pixel 15 is 15 * 3 +
        // 200 = 245, and pixel 19 is 257, stored as 1.
        const std::vector<std::uint8_t> packed = source_bytes(40, bytes, [&](std::size_t i) {
            return bytes == 4 ? test_rgb32(i, 0, 2) : static_cast<std::uint32_t>(i * 3 + 200) & 255u;
        });
        Writer_Rig rig(buffer.image());
        check_draw(rig, buffer, reference_draw(w, {0, 5}, {39, 0}, 0, packed.data()));
    }
}

// A negative row step reads the image rows backwards through memory: the
// first row is the last in memory.
TEST(WriterGeometry, NegativeRowStepReadsRowsBackwards) {
    {
        Guarded_Image buffer(3, 3, 8);
        // In memory: image row 2, image row 1, image row 0.
        const std::uint8_t memory[3][4] = {{31, 32, 33, 0}, {21, 22, 23, 0}, {11, 12, 13, 0}};
        Writer_Rig rig(buffer.image());
        // The pointer names image row 0, the last in memory, and each further row lies 4 bytes
        // lower: three pixels and one byte of padding that must not be drawn.
        rig.draw(Writer_Rule{Pixel_Kind::index8, false, false}, {0, 2}, {2, 0}, -4, memory[2]);
        // Device row 2 holds image row 0, device row 0 image row 2.
        EXPECT_EQ((std::vector<std::uint32_t>{31, 32, 33, 21, 22, 23, 11, 12, 13}), buffer.pixels(1));
    }
    {
        Guarded_Image buffer(2, 2, 32);
        // In memory: image row 1, then image row 0, three pixels apart.
        const std::uint32_t memory[6] = {opaque(0x010203), opaque(0x040506), 0, opaque(0x0A0B0C), opaque(0x0D0E0F), 0};
        // The row step counts bytes, so three pixels of 4 bytes give -12, and image row 0 starts
        // 12 bytes into the source.
        const std::vector<std::uint8_t> bytes = source_bytes(6, 4, [&](std::size_t p) { return memory[p]; });
        Writer_Rig rig(buffer.image());
        rig.draw(Writer_Rule{Pixel_Kind::rgb32, false, false}, {0, 1}, {1, 0}, -12, bytes.data() + 12);
        EXPECT_EQ((std::vector<std::uint32_t>{opaque(0x010203), opaque(0x040506), opaque(0x0A0B0C), opaque(0x0D0E0F)}),
                  buffer.pixels(4));
    }
}

TEST(WriterGeometry, EmptyRectangleWritesNothing) {
    struct Case {
        const char* name;
        VT_DCI_Point start;
        VT_DCI_Point end;
    };
    const std::uint32_t source[64] = {};
    for (const Case& c : {Case{"end.x below start.x", {5, 4}, {4, 0}}, Case{"start.y below end.y", {0, 3}, {7, 4}},
                          Case{"both", {5, 0}, {0, 4}}})
        for (Writer_Rule w : writer_rules(false)) {
            SCOPED_TRACE(std::string(writer_name(w)) + ": " + c.name);
            const int bytes = pixel_bytes(w);
            Guarded_Image buffer(8, 5, bytes * 8);
            // The fill runs from 1 to 40 and holds no 0, so an index 0 stored from the source
            // would show.
            buffer.fill(bytes,
                        [](std::int32_t x, std::int32_t y) { return static_cast<std::uint32_t>(x + 8 * y + 1); });
            const std::vector<std::uint32_t> before = buffer.pixels(bytes);
            Writer_Rig rig(buffer.image());
            rig.draw(w, c.start, c.end, 8 * bytes, source);
            EXPECT_EQ(before, buffer.pixels(bytes));
            EXPECT_EQ(0u, buffer.damaged_guard_bytes());
        }
}

// Without a colour buffer a writer returns before it looks at the mask: a
// renderer with an empty cache and a rendition with contours builds no mask.
TEST(WriterGeometry, WithoutColourBufferNothingIsDrawnAndNoMaskIsBuilt) {
    const std::uint32_t source[16] = {};
    for (Writer_Rule w : writer_rules(false)) {
        SCOPED_TRACE(writer_name(w));
        // Built without an image, so the writers find no colour buffer, while the window size and
        // contours set below would otherwise call for a mask.
        Writer_Rig rig;
        Mask_Cache_Data& cache = rig.use_cache();
        rig.renderer.window_width = 8;
        rig.renderer.window_height = 8;
        auto* contours = new VT_Contour_Data;
        contours->contours = {{{0, 0}, {8, 0}, {8, 8}, {0, 8}}};
        rig.rendition.clip_contours = VT_Contour_Set(contours);
        // The counters belong to the class and not to this rig, so other draws may already have
        // raised them; only the difference across this draw counts.
        const std::int64_t configured = Frame_Buffer_Mask::configuration_count();
        const std::int64_t rasterized = Frame_Buffer_Mask::rasterization_count();
        rig.draw_through_renderer(w.kind, w.highlighted, {0, 3}, {3, 0}, 4 * pixel_bytes(w), source);
        EXPECT_EQ(nullptr, cache.head);
        EXPECT_EQ(0, cache.mask_count);
        EXPECT_EQ(configured, Frame_Buffer_Mask::configuration_count());
        EXPECT_EQ(rasterized, Frame_Buffer_Mask::rasterization_count());
        // The early return must not hand the image down to the next renderer either.
        EXPECT_TRUE(rig.below.log.empty());
    }
}

}  // namespace
}  // namespace tarnwick_test
