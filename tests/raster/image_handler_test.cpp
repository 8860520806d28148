// Routing of the four image handlers by highlight_mode and "ZOLT Magic
// color", and the one-time build of the highlight palette.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "module/image_handlers.h"
#include "module/renderer.h"
#include "support/call_expectations.h"
#include "support/driver_setup.h"
#include "support/recording_renderer.h"

using tarnwick::CTarnwick;
using tarnwick::Draw_DCI_Index8_To_Buffer;
using tarnwick::Draw_DCI_Index8_To_Next;
using tarnwick::Draw_DCI_RGB32_To_Buffer;
using tarnwick::Draw_DCI_RGB32_To_Next;

namespace {

using tarnwick_test::Expected_Call;
using tarnwick_test::Index8;
using tarnwick_test::Recording_Renderer;
using tarnwick_test::RGB32;
using tarnwick_test::Scratch;
using tarnwick_test::word;

// This index is left out wherever the expected calls split a row: drawing {7, M, 8, 9} from x = 1
// skips x = 2. The grey ramp would map it to 10, a value no expectation contains.
constexpr std::uint8_t M = 245;

// Every value but 64 means highlighted drawing.
const std::int32_t highlighted_modes[] = {63, 65, 0, -64, INT32_MIN};
// The buffer tests walk this list and pick the expected pixel by comparing with 64. The forwarding
// tests use the list above and add their mode 64 cases by hand.
const std::int32_t all_modes[] = {64, 63, 65, 0, -64, INT32_MIN};

// GoogleTest makes a new fixture for each test, but the cases looped over inside one test share
// `below` and `rendition`. Such a loop therefore sets highlight_mode for each case and, where
// calls are expected, clears the log first.
class ImageHandlers : public ::testing::Test {
protected:
    // A renderer on `below` with its highlight palette built from the grey
    // ramp (i maps to 255 - i) and, when given, a "ZOLT Magic color" in its
    // options. Each case gets its own, as an option cannot be taken out of a
    // table again.
    struct Renderer {
        // The palette is built here, before a test draws anything, so these tests don't depend on
        // which handler would build it. An empty `zolt` leaves the option absent, which is a case
        // of its own and not the same as false.
        Renderer(VT_Renderer_Data** below, std::optional<bool> zolt) : r(below) {
            r.build_highlight_palette();
            if (zolt) tarnwick_test::set_option(r.options, u"ZOLT Magic color", *zolt);
        }
        // A colour buffer of `bits_per_pixel` with every byte `fill`.
        const VT_Image& use_color_buffer(std::int32_t bits_per_pixel, std::uint8_t fill) {
            // The size matches the 40 x 4 given to `below`. Filling goes through the row pointers,
            // so it doesn't depend on the order in which the rows lie in memory.
            VT_Image* image = VT_Image::create(40, 4, bits_per_pixel);
            for (std::int32_t y = 0; y < image->height; ++y) std::fill_n(image->rows[y], image->row_bytes, fill);
            r.color_buffer.assign(image);
            return *image;
        }
        CTarnwick r;
    };

    // Passing the fixture's own rendition means a test has to draw with that same object, changing
    // its mode in place, rather than with a copy.
    template <class Pixel> void expect(const std::vector<Expected_Call>& expected, const std::vector<Pixel>& source) {
        tarnwick_test::expect_calls(below, expected, &rendition, source);
    }

