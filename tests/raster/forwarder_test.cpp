// The forwarders, on a renderer whose next renderer records every call it
// receives.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "module/renderer.h"
#include "support/call_expectations.h"
#include "support/recording_renderer.h"
#include "support/reference_model.h"

using tarnwick::CTarnwick;

namespace {

using tarnwick_test::Expected_Call;
using tarnwick_test::Index8;
using tarnwick_test::model_complement;
using tarnwick_test::Recording_Renderer;
using tarnwick_test::RGB32;
using tarnwick_test::Scratch;
using tarnwick_test::word;

constexpr std::uint8_t M = 245;  // the default magic colour

// Forwarded pixels are pattern pixels where bit ((x - 1) & 31) of the row
// word of y & 31 is set, the row word of r marking phases r and 31 - r.
bool forwarded_pattern_pixel(std::int64_t x, std::int64_t y) {
    // The & 31 wraps both coordinates into 0 to 31, negative ones too. On row 0, r is 0 and c must
    // be 0 or 31, so x & 31 is 1 or 0. On row 1, c is 1 or 30, giving 2 or 31. On row -1, r is 31
    // and the columns are again 0 and 1.
    const std::int64_t c = (x - 1) & 31, r = y & 31;
    return c == r || c == 31 - r;
}

class Forwarding : public ::testing::Test {
protected:
    // A highlight palette in which index 1 turns into the magic colour, so a
    // substituted value never decides whether a pixel is drawable.
    void use_test_highlight_palette() {
        // The sum wraps at 256: 1 gives 245, 11 gives 255 and 12 gives 0. Tests compute their
        // expected substitutes with the same v + 244, so this formula and theirs must change
        // together.
        for (int v = 0; v < 256; ++v) r.highlight_palette[v] = static_cast<std::uint8_t>(v + 244);
        r.highlight_palette_ready = true;
    }
    void set_as_opaque(bool on) { r.current_option_set.as_opaque_option->set(VT_Option_Value(on)); }
    // Forwards an image plainly (as runs) or highlighted.
    template <class Pixel>
    void runs(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step, const Pixel* pixels) {
        // `start` is the left end of the first image row, and y decreases from there to `end`,
        // both inclusive. `row_step` counts bytes, so three RGB32 pixels without padding have a
        // step of 12; it is negative for images kept bottom-up.
        r.forward_image(rendition, tarnwick::Host_Image<Pixel>{start, end, row_step, pixels}, false);
    }
    template <class Pixel>
    void highlighted(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step, const Pixel* pixels) {
        r.forward_image(rendition, tarnwick::Host_Image<Pixel>{start, end, row_step, pixels}, true);
    }

    template <class Pixel> void expect(const std::vector<Expected_Call>& expected, const std::vector<Pixel>& source) {
        tarnwick_test::expect_calls(below, expected, &rendition, source);
    }

