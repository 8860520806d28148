#include <gtest/gtest.h>

#include "white_box/writer_reference.h"

namespace tarnwick_test {

using tarnwick::Mask_Cache_Data;
namespace {

// With a cache whose head is already the mask of the rendition's contours,
// the renderer draws the whole image by the masked rule, with the start
// point as pattern origin, and leaves the cache as it was.
TEST(MaskHandoff, ARenderedImageWithContoursIsDrawnByTheMaskedRule) {
    constexpr std::int32_t W = 40, H = 8;
    const auto bit = [](std::int64_t x, std::int64_t y) {
        return scramble(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y), 8) % 2 == 0;
    };
    for (const Writer_Rule masked : writer_rules(true)) {
        SCOPED_TRACE(writer_name(masked));
        const int bytes = pixel_bytes(masked);
        Mask_Raster raster(W, H);
        raster.fill([&](std::int32_t x, std::int32_t y) { return bit(x, y); });
        Guarded_Image buffer(W, H, bytes * 8);
        buffer.fill(bytes,
                    [&](std::int32_t x, std::int32_t y) { return bytes == 4 ? test_rgb32(x, y, 12) : (x + y) & 255u; });
        const std::vector<std::uint32_t> before = buffer.pixels(bytes);
        // RGB32 alphas between 1 and 254 show blending apart from copying.
        const std::vector<std::uint8_t> source = source_bytes(36 * 6, bytes, [&](std::size_t p) {
            return bytes == 4 ? (test_rgb32(p, 1, 13) & 0x00FFFFFFu) | (0x10000000u * (1 + p % 14))
                              : (p % 7 == 0 ? 245u : scramble(p, 13) & 255u);
        });

        Writer_Rig rig(buffer.image());
        rig.renderer.window_width = W;
        rig.renderer.window_height = H;
        auto* contours = new VT_Contour_Data;
        rig.rendition.clip_contours = VT_Contour_Set(contours);
        Mask_Cache_Data& cache = rig.use_cache();
        Frame_Buffer_Mask* mask = push_mask(cache, raster.make_image(), contours->serial);
        const std::int64_t configured = Frame_Buffer_Mask::configuration_count();
        const VT_DCI_Point start{2, 6}, end{37, 1};
        rig.draw_through_renderer(masked.kind, masked.highlighted, start, end, 36 * bytes, source.data());

        EXPECT_EQ(mask, cache.head);
        EXPECT_EQ(1, cache.mask_count);
        EXPECT_EQ(configured, Frame_Buffer_Mask::configuration_count());
        Reference_Draw reference = reference_draw(masked, start, end, 36 * bytes, source.data());
        reference.mask_bit = bit;
        EXPECT_EQ("", first_difference(buffer.pixels(bytes), reference_result(reference, buffer, before), W, bytes));
    }
}

// Through the real cache: the first image with contours builds the mask
// from the window size, and only pixels whose centres lie inside the
// contour rectangle (2, 1) .. (6, 4) are drawn, columns 2..5 of rows 1..3.
TEST(MaskHandoff, FirstImageWithContoursBuildsTheMaskAndIsClippedByIt) {
    constexpr std::int32_t W = 10, H = 6;
    for (const Pixel_Kind kind : {Pixel_Kind::index8, Pixel_Kind::rgb32}) {
        const int bytes = kind == Pixel_Kind::rgb32 ? 4 : 1;
        SCOPED_TRACE(bytes);
        Guarded_Image buffer(W, H, bytes * 8);
        const std::uint32_t old = bytes == 4 ? pack(1, 2, 3, 4) : 1;
        const std::uint32_t value = bytes == 4 ? pack(50, 60, 70, 100) : 9;  // RGB32 copied, not blended
        buffer.fill(bytes, [&](std::int32_t, std::int32_t) { return old; });
        const std::vector<std::uint8_t> row = source_bytes(W, bytes, [&](std::size_t) { return value; });

        Writer_Rig rig(buffer.image());
        rig.renderer.window_width = W;
        rig.renderer.window_height = H;
        auto* contours = new VT_Contour_Data;
        contours->contours = {{{2, 1}, {6, 1}, {6, 4}, {2, 4}}};
        rig.rendition.clip_contours = VT_Contour_Set(contours);
        Mask_Cache_Data& cache = rig.use_cache();
        const std::int64_t configured = Frame_Buffer_Mask::configuration_count();
        rig.draw_through_renderer(kind, false, {0, H - 1}, {W - 1, 0}, 0, row.data());

        EXPECT_EQ(configured + 1, Frame_Buffer_Mask::configuration_count());
        ASSERT_NE(nullptr, cache.head);
        EXPECT_EQ(contours->serial, cache.head->contour_key);
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x) {
                const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 3;
                EXPECT_EQ(inside ? value : old, buffer.get(x, y, bytes)) << x << ", " << y;
            }
    }
}

}  // namespace
}  // namespace tarnwick_test