    // Members are initialised in declaration order: `below` takes the driver's pointer and
    // `below_data` the address of `below`, so these three must stay in this order.
    VT_Counted_Pointer<VT_Driver_Data> driver = tarnwick_test::make_driver(tarnwick_test::grey_ramp(), std::nullopt);
    Recording_Renderer below{driver.get(), VT_Int_XY{40, 4}, VT_Color_System{1}};
    // The renderer constructor takes a pointer to a base-class pointer. The address of a
    // Recording_Renderer pointer would not convert to that, hence this separate variable.
    VT_Renderer_Data* below_data = &below;
    // ZoltMagicColorIsLookedUpForEveryImage draws with this as constructed and expects plain runs,
    // so it relies on the default highlight_mode counting as plain.
    VT_Rendition rendition;
};

const std::optional<bool> zolt_values[] = {std::nullopt, true, false};

// The outer test asks whether a value is present and the inner one what it is, so an optional
// holding false gives "false", not "absent".
const char* zolt_name(std::optional<bool> zolt) { return zolt ? (*zolt ? "true" : "false") : "absent"; }

// One row at device (1, 0) .. (4, 0): x = 1 is a pattern pixel for the
// forwarders (phase 0 on row 0), x = 0 and 31 for the writers.
const VT_DCI_Point row_start{1, 0}, row_end{4, 0};

TEST_F(ImageHandlers, Index8ToNextRoutesByHighlightModeAndZoltMagicColor) {
    // Four pixels and two bytes of padding make the row step 6, which tells a step handed on
    // unchanged from one set to a run's length.
    const std::vector<std::uint8_t> image = {7, M, 8, 9, /* padding */ 0, 0};
    // Plain drawing cuts the row at M and points into the caller's image: pixel 0 goes to x = 1,
    // and pixels 2 and 3 go to x = 3 and 4. Each run's row step is its own pixel count, 1 and 2,
    // not the image's 6.
    const std::vector<Expected_Call> runs = {{Index8, {1, 0}, {1, 0}, 1, image.data(), {{7}}},
                                             {Index8, {3, 0}, {4, 0}, 2, image.data() + 2, {{8, 9}}}};
    // With the option false, M is forwarded like any other index, in a single call with the
    // original step and pointer.
    const std::vector<Expected_Call> unchanged = {{Index8, row_start, row_end, 6, image.data(), {{7, M, 8, 9}}}};
    // Highlighted drawing leaves M out even when the option is false. At x = 1 the 7 becomes 248,
    // while 8 and 9 are copied. Scratch stands where the plain cases name an address inside the
    // image.
    const std::vector<Expected_Call> highlighted = {{Index8, {1, 0}, {1, 0}, 0, Scratch, {{255 - 7}}},
                                                    {Index8, {3, 0}, {4, 0}, 0, Scratch, {{8, 9}}}};
    struct Case {
        std::optional<bool> zolt;
        std::int32_t mode;
        // A reference, so the vectors above must outlive `cases`.
        const std::vector<Expected_Call>& expected;
    };
    // In mode 64 an absent option acts like true; only an explicit false keeps the row whole. The
    // loop below adds 3 x 5 highlighted cases, which ignore the option.
    std::vector<Case> cases = {{std::nullopt, 64, runs}, {true, 64, runs}, {false, 64, unchanged}};
    for (std::optional<bool> zolt : zolt_values)
        for (std::int32_t mode : highlighted_modes) cases.push_back({zolt, mode, highlighted});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zolt " << zolt_name(c.zolt) << ", mode " << c.mode);
        below.log.clear();
        Renderer t(&below_data, c.zolt);
        rendition.highlight_mode = c.mode;
        Draw_DCI_Index8_To_Next(&t.r, &rendition, &row_start, &row_end, 6, image.data());
        expect(c.expected, image);
    }
}

// One renderer draws the same image twice with the option changed in between. The log is not
// cleared, so the expected list covers both draws in order: two runs, then one whole row. A value
// remembered from the first draw would give four runs.
TEST_F(ImageHandlers, ZoltMagicColorIsLookedUpForEveryImage) {
    const std::vector<std::uint8_t> image = {7, M, 8};
    const VT_DCI_Point start{0, 0}, end{2, 0};
    Renderer t(&below_data, true);
    Draw_DCI_Index8_To_Next(&t.r, &rendition, &start, &end, 3, image.data());
    tarnwick_test::set_option(t.r.options, u"ZOLT Magic color", false);
    Draw_DCI_Index8_To_Next(&t.r, &rendition, &start, &end, 3, image.data());
    expect(std::vector<Expected_Call>{{Index8, {0, 0}, {0, 0}, 1, image.data(), {{7}}},
                                      {Index8, {2, 0}, {2, 0}, 1, image.data() + 2, {{8}}},
                                      {Index8, start, end, 3, image.data(), {{7, M, 8}}}},
           image);
}