    Recording_Renderer below{nullptr, VT_Int_XY{4096, 64}, VT_Color_System{1}};
    // The constructor takes the address of a pointer, so the pointer needs a place of its own. The
    // three members must stay in this order, since `r` is built from `below_data`, which points at
    // `below`.
    VT_Renderer_Data* below_data = &below;
    CTarnwick r{&below_data};
    VT_Rendition rendition;
};

// ---- Index8, plain -------------------------------------------------------

struct Index8_Runs_Case {
    const char* name;
    std::int32_t magic;
    std::vector<std::uint8_t> image;  // rows of `width` pixels, one after the other
    std::int32_t width;
    VT_DCI_Point start;
    VT_DCI_Point end;
    // Expected calls as (x0, x1, y, offset of the run's first pixel in `image`).
    std::vector<std::array<std::int32_t, 4>> runs;
};

TEST_F(Forwarding, Index8RunsCutEveryRowAtTheMagicColour) {
    // The first case traced: pixels 0, 3 and 4 hold 245, so pixels 1 and 2 form a run at x 11 to
    // 12 and pixel 5 a run at x 15. The empty cases have end.x below start.x or, since rows go
    // down in y, end.y above start.y, and produce no call.
    const std::vector<Index8_Runs_Case> cases = {
        {"the row [M, 5, 6, M, M, 7] at (10, 20)",
         245,
         {M, 5, 6, M, M, 7},
         6,
         {10, 20},
         {15, 20},
         {{11, 12, 20, 1}, {15, 15, 20, 5}}},
        {"a row of magic pixels only", 245, {M, M, M}, 3, {0, 0}, {2, 0}, {}},
        {"no columns", 245, {5, 6}, 2, {4, 0}, {3, 0}, {}},
        {"no rows", 245, {5, 6}, 2, {0, 0}, {1, 1}, {}},
        {"another magic colour; 245 is then drawn",
         0,
         {0, 245, 0, 9, 9},
         5,
         {-3, -7},
         {1, -7},
         {{-2, -2, -7, 1}, {0, 1, -7, 3}}},
        {"rows taken from start.y down, runs left to right",
         245,
         {1, M, 2, 3, M, M, 4, M, 5, 6, M, 7},
         4,
         {0, 9},
         {3, 7},
         {{0, 0, 9, 0}, {2, 3, 9, 2}, {2, 2, 8, 6}, {0, 1, 7, 8}, {3, 3, 7, 11}}},
    };
    for (const Index8_Runs_Case& c : cases) {
        SCOPED_TRACE(c.name);
        below.log.clear();
        r.magic_color = c.magic;
        runs(c.start, c.end, c.width, c.image.data());
        std::vector<Expected_Call> expected;
        for (const auto& [x0, x1, y, offset] : c.runs) {
            std::vector<std::uint32_t> values;
            for (std::int32_t i = 0; i <= x1 - x0; ++i) values.push_back(c.image[static_cast<std::size_t>(offset + i)]);
            // A plain run is passed as a pointer into the caller's image, not as a copy, and its
            // row step is the length of the run in bytes, not the step of the image.
            expected.push_back({Index8, {x0, y}, {x1, y}, x1 - x0 + 1, c.image.data() + offset, {values}});
        }
        expect(expected, c.image);
    }
}

TEST_F(Forwarding, Index8RunsFollowANegativeRowStep) {
    // Two rows kept bottom-up in memory: the image's first row is the later one.
    std::vector<std::uint8_t> image = {1, M, 2, 3, /* first image row: */ M, M, 4, M};
    const VT_DCI_Point start{0, 5}, end{3, 4};
    // The pointer names the first image row, at index 4, and a step of -4 leads to index 0 for the
    // next. Row 5 therefore reads M, M, 4, M and yields x 2; row 4 reads 1, M, 2, 3 and yields x 0
    // and x 2 to 3.
    runs(start, end, -4, image.data() + 4);
    expect(std::vector<Expected_Call>{{Index8, {2, 5}, {2, 5}, 1, image.data() + 6, {{4}}},
                                      {Index8, {0, 4}, {0, 4}, 1, image.data(), {{1}}},
                                      {Index8, {2, 4}, {3, 4}, 2, image.data() + 2, {{2, 3}}}},
           image);
}

// ---- RGB32, plain --------------------------------------------------------

// Pixel i of a test row: distinct colour bytes and the given alpha.
std::vector<VT_RGB32> pixels_with_alphas(const std::vector<std::uint8_t>& alphas) {
    std::vector<VT_RGB32> pixels;
    // The colour bytes start ten apart and the lists used here have at most ten entries, so the
    // last pixel has 19, 29 and 39 and no colour value occurs twice. A pixel taken from the wrong
    // place therefore shows in the comparison.
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        pixels.push_back({static_cast<std::uint8_t>(10 + v), static_cast<std::uint8_t>(20 + v),
                          static_cast<std::uint8_t>(30 + v), alphas[i]});
    }
    return pixels;
}

