// The highlight palette: for each colour index, the palette entry nearest to
// the complement of its colour.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "module/renderer.h"
#include "raster/pixel_loops.h"
#include "support/recording_renderer.h"
#include "support/reference_model.h"

using tarnwick::CTarnwick;

namespace {

// The palette search of the level in use.
std::uint8_t nearest_entry(VT_RGB32 color, const VT_Palette& palette) {
    return tarnwick::pixel_loops().nearest_entry(color, palette->entries);
}

// Gives all 256 entries one filler colour, so that a test sets just the entries it is about and
// knows what the rest hold.
VT_Palette make_palette(VT_RGB32 everywhere) {
    VT_Palette palette(new VT_Palette_Data);
    for (VT_Palette_Entry& entry : palette->entries) entry.color = everywhere;
    return palette;
}

// The plain search: first entry at the smallest squared distance.
std::uint8_t nearest_by_plain_search(const VT_Palette_Data& palette, VT_RGB32 color) {
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so entry 0 always replaces it
    // and the result is a real entry's index.
    int best_distance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const VT_RGB32 e = palette.entries[i].color;
        // The channels widen to int before the subtraction, so a negative difference squares
        // correctly. Alpha is left out of the sum.
        const int distance =
            (e.r - color.r) * (e.r - color.r) + (e.g - color.g) * (e.g - color.g) + (e.b - color.b) * (e.b - color.b);
        // Strictly less: a later entry at an equal distance does not displace an earlier one,
        // which is what makes the lowest index win a tie.
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

TEST(NearestEntry, TiesAndAlpha) {
    // The filler has to lose to the entries each case sets. The query closest to it, {101, 100,
    // 100}, is still 57741 away in squared distance, while every expected entry is at distance 0
    // or 1.
    const VT_RGB32 far{255, 0, 255, 255};
    const struct {
        const char* label;
        std::function<void(VT_Palette_Data&)> fill;
        VT_RGB32 color;
        std::uint8_t expected;
    } cases[] = {
        {"two entries at distance 1: the lower index",
         [](VT_Palette_Data& p) {
             p.entries[10].color = {100, 100, 100, 255};
             p.entries[20].color = {102, 100, 100, 255};
         },
         {101, 100, 100, 255},
         10},
        {"the same two swapped",
         [](VT_Palette_Data& p) {
             p.entries[10].color = {102, 100, 100, 255};
             p.entries[20].color = {100, 100, 100, 255};
         },
         {101, 100, 100, 255},
         10},
        {"a tie across the table: 0 beats 255",
         [](VT_Palette_Data& p) {
             // Both entries are at squared distance 1 from {0, 10, 1}, one below in blue and one
             // above, so only the index can decide.
             p.entries[0].color = {0, 10, 0, 255};
             p.entries[255].color = {0, 10, 2, 255};
         },
         {0, 10, 1, 255},
         0},
        {"entries differing only in alpha count as equal",
         [](VT_Palette_Data& p) {
             // Entry 9 matches the query's alpha and entry 5 does not. A search that counted alpha
             // would answer 9.
             p.entries[5].color = {50, 60, 70, 0};
             p.entries[9].color = {50, 60, 70, 255};
         },
         {50, 60, 70, 255},
         5},
        {"alpha of the colour takes no part",
         [](VT_Palette_Data& p) {
             p.entries[200].color = {50, 60, 70, 255};
         },
         {50, 60, 70, 0},
         200},
        {"an exact match is nearest, the last entry too",
         [](VT_Palette_Data& p) {
             // Entry 254 is at distance 1 and entry 255 at 0, so a search that stopped one entry
             // short would answer 254.
             p.entries[254].color = {1, 2, 4, 255};
             p.entries[255].color = {1, 2, 3, 255};
         },
         {1, 2, 3, 9},
         255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VT_Palette palette = make_palette(far);
        c.fill(*palette);
        EXPECT_EQ(int{nearest_entry(c.color, palette)}, int{c.expected});
    }
}

TEST(NearestEntry, AgreesWithThePlainSearch) {
    // Few distinct levels make many ties.
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        VT_Palette palette(new VT_Palette_Data);
        // Odd trials draw each channel from 0, 127 and 254. That is 27 colours for 256 entries, so
        // duplicates are certain and the tie rule is exercised. Even trials use the full range,
        // with step 1.
        const int levels = trial % 2 ? 3 : 256;
        const int step = 255 / (levels - 1);
        for (VT_Palette_Entry& entry : palette->entries)
            entry.color = {static_cast<std::uint8_t>(random() % levels * step),
                           static_cast<std::uint8_t>(random() % levels * step),
                           static_cast<std::uint8_t>(random() % levels * step), static_cast<std::uint8_t>(random())};
        // The queries span the full range in odd trials too, so they mostly fall between the
        // palette's few levels.
        for (int k = 0; k < 32; ++k) {
            const VT_RGB32 color{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                 static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
            ASSERT_EQ(int{nearest_entry(color, palette)}, int{nearest_by_plain_search(*palette, color)})
                << "trial " << trial << ", colour " << int{color.r} << " " << int{color.g} << " " << int{color.b};
        }
    }
}

// The members build on each other in declaration order: the bottom renderer takes the driver, and
// the renderer under test takes the address of the pointer to the bottom one. Destruction runs in
// reverse, so the renderer goes first. Reordering them would break both.
class HighlightPalette : public ::testing::Test {
protected:
    // Gives the driver a "Palette" option holding `value`.
    void set_palette_value(const VT_Option_Value& value) {
        VT_Option* option =
            driver->options.add(VT_Option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr)));
        option->set(value);
    }
    // The build must report itself ready even when it found no palette. The ASSERT leaves just
    // this helper, so a caller's loop goes on to its next case.
    void expect_identity() {
        EXPECT_TRUE(renderer->highlight_palette_ready);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(int{renderer->highlight_palette[i]}, i);
    }

    VT_Counted_Pointer<VT_Driver_Data> driver{new VT_Driver_Data};
    tarnwick_test::Recording_Renderer bottom{driver.get(), VT_Int_XY{8, 8}, VT_Color_System{0}};
    VT_Renderer_Data* from = &bottom;
    std::unique_ptr<CTarnwick> renderer{new CTarnwick(&from)};
};

// Black and white are each other's complement, hence 1 and 0. Red's complement is cyan: squared
// distance 48642 to the grey, 65025 to white and 130050 to black, so grey wins, and 3 is its
// lowest index. The grey's own complement, 127 in each channel, is 3 away from it.
TEST_F(HighlightPalette, WorkedExample) {
    VT_Palette palette = make_palette({128, 128, 128, 255});
    palette->entries[0].color = {0, 0, 0, 255};
    palette->entries[1].color = {255, 255, 255, 255};
    palette->entries[2].color = {255, 0, 0, 255};
    set_palette_value(VT_Option_Value(palette.get()));
    // Read after the option is set, so that the comparison at the end measures the build alone.
    const std::int32_t references = palette->reference_count.load();

    renderer->build_highlight_palette();
    EXPECT_TRUE(renderer->highlight_palette_ready);
    EXPECT_EQ(renderer->highlight_palette[0], 1);
    EXPECT_EQ(renderer->highlight_palette[1], 0);
    EXPECT_EQ(renderer->highlight_palette[2], 3);
    for (int i = 3; i < 256; ++i) ASSERT_EQ(renderer->highlight_palette[i], 3) << "entry " << i;
    EXPECT_EQ(palette->reference_count.load(), references) << "the build releases what it held";
}

// Whatever the complement, all 256 entries are equally far from it, so the tie rule must give
// index 0 throughout.
TEST_F(HighlightPalette, OneColourEverywhereGivesAllZeros) {
    VT_Palette palette = make_palette({90, 20, 200, 255});
    palette->entries[77].color.a = 0;  // alpha makes no entry different
    set_palette_value(VT_Option_Value(palette.get()));
    renderer->build_highlight_palette();
    EXPECT_TRUE(renderer->highlight_palette_ready);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(renderer->highlight_palette[i], 0) << "entry " << i;
}

TEST_F(HighlightPalette, EveryEntryIsTheNearestToItsComplement) {
    std::mt19937 random(3);
    VT_Palette palette(new VT_Palette_Data);
    // Channels are 0, 85, 170 or 255, a set that complementing maps onto itself. With 64 possible
    // colours for 256 entries, many complements have several exact matches and the lowest index
    // must win.
    for (VT_Palette_Entry& entry : palette->entries)
        entry.color = {static_cast<std::uint8_t>(random() % 4 * 85), static_cast<std::uint8_t>(random() % 4 * 85),
                       static_cast<std::uint8_t>(random() % 4 * 85), static_cast<std::uint8_t>(random())};
    set_palette_value(VT_Option_Value(palette.get()));
    renderer->build_highlight_palette();
    for (int i = 0; i < 256; ++i) {
        const VT_RGB32 complement = tarnwick_test::model_complement(palette->entries[i].color);
        ASSERT_EQ(int{renderer->highlight_palette[i]}, int{nearest_by_plain_search(*palette, complement)})
            << "entry " << i;
    }
}

TEST_F(HighlightPalette, WithoutAPaletteEveryIndexStandsForItself) {
    const struct {
        const char* label;
        std::function<void()> setup;
    } cases[] = {
        {"no \"Palette\" option", [] {}},
        {"a null pointer", [this] { set_palette_value(VT_Option_Value(static_cast<void*>(nullptr))); }},
        {"an empty value", [this] { set_palette_value(VT_Option_Value()); }},
        {"an int value", [this] { set_palette_value(VT_Option_Value(std::int32_t{5})); }},
        {"no driver", [this] { renderer->driver_data = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Drops the option the previous case added, so that each setup starts from an empty table.
        driver->options = VT_Option_Table();
        // A new renderer carries over neither the ready flag nor the cleared driver pointer of an
        // earlier case. It must exist before the setup runs, since the "no driver" case changes
        // the renderer itself.
        renderer.reset(new CTarnwick(&from));
        c.setup();
        // The filler equals the identity at index 171 alone, so entries the build leaves unwritten
        // show up.
        std::fill(std::begin(renderer->highlight_palette), std::end(renderer->highlight_palette), 0xAB);
        renderer->build_highlight_palette();
        expect_identity();
    }
}

}  // namespace