TEST_F(ImageHandlers, Index8HandedOnUnchangedGoesToTheNextSlotsRenderer) {
    // The same start and end objects' values, row step and pixel pointer, in
    // one call of the next renderer's slot function with its own renderer.
    Recording_Renderer other{nullptr, VT_Int_XY{40, 4}, VT_Color_System{1}};
    // The slot's renderer differs from `below`, so a forwarder that called `below` itself would
    // fill the wrong log. The call is expected to arrive even though the slot's enabled field is
    // 0.
    below.actions[Index8].renderer = &other;
    below.actions[Index8].enabled = 0;
    // The option must be false here, or the row made up entirely of M would not be handed on.
    Renderer t(&below_data, false);
    const std::vector<std::uint8_t> image = {M, M, M, M, 1, 2, 3, 4};
    const VT_DCI_Point start{-5, 9}, end{-2, 8};
    // The step is negative, so the pointer names the row that is last in memory: {1, 2, 3, 4} goes
    // to device row 9, then four bytes back the row of M goes to device row 8.
    Draw_DCI_Index8_To_Next(&t.r, &rendition, &start, &end, -4, image.data() + 4);
    EXPECT_TRUE(below.log.empty());
    tarnwick_test::expect_calls(other, {{Index8, start, end, -4, image.data() + 4, {{1, 2, 3, 4}, {M, M, M, M}}}},
                                &rendition, image);
}

TEST_F(ImageHandlers, Index8ToBufferWritesPlainOnlyForMode64) {
    // Rows 1 and 0 at x = 0 .. 3: writer pattern pixels are (1, 1) and (0, 0).
    const std::vector<std::uint8_t> image = {10, 11, 12, M, 20, 21, 22, M};
    // The start row lies above the end row, so the first four source bytes land on device row 1
    // and the next four on row 0.
    const VT_DCI_Point start{0, 1}, end{3, 0};
    for (std::optional<bool> zolt : zolt_values)
        for (std::int32_t mode : all_modes) {
            SCOPED_TRACE(testing::Message() << "zolt " << zolt_name(zolt) << ", mode " << mode);
            Renderer t(&below_data, zolt);
            rendition.highlight_mode = mode;
            const VT_Image& buffer = t.use_color_buffer(8, 3);
            Draw_DCI_Index8_To_Buffer(&t.r, &rendition, &start, &end, 4, image.data());
            const bool plain = mode == 64;
            // Five bytes are compared for a four-pixel row, so a write one past the end would show
            // as something other than the fill value 3.
            const std::vector<std::uint8_t> row1(buffer.rows[1], buffer.rows[1] + 5);
            const std::vector<std::uint8_t> row0(buffer.rows[0], buffer.rows[0] + 5);
            // Column 1 becomes 244 in the highlighted modes. Column 3 keeps the fill in all 18
            // cases, as this handler leaves M undrawn whatever the option says.
            EXPECT_EQ(row1,
                      (std::vector<std::uint8_t>{10, plain ? std::uint8_t{11} : std::uint8_t{255 - 11}, 12, 3, 3}));
            EXPECT_EQ(row0,
                      (std::vector<std::uint8_t>{plain ? std::uint8_t{20} : std::uint8_t{255 - 20}, 21, 22, 3, 3}));
        }
    // The log is not cleared inside the loops, so this one check covers every case.
    EXPECT_TRUE(below.log.empty());
}