std::vector<std::uint32_t> words(const VT_RGB32* first, std::size_t count) {
    std::vector<std::uint32_t> values;
    for (std::size_t i = 0; i < count; ++i) values.push_back(word(first[i]));
    return values;
}

TEST_F(Forwarding, RGB32RunsLeaveOutZeroAlphaUnlessTheImageIsOpaque) {
    const std::vector<VT_RGB32> row = pixels_with_alphas({255, 0, 7, 7});
    const VT_DCI_Point start{0, 3}, end{3, 3};

    // The step of 64 is far longer than the row's 16 bytes. The runs must come with their own
    // steps, 4 and 8 bytes, whereas the whole image sent below in the opaque case keeps the 64 it
    // was given. An alpha of 7 counts as drawable.
    runs(start, end, 64, row.data());
    expect(std::vector<Expected_Call>{{RGB32, {0, 3}, {0, 3}, 4, row.data(), {words(row.data(), 1)}},
                                      {RGB32, {2, 3}, {3, 3}, 8, row.data() + 2, {words(row.data() + 2, 2)}}},
           row);

    below.log.clear();
    set_as_opaque(true);
    runs(start, end, 64, row.data());
    expect(std::vector<Expected_Call>{{RGB32, {0, 3}, {3, 3}, 64, row.data(), {words(row.data(), 4)}}}, row);
}

TEST_F(Forwarding, RGB32ImagesWithoutTransparentPixelsGoWholeAsReceived) {
    // Two rows of three, 5 pixels apart; the padding is transparent and not
    // part of the image.
    const std::vector<VT_RGB32> image = pixels_with_alphas({1, 254, 255, 0, 0, 255, 128, 2, 0, 0});
    const VT_DCI_Point start{-1, 2}, end{1, 1};
    // 20 bytes are 5 pixels, so the rows are pixels 0 to 2 and 5 to 7, with alphas 1, 254, 255 and
    // 255, 128, 2. Partial alpha does not split an image, and the zeros at 3, 4, 8 and 9 must not
    // influence the result.
    runs(start, end, 20, image.data());
    expect(
        std::vector<Expected_Call>{
            {RGB32, {-1, 2}, {1, 1}, 20, image.data(), {words(image.data(), 3), words(image.data() + 5, 3)}}},
        image);
}

TEST_F(Forwarding, EmptyRGB32RectanglesGoWholeAsReceived) {
    // Both pixels are transparent, so a forwarder that went by them would send nothing. An empty
    // rectangle holds no transparent pixel, so the single call goes out unchanged, unlike an empty
    // Index8 image, which gives no call.
    const std::vector<VT_RGB32> image = pixels_with_alphas({0, 0});
    const std::vector<std::pair<VT_DCI_Point, VT_DCI_Point>> rectangles = {
        {{5, 5}, {4, 5}}, {{5, 5}, {6, 6}}, {{5, 5}, {-100, 200}}};
    for (const auto& [start, end] : rectangles) {
        below.log.clear();
        runs(start, end, 8, image.data());
        expect(std::vector<Expected_Call>{{RGB32, start, end, 8, image.data(), {}}}, image);
    }
}

TEST_F(Forwarding, RGB32RunsOfSeveralRows) {
    // Row 0 has one run; row 1 is transparent throughout; row 2 is opaque.
    const std::vector<VT_RGB32> image = pixels_with_alphas({0, 9, 9, 0, 0, 0, 3, 3, 3});
    const VT_DCI_Point start{100, 0}, end{102, -2};
    // The middle row gives no call. The last row is drawable over its full width and still goes as
    // a run of its own, since the image as a whole has transparent pixels; its step of 12 is 3
    // pixels of 4 bytes.
    runs(start, end, 12, image.data());
    expect(
        std::vector<Expected_Call>{{RGB32, {101, 0}, {102, 0}, 8, image.data() + 1, {words(image.data() + 1, 2)}},
                                   {RGB32, {100, -2}, {102, -2}, 12, image.data() + 6, {words(image.data() + 6, 3)}}},
        image);
}

