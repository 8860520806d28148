// The built module loaded as a host loads it, established on an output
// device, drawing Index8 and RGB32 images through its slots 101 and 97; the
// device's pixels are checked one by one against the drawing rules.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/driver_setup.h"
#include "vexa/loader.h"
#include "vexa/vexa.h"

namespace {

constexpr std::int32_t Width = 40, Height = 6;
constexpr std::uint8_t Magic = 245;  // the default "Magic Color"
using Bytes = std::array<std::uint8_t, 4>;

// Grey entries (i, i, i) with alpha i, except entry 255, a second black:
// black is then found at index 0 (the lower of two), white's nearest is 254.
tarnwick_test::Palette_Colors test_palette() {
    tarnwick_test::Palette_Colors colors{};
    for (int i = 0; i < 255; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        colors[static_cast<std::size_t>(i)] = {v, v, v, v};
    }
    colors[255] = {0, 0, 0, 255};
    return colors;
}
const tarnwick_test::Palette_Colors palette = test_palette();

// The nearest palette entry by squared distance over the colour bytes, the
// lowest index on a tie.
std::uint8_t nearest(const Bytes& c) {
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < 256; ++i) {
        const VT_RGB32 e = palette[static_cast<std::size_t>(i)];
        const long d = (e.r - c[0]) * (e.r - c[0]) + (e.g - c[1]) * (e.g - c[1]) + (e.b - c[2]) * (e.b - c[2]);
        if (best_distance < 0 || d < best_distance) best = i, best_distance = d;
    }
    return static_cast<std::uint8_t>(best);
}

// The complement of entry i is grey 255 - i, entry 255 - i itself except for
// white, whose nearest is 254.
std::uint8_t highlighted_index(std::uint8_t v) { return v == 0 || v == 255 ? 254 : static_cast<std::uint8_t>(255 - v); }

// Diagonals x = y and x + y = 31 (mod 32); forwarded runs see them one column
// further right.
bool writer_pattern(std::int32_t x, std::int32_t y) { return ((x - y) & 31) == 0 || ((x + y) & 31) == 31; }
bool forwarder_pattern(std::int32_t x, std::int32_t y) { return writer_pattern(x - 1, y); }

Bytes complement(const Bytes& p) {
    return {static_cast<std::uint8_t>(255 - p[0]), static_cast<std::uint8_t>(255 - p[1]),
            static_cast<std::uint8_t>(255 - p[2]), p[3]};
}

Bytes blend(const Bytes& d, const Bytes& s) {
    const unsigned a = s[3];
    if (a == 255) return s;
    if (a == 0) return d;
    Bytes out{0, 0, 0, 255};
    for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>((s[k] * a + d[k] * (255 - a)) / 255);
    return out;
}

// The images, both 36 x 3 at device x 2 .. 37, rows 4 .. 2.
constexpr VT_DCI_Point image_start{2, 4}, image_end{37, 2};
constexpr std::int32_t image_width = 36, image_height = 3;

// Every fifth pixel is the magic colour; the two blacks sit at x = 4 in rows 4
// and 3, pattern pixels for the writers and the forwarders respectively.
std::uint8_t index_at(std::int32_t i, std::int32_t k) {
    if (i % 5 == 3) return Magic;
    if (i == 2 && k < 2) return k == 0 ? 0 : 255;
    return static_cast<std::uint8_t>(i * 7 + k * 13 + 1);
}
// Alphas 0, 1 .. 254 and 255 in turn; at x = 4 of row 4 a colour as near to
// entry 0 as to entry 255.
Bytes color_at(std::int32_t i, std::int32_t k) {
    static constexpr std::uint8_t alphas[] = {255, 0, 128, 1, 254, 77};
    if (i == 2 && k == 0) return {0, 0, 1, 255};
    return {static_cast<std::uint8_t>(i * 9 + k), static_cast<std::uint8_t>(255 - i * 5),
            static_cast<std::uint8_t>(i * k * 3), alphas[(i + k) % 6]};
}