TEST_F(ImageHandlers, RGB32ToNextRoutesByHighlightMode) {
    // Alpha 0 splits the row much as M does for Index8. Alpha 128 still counts as drawn and is
    // forwarded unblended.
    const VT_RGB32 opaque{10, 20, 30, 255}, clear{1, 2, 3, 0}, half{40, 50, 60, 128};
    const std::vector<VT_RGB32> image = {opaque, clear, half, half};
    // Row steps are in bytes here: 4 for the single pixel and 8 for the pair.
    const std::vector<Expected_Call> runs = {{RGB32, {1, 0}, {1, 0}, 4, image.data(), {{word(opaque)}}},
                                             {RGB32, {3, 0}, {4, 0}, 8, image.data() + 2, {{word(half), word(half)}}}};
    // Inverting complements the three colour bytes, 10, 20, 30 to 245, 235, 225, and keeps alpha
    // at 255.
    const std::vector<Expected_Call> highlighted = {{RGB32, {1, 0}, {1, 0}, 0, Scratch, {{word({245, 235, 225, 255})}}},
                                                    {RGB32, {3, 0}, {4, 0}, 0, Scratch, {{word(half), word(half)}}}};
    std::vector<std::pair<std::int32_t, const std::vector<Expected_Call>*>> cases = {{64, &runs}};
    for (std::int32_t mode : highlighted_modes) cases.push_back({mode, &highlighted});
    const VT_Packing other_packing{{9, 9, 9, 9}};
    for (std::optional<bool> zolt : zolt_values)
        for (const auto& [mode, expected] : cases) {
            SCOPED_TRACE(testing::Message() << "zolt " << zolt_name(zolt) << ", mode " << mode);
            below.log.clear();
            Renderer t(&below_data, zolt);
            rendition.highlight_mode = mode;
            // The handler's own count and packing are not passed on.
            Draw_DCI_RGB32_To_Next(&t.r, &rendition, &row_start, &row_end, 16, image.data(), 7, &other_packing);
            expect(*expected, image);
        }
}

TEST_F(ImageHandlers, RGB32ToBufferBlendsOnlyForMode64) {
    // Row 0 at x = 0 .. 2 over [100, 100, 100, 100]: x = 0 is a writer pattern
    // pixel. Plain drawing blends alpha 128; highlighted drawing copies.
    const VT_RGB32 opaque{10, 20, 30, 255}, half{200, 0, 100, 128}, clear{1, 2, 3, 0};
    const std::vector<VT_RGB32> image = {opaque, half, clear};
    const VT_DCI_Point start{0, 0}, end{2, 0};
    const VT_RGB32 background{100, 100, 100, 100};
    // (200 * 128 + 100 * 127) / 255 = 150, (0 + 12700) / 255 = 49, (12800 + 12700) / 255 = 100.
    const VT_RGB32 blended{150, 49, 100, 255};
    for (std::optional<bool> zolt : zolt_values)
        for (std::int32_t mode : all_modes) {
            SCOPED_TRACE(testing::Message() << "zolt " << zolt_name(zolt) << ", mode " << mode);
            Renderer t(&below_data, zolt);
            rendition.highlight_mode = mode;
            // Filling every byte with 100 gives the `background` colour, its alpha included.
            const VT_Image& buffer = t.use_color_buffer(32, 100);
            Draw_DCI_RGB32_To_Buffer(&t.r, &rendition, &start, &end, 12, image.data(), 0, nullptr);
            const auto* row = reinterpret_cast<const VT_RGB32*>(buffer.rows[0]);
            const bool plain = mode == 64;
            EXPECT_EQ(word(row[0]), word(plain ? opaque : VT_RGB32{245, 235, 225, 255}));
            // The highlighted copy keeps alpha 128 as it is, whereas the plain blend stores 255.
            EXPECT_EQ(word(row[1]), word(plain ? blended : half));
            EXPECT_EQ(word(row[2]), word(background));
            // Column 3 lies just past the end point and must stay untouched.
            EXPECT_EQ(word(row[3]), word(background));
        }
    EXPECT_TRUE(below.log.empty());
}