// Whether a plain RGB32 image goes whole (one call, as received) or in runs
// depends on its own pixels only, not on those between its rows.
TEST_F(Forwarding, RGB32ImagesGoWholeExactlyWhenNoneOfTheirPixelsIsTransparent) {
    const std::vector<VT_RGB32> image = pixels_with_alphas({1, 254, 0, 255, 255, 0});
    struct Case {
        std::int32_t rows, width;
        std::int32_t row_step;
        const VT_RGB32* first;
        bool whole;
    };
    // Pixels 2 and 5 are the transparent ones, and 12 bytes step over three pixels. Whether an
    // image takes in either of the two decides the outcome; images with no rows or no columns take
    // in neither and go whole.
    const Case cases[] = {
        {2, 2, 12, image.data(), true},  // pixels 0, 1, 3, 4; the zero alphas lie outside
        {2, 3, 12, image.data(), false},  // pixel 2
        {1, 2, -12, image.data() + 3, true},  // one row
        {2, 2, -12, image.data() + 4, false},  // pixels 4, 5 then 1, 2
        {0, 6, 24, image.data(), true},       {-1, 6, 24, image.data(), true},
        {1, 0, 24, image.data() + 2, true},   {1, -4, 24, image.data() + 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.width << " from pixel " << (c.first - image.data()));
        below.log.clear();
        const VT_DCI_Point start{0, 5}, end{c.width - 1, 5 - (c.rows - 1)};
        runs(start, end, c.row_step, c.first);
        const std::vector<tarnwick_test::Received_Call> calls = below.calls();
        // The rectangle alone would not tell a whole image from a run over its single row. The row
        // step does: the two pixels from pixel 3 go whole with the given -12, while a run would
        // carry 8.
        const bool whole = calls.size() == 1 && calls[0].start.x == start.x && calls[0].start.y == start.y &&
                           calls[0].end.x == end.x && calls[0].end.y == end.y && calls[0].row_step == c.row_step;
        EXPECT_EQ(whole, c.whole);
    }
}

bool contains(const std::vector<std::int32_t>& xs, std::int32_t x) {
    return std::find(xs.begin(), xs.end(), x) != xs.end();
}