// The clip contours: a rectangle whose inside holds the centres of device
// pixels x 4 .. 29, y 1 .. 3.
VT_Contour_Set clip_rectangle() {
    auto* data = new VT_Contour_Data;
    data->contours = {{{4, 1}, {30, 1}, {30, 4}, {4, 4}}};
    return VT_Contour_Set(data);
}
bool clipped(std::int32_t x, std::int32_t y) { return x < 4 || x > 29 || y < 1 || y > 3; }

const Bytes background_color{100, 50, 200, 255};
constexpr std::uint8_t background_index = 3;

struct Case {
    bool indexed;  // the device's colour system
    bool publishes_buffer;  // "Color Buffer" in the device's current options
    bool rgb32;  // the image drawn: RGB32 through slot 97, else Index8 through 101
    bool highlighted;
    bool masked;  // "Use Mask" on and the rendition clipped
};

std::string name_of(const Case& c) {
    return std::string(c.indexed ? "indexed" : "32-bit") + (c.publishes_buffer ? ", buffer" : ", no buffer") +
           (c.rgb32 ? ", RGB32" : ", Index8") + (c.highlighted ? ", highlighted" : ", plain") +
           (c.masked ? ", masked" : "");
}

// What the device holds at (x, y) after the case's image: its colour bytes,
// or the index in byte 0 in the indexed system.
Bytes expected_pixel(const Case& c, std::int32_t x, std::int32_t y) {
    const Bytes background = c.indexed ? Bytes{background_index, 0, 0, 0} : background_color;
    const std::int32_t i = x - image_start.x, k = image_start.y - y;
    if (i < 0 || i >= image_width || k < 0 || k >= image_height) return background;
    const bool written_into_buffer = c.publishes_buffer && c.indexed != c.rgb32;
    const bool mask_applies = c.masked && written_into_buffer;
    if (!c.rgb32) {
        const std::uint8_t v = index_at(i, k);
        if (v == Magic) return background;
        std::uint8_t out = v;
        if (mask_applies && clipped(x, y)) {
            if (!c.highlighted) return background;
            out = highlighted_index(v);  // highlighted drawing turns clipped pixels instead
        } else if (c.highlighted && (written_into_buffer ? writer_pattern(x, y) : forwarder_pattern(x, y))) {
            out = highlighted_index(v);
        }
        if (c.indexed) return {out, 0, 0, 0};
        const VT_RGB32 e = palette[out];
        return {e.r, e.g, e.b, e.a};
    }
    const Bytes p = color_at(i, k);
    // The indexed system's RGB32 action is the host's: every pixel, nearest index.
    if (c.indexed) return {nearest(p), 0, 0, 0};
    if (p[3] == 0 || (mask_applies && clipped(x, y))) return background;
    if (c.highlighted)
        return (written_into_buffer ? writer_pattern(x, y) : forwarder_pattern(x, y)) ? complement(p) : p;
    return written_into_buffer && !mask_applies ? blend(background, p) : p;
}

// A host's chain: driver, output device, and the module's renderer on it.
// Members go in reverse order, the module file last.
struct Chain {
    explicit Chain(const Case& c) {
        std::string error;
        module = VT_Module::open(TARNWICK_MODULE_PATH, error);
        if (!module) {
            ADD_FAILURE() << error;
            return;
        }
        driver = tarnwick_test::make_driver(palette, c.indexed ? 0 : 1);
        device.assign(VT_Output_Device::create(driver.get(), Width, Height, VT_Color_System{c.indexed ? 0 : 1},
                                               c.publishes_buffer));
        VT_Renderer_Data* below = device.get();
        renderer.assign(module->renderer_entry()(&below));
        if (c.masked) tarnwick_test::set_option(renderer->options, u"Use Mask", true);
        renderer->optimize_current_options();
        renderer->establish_all();
    }

    void fill_background(bool indexed) {
        const VT_Image& buffer = device->buffer();
        for (std::int32_t y = 0; y < Height; ++y)
            for (std::int32_t x = 0; x < Width; ++x) {
                if (indexed)
                    buffer.rows[y][x] = background_index;
                else
                    std::copy(background_color.begin(), background_color.end(), buffer.rows[y] + 4 * x);
            }
    }

