#include <gtest/gtest.h>

#include "raster/rgb32_blend.h"
#include "support/pixel_text.h"
#include "white_box/writer_reference.h"

namespace tarnwick_test {

using tarnwick::blend_rgb32_pixel;
namespace {

struct Alpha_Case {
    std::uint32_t source;
    std::uint32_t destination;
    std::uint32_t result;
};

// Written out by hand from the alpha rule: 255 copies all four bytes, 0
// keeps the destination, anything between mixes each colour byte with
// truncating division and leaves alpha 255.
const Alpha_Case Alpha_Cases[] = {
    {pack(0, 0, 255, 128), pack(255, 0, 0, 255), pack(127, 0, 128, 255)},
    {pack(128, 128, 128, 128), pack(0, 0, 0, 0), pack(64, 64, 64, 255)},
    {pack(255, 255, 255, 1), pack(0, 0, 0, 0), pack(1, 1, 1, 255)},
    {pack(0, 0, 0, 254), pack(255, 255, 255, 0), pack(1, 1, 1, 255)},
    // 128 / 255, 384 / 255 and 25400 / 255 truncate to 0, 1 and 99; rounding would give 1, 2 and 100.
    {pack(1, 3, 0, 128), pack(0, 0, 200, 10), pack(0, 1, 99, 255)},
    {pack(10, 20, 30, 0), pack(40, 50, 60, 70), pack(40, 50, 60, 70)},
    {pack(10, 20, 30, 255), pack(40, 50, 60, 70), pack(10, 20, 30, 255)},
    {pack(200, 100, 3, 255), pack(0, 0, 0, 0), pack(200, 100, 3, 255)},
};

TEST(AlphaRule, BlendRgb32PixelFollowsTheRule) {
    for (const Alpha_Case& c : Alpha_Cases) {
        VT_RGB32 destination = unpack(c.destination);
        blend_rgb32_pixel(destination, unpack(c.source));
        EXPECT_EQ(as_rgb32(c.result), as_rgb32(pack(destination)))
            << "source " << as_rgb32(c.source) << " over " << as_rgb32(c.destination);
    }
}

TEST(AlphaRule, WriteRgb32BlendsEveryPixelOfARow) {
    constexpr std::int32_t n = std::size(Alpha_Cases);
    Guarded_Image buffer(n, 1, 32);
    std::vector<std::uint32_t> source;
    for (std::int32_t i = 0; i < n; ++i) {
        buffer.set(i, 0, 4, Alpha_Cases[i].destination);
        source.push_back(Alpha_Cases[i].source);
    }
    const std::vector<std::uint8_t> pixels = source_bytes(source.size(), 4, [&](std::size_t p) { return source[p]; });
    Writer_Rig rig(buffer.image());
    rig.draw(Writer_Rule{Pixel_Kind::rgb32, false, false}, {0, 0}, {n - 1, 0}, 0, pixels.data());
    for (std::int32_t i = 0; i < n; ++i)
        EXPECT_EQ(as_rgb32(Alpha_Cases[i].result), as_rgb32(buffer.get(i, 0, 4))) << "case " << i;
    EXPECT_EQ(0u, buffer.damaged_guard_bytes());
}

// Every alpha between 1 and 254, each colour byte chosen so that its mix is
// either a whole number (255 over 0 gives a, 0 over 255 gives 255 - a: an
// approximate division such as a shift by 8 shows) or lies strictly between
// two (1 over 0 gives a / 255, 254 over 255 gives 255 - a / 255: truncation
// keeps 0 and 254 for every alpha, where rounding to nearest gives 1 and 255
// for half of them and rounding up for all).
TEST(AlphaRule, EveryPartialAlphaMixesExactlyAndTruncates) {
    for (std::uint32_t a = 1; a <= 254; ++a) {
        const auto alpha = static_cast<std::uint8_t>(a);
        const auto rest = static_cast<std::uint8_t>(255 - a);
        VT_RGB32 over_black = unpack(pack(0, 0, 0, 0));
        blend_rgb32_pixel(over_black, unpack(pack(255, 1, 0, alpha)));
        EXPECT_EQ(as_rgb32(pack(alpha, 0, 0, 255)), as_rgb32(pack(over_black))) << "alpha " << a;
        VT_RGB32 over_white = unpack(pack(255, 255, 255, 9));
        blend_rgb32_pixel(over_white, unpack(pack(0, 254, 255, alpha)));
        EXPECT_EQ(as_rgb32(pack(rest, 254, 255, 255)), as_rgb32(pack(over_white))) << "alpha " << a;
    }
}

// Highlighted drawing copies instead of blending: the named pixel is
// complemented on the pattern and copied off it, alpha kept either way.
TEST(AlphaRule, HighlightedRgb32NeverBlends) {
    Guarded_Image buffer(32, 1, 32);
    buffer.fill(4, [](std::int32_t, std::int32_t) { return pack(1, 2, 3, 4); });
    std::vector<std::uint32_t> source(32, pack(48, 32, 16, 128));
    source[5] = pack(9, 9, 9, 0);  // transparent: left alone
    source[31] = pack(9, 9, 9, 0);  // transparent on the pattern: left alone
    const std::vector<std::uint8_t> pixels = source_bytes(source.size(), 4, [&](std::size_t p) { return source[p]; });
    Writer_Rig rig(buffer.image());
    rig.draw(Writer_Rule{Pixel_Kind::rgb32, false, true}, {0, 0}, {31, 0}, 0, pixels.data());
    EXPECT_EQ(pack(207, 223, 239, 128), buffer.get(0, 0, 4));  // row 0: columns 0 and 31 are on the pattern
    for (std::int32_t x = 1; x < 31; ++x)
        EXPECT_EQ(x == 5 ? pack(1, 2, 3, 4) : pack(48, 32, 16, 128), buffer.get(x, 0, 4)) << "column " << x;
    EXPECT_EQ(pack(1, 2, 3, 4), buffer.get(31, 0, 4));
}

}  // namespace
}  // namespace tarnwick_test