// Rows are scanned for runs 2048 pixels at a time; a plain run goes on
// across those places as one call.
TEST_F(Forwarding, PlainRunsAreWholeAcrossThePlacesWhereRowsAreScannedInParts) {
    constexpr std::int32_t width = 7000;
    // The transparent pixels of each row: a run up to pixel 2047 and one
    // from 2049 across 4096; runs over whole 2048-pixel parts of the row to
    // its end; a run from 2048 to 4095.
    const std::vector<std::vector<std::int32_t>> transparent = {{100, 2048, 5000}, {10}, {2047, 4096}};
    const auto rows = static_cast<std::int32_t>(transparent.size());
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(rows * width));
    std::vector<VT_RGB32> colors(indices.size());
    std::vector<Expected_Call> index8_calls, rgb32_calls;
    const VT_DCI_Point start{-50, 9}, end{-50 + width - 1, 9 - rows + 1};
    for (std::int32_t k = 0; k < rows; ++k) {
        const auto at = [&](std::int32_t i) { return static_cast<std::size_t>(k * width + i); };
        for (std::int32_t i = 0; i < width; ++i) {
            const bool drawable = !contains(transparent[k], i);
            // i % 240 stays at 239 or below, so no drawable pixel equals the magic colour 245 by
            // accident.
            indices[at(i)] = drawable ? static_cast<std::uint8_t>(i % 240) : M;
            // The colours spell out the column in two bytes and the row in the third, so a pixel
            // from another place is noticed. 1 + i % 255 lies in 1 to 255, so a drawable pixel
            // does not get alpha 0.
            colors[at(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                             static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(drawable ? 1 + i % 255 : 0)};
        }
        // Each run ends at a transparent pixel or at the row's end.
        std::vector<std::int32_t> stops = transparent[k];
        stops.push_back(width);
        std::int32_t first = 0;
        // Row 2 as an example: the stops 2047, 4096 and 7000 give the runs 0 to 2046, 2048 to 4095
        // and 4097 to 6999. The stop itself is not drawn, so the next run starts one after it. Two
        // adjacent stops would leave no pixels between them and add no call.
        for (const std::int32_t stop : stops) {
            if (stop > first) {
                const std::int32_t y = start.y - k;
                const std::int32_t length = stop - first;
                std::vector<std::uint32_t> index_values(indices.begin() + static_cast<std::ptrdiff_t>(at(first)),
                                                        indices.begin() + static_cast<std::ptrdiff_t>(at(stop)));
                index8_calls.push_back({Index8,
                                        {start.x + first, y},
                                        {start.x + stop - 1, y},
                                        length,
                                        indices.data() + at(first),
                                        {index_values}});
                rgb32_calls.push_back({RGB32,
                                       {start.x + first, y},
                                       {start.x + stop - 1, y},
                                       4 * length,
                                       colors.data() + at(first),
                                       {words(colors.data() + at(first), static_cast<std::size_t>(length))}});
            }
            first = stop + 1;
        }
    }

    runs(start, end, width, indices.data());
    expect(index8_calls, indices);
    below.log.clear();
    runs(start, end, 4 * width, colors.data());
    expect(rgb32_calls, colors);
}

// ---- Highlighted ---------------------------------------------------------

struct Pattern_Case {
    VT_DCI_Point start;
    std::int32_t width;
    // These are device columns, not offsets into the image. A start at x 29 and a width of 6 cover
    // 29 to 34; on row 33, phase 1, the columns with x & 31 of 2 or 31 are substituted, which are
    // 34 and 31.
    std::vector<std::int32_t> first_row_pattern;  // device columns substituted in row start.y
    std::vector<std::int32_t> second_row_pattern;  // and in row start.y - 1
};

// Device rows 0 and 32 substitute x & 31 in {0, 1}; rows 1 and 33 {2, 31};
// row -1 (phase 31) {0, 1}.
const std::vector<Pattern_Case> pattern_cases = {
    {{0, 1}, 64, {2, 31, 34, 63}, {0, 1, 32, 33}},
    {{29, 33}, 6, {31, 34}, {32, 33}},
    {{-2, 0}, 6, {0, 1}, {0, 1}},
};

TEST_F(Forwarding, HighlightedIndex8SubstitutesThePatternColumnsOfEachRow) {
    use_test_highlight_palette();
    for (const Pattern_Case& c : pattern_cases) {
        SCOPED_TRACE(testing::Message() << "start (" << c.start.x << ", " << c.start.y << ")");
        below.log.clear();
        const std::int32_t row_step = c.width + 3;
        std::vector<std::uint8_t> image(static_cast<std::size_t>(2 * row_step), M);
        std::vector<Expected_Call> expected;
        for (std::int32_t k = 0; k < 2; ++k) {
            const std::int32_t y = c.start.y - k;
            const auto& pattern = k == 0 ? c.first_row_pattern : c.second_row_pattern;
            std::vector<std::uint32_t> values;
            for (std::int32_t i = 0; i < c.width; ++i) {
                // Values run from 1 to 64 at most, so no source pixel is magic. The value 1 turns
                // into 245 where its column is on the pattern, as at (0, 0) in the first case, and
                // the row must still go out as a single run.
                const auto v = static_cast<std::uint8_t>(1 + i);
                image[static_cast<std::size_t>(k * row_step + i)] = v;
                values.push_back(contains(pattern, c.start.x + i) ? static_cast<std::uint8_t>(v + 244) : v);
            }
            expected.push_back({Index8, {c.start.x, y}, {c.start.x + c.width - 1, y}, 0, Scratch, {values}});
        }
        const VT_DCI_Point end{c.start.x + c.width - 1, c.start.y - 1};
        highlighted(c.start, end, row_step, image.data());
        expect(expected, image);
    }
}