    // As a host draws: the function of the renderer's slot, with the slot's
    // renderer first.
    void draw_index8(const VT_Rendition& rendition, VT_DCI_Point start, VT_DCI_Point end, std::int32_t row_step,
                     const std::uint8_t* pixels) {
        const Action_Slot& slot = renderer->actions[VT_Action::Draw_DCI_Index8_Image];
        vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(slot)(slot.renderer, &rendition, &start, &end, row_step,
                                                                 pixels);
    }
    void draw_rgb32(const VT_Rendition& rendition, VT_DCI_Point start, VT_DCI_Point end, std::int32_t row_step,
                    const VT_RGB32* pixels) {
        const Action_Slot& slot = renderer->actions[VT_Action::Draw_DCI_RGB32_Image];
        const VT_Packing packing{{0, 1, 2, 3}};
        vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(slot.renderer, &rendition, &start, &end, row_step,
                                                                pixels, 0, &packing);
    }

    Bytes pixel(bool indexed, std::int32_t x, std::int32_t y) const {
        const std::uint8_t* p = device->buffer().rows[y] + (indexed ? x : 4 * x);
        return indexed ? Bytes{p[0], 0, 0, 0} : Bytes{p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<VT_Module> module;
    VT_Counted_Pointer<VT_Driver_Data> driver;
    VT_Counted_Pointer<VT_Output_Device> device;
    VT_Counted_Pointer<VT_Renderer_Data> renderer;
};

// Compares every device pixel with expected(x, y), reporting the first few
// that differ.
template <class Expected> void expect_device(const Chain& chain, bool indexed, Expected expected) {
    int wrong = 0;
    for (std::int32_t y = 0; y < Height; ++y)
        for (std::int32_t x = 0; x < Width; ++x) {
            const Bytes want = expected(x, y), got = chain.pixel(indexed, x, y);
            if (want != got && ++wrong <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << "): " << int{got[0]} << " " << int{got[1]} << " "
                              << int{got[2]} << " " << int{got[3]} << ", expected " << int{want[0]} << " "
                              << int{want[1]} << " " << int{want[2]} << " " << int{want[3]};
        }
    EXPECT_EQ(wrong, 0);
}

TEST(Expectations, FollowTheNearestIndexRuleOfTheTestPalette) {
    EXPECT_EQ(nearest({0, 0, 0, 9}), 0);  // entries 0 and 255 tie
    EXPECT_EQ(nearest({10, 20, 30, 0}), 20);  // 200 against 203 for 19 and 21
    EXPECT_EQ(nearest({0, 0, 255, 255}), 85);
    EXPECT_EQ(nearest({255, 255, 255, 0}), 254);
    EXPECT_EQ(nearest({0, 1, 1, 0}), 1);
}

TEST(ModuleOnOutputDevice, DrawsEveryImageAsTheRulesSay) {
    // Rows 5 pixels longer than the image, so the row step is not the width.
    std::vector<std::uint8_t> indices(static_cast<std::size_t>((image_width + 5) * image_height), 0);
    std::vector<VT_RGB32> colors(indices.size(), VT_RGB32{0, 0, 0, 0});
    for (std::int32_t k = 0; k < image_height; ++k)
        for (std::int32_t i = 0; i < image_width; ++i) {
            const auto n = static_cast<std::size_t>(k * (image_width + 5) + i);
            indices[n] = index_at(i, k);
            const Bytes p = color_at(i, k);
            colors[n] = {p[0], p[1], p[2], p[3]};
        }

    for (int bits = 0; bits < 32; ++bits) {
        const Case c{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
        SCOPED_TRACE(name_of(c));
        Chain chain(c);
        ASSERT_TRUE(chain.renderer);
        chain.fill_background(c.indexed);
        VT_Rendition rendition{c.highlighted ? 0 : 64, c.masked ? clip_rectangle() : VT_Contour_Set()};
        if (c.rgb32)
            chain.draw_rgb32(rendition, image_start, image_end, 4 * (image_width + 5), colors.data());
        else
            chain.draw_index8(rendition, image_start, image_end, image_width + 5, indices.data());
        expect_device(chain, c.indexed, [&](std::int32_t x, std::int32_t y) { return expected_pixel(c, x, y); });
    }
}

}  // namespace
