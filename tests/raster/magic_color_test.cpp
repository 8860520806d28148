#include <gtest/gtest.h>

#include "white_box/writer_reference.h"

namespace tarnwick_test {
namespace {

// A 256 x 32 image in which every row holds each index once, shifted by 7
// per row, so every index meets pattern pixels on some rows; the buffer
// starts with every pixel different from the index that would land on it.
TEST(MagicColor, IsTransparentAndComparedAsAWholeInteger) {
    struct Case {
        std::int32_t magic;
        std::size_t kept;  // pixels the image leaves unchanged
    };
    constexpr std::int32_t W = 256, H = 32;
    std::vector<std::uint8_t> source(W * H);
    for (std::int32_t k = 0; k < H; ++k)
        for (std::int32_t i = 0; i < W; ++i)
            source[static_cast<std::size_t>(k * W + i)] = static_cast<std::uint8_t>(i + 7 * k);
    const auto initial = [&](std::int32_t x, std::int32_t y) {
        return std::uint32_t{source[static_cast<std::size_t>((H - 1 - y) * W + x)]} ^ 0x55u;
    };
    // Each index in range occurs once per row, so 32 pixels stay; out of
    // range nothing matches and nothing stays.
    for (const Case& c : {Case{245, 32}, Case{255, 32}, Case{0, 32}, Case{-1, 0}, Case{256, 0}})
        for (Writer_Rule w :
             {Writer_Rule{Pixel_Kind::index8, false, false}, Writer_Rule{Pixel_Kind::index8, false, true}}) {
            SCOPED_TRACE(std::string(writer_name(w)) + " magic " + std::to_string(c.magic));
            Guarded_Image buffer(W, H, 8);
            buffer.fill(1, initial);
            const std::vector<std::uint32_t> before = buffer.pixels(1);
            Writer_Rig rig(buffer.image());
            Reference_Draw draw = reference_draw(w, {0, H - 1}, {W - 1, 0}, W, source.data());
            draw.magic = c.magic;
            check_draw(rig, buffer, draw);
            const std::vector<std::uint32_t> after = buffer.pixels(1);
            std::size_t kept = 0;
            for (std::size_t p = 0; p < after.size(); ++p) kept += after[p] == before[p];
            EXPECT_EQ(c.kept, kept);
        }
}

// The named cases by hand: the magic index on a pattern pixel of a
// highlighted image stays transparent, beside a mapped pattern pixel.
TEST(MagicColor, StaysTransparentOnPatternPixels) {
    for (std::int32_t magic : {245, 0, 255}) {
        SCOPED_TRACE("magic " + std::to_string(magic));
        Guarded_Image buffer(32, 1, 8);
        buffer.fill(1, [](std::int32_t, std::int32_t) { return 7u; });
        // Row 0: columns 0 and 31 are pattern pixels.
        std::vector<std::uint8_t> source(32, 100);
        source[0] = static_cast<std::uint8_t>(magic);
        source[31] = 40;
        source[3] = static_cast<std::uint8_t>(magic);
        Writer_Rig rig(buffer.image());
        rig.renderer.magic_color = magic;
        rig.draw(Writer_Rule{Pixel_Kind::index8, false, true}, {0, 0}, {31, 0}, 0, source.data());
        EXPECT_EQ(7u, buffer.get(0, 0, 1));
        EXPECT_EQ(7u, buffer.get(3, 0, 1));
        EXPECT_EQ(test_palette_entry(40), buffer.get(31, 0, 1));
        EXPECT_EQ(100u, buffer.get(1, 0, 1));
    }
}

}  // namespace
}  // namespace tarnwick_test