TEST_F(Forwarding, HighlightedRGB32ComplementsThePatternColumnsOfEachRow) {
    set_as_opaque(true);  // plays no part in highlighted forwarding
    for (const Pattern_Case& c : pattern_cases) {
        SCOPED_TRACE(testing::Message() << "start (" << c.start.x << ", " << c.start.y << ")");
        below.log.clear();
        const std::int32_t row_pixels = c.width + 1;  // each row ends in a transparent pixel
        std::vector<VT_RGB32> image(static_cast<std::size_t>(2 * row_pixels), VT_RGB32{1, 2, 3, 0});
        std::vector<Expected_Call> expected;
        for (std::int32_t k = 0; k < 2; ++k) {
            const std::int32_t y = c.start.y - k;
            const auto& pattern = k == 0 ? c.first_row_pattern : c.second_row_pattern;
            std::vector<std::uint32_t> values;
            for (std::int32_t i = 0; i < c.width; ++i) {
                const auto v = static_cast<std::uint8_t>(i);
                // With v at most 63 no byte wraps, and the alpha of 1 + v stays above 0, so the
                // first `width` pixels form one run.
                const VT_RGB32 p{v, static_cast<std::uint8_t>(2 * v), static_cast<std::uint8_t>(100 + v),
                                 static_cast<std::uint8_t>(1 + v)};
                image[static_cast<std::size_t>(k * row_pixels + i)] = p;
                values.push_back(word(contains(pattern, c.start.x + i) ? model_complement(p) : p));
            }
            expected.push_back({RGB32, {c.start.x, y}, {c.start.x + c.width - 1, y}, 0, Scratch, {values}});
        }
        // The end column takes in the transparent pixel that closes each row, so the forwarder has
        // to end the run before it, even with the opaque option on.
        const VT_DCI_Point end{c.start.x + c.width, c.start.y - 1};
        highlighted(c.start, end, 4 * row_pixels, image.data());
        expect(expected, image);
    }
}

TEST_F(Forwarding, HighlightedRGB32KeepsTheAlphaOfAComplementedPixel) {
    // Device (0, 0) and (1, 0) are pattern pixels, (2, 0) is not.
    const VT_RGB32 p{48, 32, 16, 128};
    const std::vector<VT_RGB32> row = {p, p, p};
    const VT_DCI_Point start{0, 0}, end{2, 0};
    highlighted(start, end, 12, row.data());
    // Each colour byte is taken from 255: 255 - 48 is 207, 255 - 32 is 223 and 255 - 16 is 239.
    // The alpha of 128 is kept.
    const std::uint32_t inverted = word({207, 223, 239, 128});
    expect(std::vector<Expected_Call>{{RGB32, {0, 0}, {2, 0}, 0, Scratch, {{inverted, inverted, word(p)}}}}, row);
}