// ---- The highlight palette -----------------------------------------------

class PaletteBuild : public ::testing::Test {
protected:
    static tarnwick_test::Palette_Colors one_colour() {
        tarnwick_test::Palette_Colors colors{};
        colors.fill(VT_RGB32{50, 60, 70, 255});
        return colors;
    }

    VT_Counted_Pointer<VT_Driver_Data> driver = tarnwick_test::make_driver(tarnwick_test::grey_ramp(), std::nullopt);
    Recording_Renderer below{driver.get(), VT_Int_XY{40, 4}, VT_Color_System{1}};
    VT_Renderer_Data* below_data = &below;
    // Unlike the Renderer helper above, this one doesn't build the palette, so the ready flag
    // shows what the handlers themselves did.
    CTarnwick r{&below_data};
    VT_Rendition plain;
    // Mode 0 stands for any value but 64.
    VT_Rendition highlighted{0, {}};
};

TEST_F(PaletteBuild, RGB32ImagesNeverBuildIt) {
    const std::vector<VT_RGB32> image = {{1, 2, 3, 255}};
    r.color_buffer.assign(VT_Image::create(4, 4, 32));
    // Both renditions go through both handlers before the flag is checked, so highlighted RGB32
    // drawing is covered as well.
    for (const VT_Rendition* rendition : {&plain, &highlighted}) {
        const VT_DCI_Point start{0, 0}, end{0, 0};
        Draw_DCI_RGB32_To_Next(&r, rendition, &start, &end, 4, image.data(), 256, nullptr);
        Draw_DCI_RGB32_To_Buffer(&r, rendition, &start, &end, 4, image.data(), 256, nullptr);
    }
    EXPECT_FALSE(r.highlight_palette_ready);
}

TEST_F(PaletteBuild, TheFirstIndex8ImageBuildsItOnceEvenWhenPlain) {
    using Handler = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*, const VT_DCI_Point*,
                             std::int32_t, const std::uint8_t*);
    for (Handler handler : {&Draw_DCI_Index8_To_Next, &Draw_DCI_Index8_To_Buffer}) {
        SCOPED_TRACE(handler == &Draw_DCI_Index8_To_Next ? "to next" : "to buffer");
        // The ready flag belongs to the renderer, so each handler needs a new one to be the first
        // to build the table.
        CTarnwick fresh{&below_data};
        VT_Image* buffer = VT_Image::create(4, 4, 8);
        fresh.color_buffer.assign(buffer);
        // The previous round left the shared driver with the one-colour palette, so the ramp has
        // to be restored before the first draw.
        tarnwick_test::set_driver_palette(*driver, tarnwick_test::grey_ramp());
        const std::uint8_t pixel = 7;
        // Device (0, 0) is a pattern pixel both for the writers and the
        // forwarders.
        const VT_DCI_Point start{0, 0}, end{0, 0};

        handler(&fresh, &plain, &start, &end, 1, &pixel);
        ASSERT_TRUE(fresh.highlight_palette_ready);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(fresh.highlight_palette[i], 255 - i) << "entry " << i;

        // A palette of one colour would map every index to 0; the table
        // built from the grey ramp stays in use.
        tarnwick_test::set_driver_palette(*driver, one_colour());
        // Drops the plain draw's call, so that the highlighted one is the only entry counted
        // below.
        below.log.clear();
        handler(&fresh, &highlighted, &start, &end, 1, &pixel);
        if (handler == &Draw_DCI_Index8_To_Next) {
            ASSERT_EQ(below.log.size(), 1u);
            EXPECT_EQ(below.calls()[0].pixels, std::vector<std::uint32_t>{255 - 7});
        } else {
            // The plain draw left 7 here. The highlighted draw must replace it with 248; a table
            // rebuilt from the single colour would give 0.
            EXPECT_EQ(buffer->rows[0][0], 255 - 7);
        }
    }
}

}  // namespace