TEST_F(Forwarding, HighlightedRunsPointIntoTheScratchRowAtTheirFirstPixel) {
    // Runs at image pixels 3..4 and 10..12; the scratch row holds pixel i at
    // index i, so the second run starts 7 pixels after the first.
    use_test_highlight_palette();
    const VT_DCI_Point start{40, 0}, end{53, 0};  // no pattern pixel among x 43, 44, 50..52 on row 0
    std::vector<std::uint8_t> indices(14, M);
    std::vector<VT_RGB32> colors(14, VT_RGB32{9, 9, 9, 0});
    for (std::size_t i : {3, 4, 10, 11, 12}) {
        indices[i] = static_cast<std::uint8_t>(i);
        colors[i] = VT_RGB32{static_cast<std::uint8_t>(i), 0, 0, 255};
    }
    highlighted(start, end, 14, indices.data());
    expect(std::vector<Expected_Call>{{Index8, {43, 0}, {44, 0}, 0, Scratch, {{3, 4}}},
                                      {Index8, {50, 0}, {52, 0}, 0, Scratch, {{10, 11, 12}}}},
           indices);
    ASSERT_EQ(below.log.size(), 2u);
    // The first run begins at pixel 3 and the second at pixel 10, hence 7. Runs packed one after
    // the other would be 2 apart here.
    EXPECT_EQ(static_cast<const std::uint8_t*>(below.calls()[1].address),
              static_cast<const std::uint8_t*>(below.calls()[0].address) + 7);

    below.log.clear();
    highlighted(start, end, 56, colors.data());
    expect(std::vector<Expected_Call>{{RGB32, {43, 0}, {44, 0}, 0, Scratch, {words(colors.data() + 3, 2)}},
                                      {RGB32, {50, 0}, {52, 0}, 0, Scratch, {words(colors.data() + 10, 3)}}},
           colors);
    ASSERT_EQ(below.log.size(), 2u);
    EXPECT_EQ(static_cast<const VT_RGB32*>(below.calls()[1].address),
              static_cast<const VT_RGB32*>(below.calls()[0].address) + 7);
}

TEST_F(Forwarding, HighlightedIndex8DrawsNoMagicPixelEvenOnThePattern) {
    use_test_highlight_palette();
    // Row 0: x = 0 and 1 are pattern pixels; x = 0 holds the magic colour.
    const std::vector<std::uint8_t> row = {M, 1, M, 2};
    const VT_DCI_Point start{0, 0}, end{3, 0};
    highlighted(start, end, 4, row.data());
    // Whether a pixel is drawn is decided on its source value. Pixel 0 is magic and stays out
    // although its column is on the pattern; pixel 1 becomes 1 + 244, the magic colour itself, and
    // is drawn all the same.
    expect(std::vector<Expected_Call>{{Index8, {1, 0}, {1, 0}, 0, Scratch, {{M}}},
                                      {Index8, {3, 0}, {3, 0}, 0, Scratch, {{2}}}},
           row);
}

TEST_F(Forwarding, HighlightedEmptyRectanglesForwardNothing) {
    use_test_highlight_palette();
    const std::vector<std::uint8_t> indices(4, 1);
    const std::vector<VT_RGB32> colors(4, VT_RGB32{1, 1, 1, 1});
    // One rectangle has no columns and the other no rows. The source pixels are all drawable, so
    // touching one would add a call. RGB32 behaves as Index8 does here, while a plain empty RGB32
    // image is passed on whole.
    for (const auto& [start, end] :
         std::vector<std::pair<VT_DCI_Point, VT_DCI_Point>>{{{0, 0}, {-1, 0}}, {{0, 0}, {3, 1}}}) {
        highlighted(start, end, 4, indices.data());
        highlighted(start, end, 16, colors.data());
    }
    EXPECT_TRUE(below.log.empty());
}

// A highlighted row wider than the 2048-pixel scratch row goes in segments of
// 2048 image pixels; a run across pixel 2048 is cut there.
TEST_F(Forwarding, HighlightedRowsWiderThanTheScratchRowGoInSegments) {
    use_test_highlight_palette();
    constexpr std::int32_t width = 3000;
    const VT_DCI_Point start{5, 7}, end{5 + width - 1, 6};
    // Image pixels 100 and 2500 of both rows are transparent.
    const std::vector<std::array<std::int32_t, 2>> runs = {{0, 99}, {101, 2047}, {2048, 2499}, {2501, 2999}};
    std::vector<std::uint8_t> indices(2 * width);
    std::vector<VT_RGB32> colors(2 * width);
    for (std::int32_t n = 0; n < 2 * width; ++n) {
        const std::int32_t i = n % width;
        const bool transparent = i == 100 || i == 2500;
        indices[static_cast<std::size_t>(n)] = transparent ? M : static_cast<std::uint8_t>(i % 200);
        colors[static_cast<std::size_t>(n)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                               static_cast<std::uint8_t>(n / width),
                                               transparent ? std::uint8_t{0} : std::uint8_t{77}};
    }
    std::vector<Expected_Call> index8_calls, rgb32_calls;
    for (std::int32_t k = 0; k < 2; ++k) {
        const std::int32_t y = start.y - k;
        for (const auto& [i0, i1] : runs) {
            std::vector<std::uint32_t> index_values, color_values;
            for (std::int32_t i = i0; i <= i1; ++i) {
                // The pattern follows the device position, not the position in the scratch row:
                // the second segment starts at x 5 + 2048 = 2053 and goes on with the phase of
                // that column.
                const bool pattern = forwarded_pattern_pixel(start.x + i, y);
                const std::uint8_t v = indices[static_cast<std::size_t>(k * width + i)];
                const VT_RGB32 p = colors[static_cast<std::size_t>(k * width + i)];
                index_values.push_back(pattern ? static_cast<std::uint8_t>(v + 244) : v);
                color_values.push_back(word(pattern ? model_complement(p) : p));
            }
            index8_calls.push_back({Index8, {start.x + i0, y}, {start.x + i1, y}, 0, Scratch, {index_values}});
            rgb32_calls.push_back({RGB32, {start.x + i0, y}, {start.x + i1, y}, 0, Scratch, {color_values}});
        }
    }

    highlighted(start, end, width, indices.data());
    expect(index8_calls, indices);
    // Every segment starts at the beginning of the one scratch row.
    ASSERT_EQ(below.log.size(), 8u);
    // Calls 0 and 2 are the runs that start at image pixels 0 and 2048, the first pixels of the
    // first row's two segments, so both begin at index 0 of the scratch row.
    EXPECT_EQ(below.calls()[2].address, below.calls()[0].address);

    below.log.clear();
    highlighted(start, end, 4 * width, colors.data());
    expect(rgb32_calls, colors);
    ASSERT_EQ(below.log.size(), 8u);
    EXPECT_EQ(below.calls()[2].address, below.calls()[0].address);
}

// ---- The next renderer's slots -------------------------------------------

TEST_F(Forwarding, CallsTheNextSlotsFunctionWithTheSlotsRendererWhetherEnabledOrNot) {
    use_test_highlight_palette();
    Recording_Renderer other{nullptr, VT_Int_XY{64, 64}, VT_Color_System{1}};
    for (int slot : {Index8, RGB32}) {
        // The slot's function is left as it was, while its renderer now differs from the next
        // renderer and the slot is disabled. The forwarder must go by the slot's own renderer and
        // ignore the flag.
        below.actions[slot].renderer = &other;
        below.actions[slot].enabled = 0;
    }
    const std::vector<std::uint8_t> indices = {M, 1};
    const std::vector<VT_RGB32> colors = {{0, 0, 0, 0}, {1, 1, 1, 1}};
    const VT_DCI_Point start{3, 3}, end{4, 3};
    // In both images pixel 0 is not drawable and pixel 1 is, so each of the four forwardings makes
    // one call, for x 4 alone.
    runs(start, end, 2, indices.data());
    highlighted(start, end, 2, indices.data());
    runs(start, end, 8, colors.data());
    highlighted(start, end, 8, colors.data());
    EXPECT_TRUE(below.log.empty());
    ASSERT_EQ(other.log.size(), 4u);
    for (const auto& call : other.calls()) {
        EXPECT_EQ(call.renderer, &other);
        EXPECT_EQ(call.start.x, 4);
        EXPECT_EQ(call.end.x, 4);
    }
}

}  // namespace
