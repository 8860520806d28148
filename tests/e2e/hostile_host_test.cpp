// The loaded module under a careless or hostile host: option values of the
// wrong kind or type where it expects a colour buffer, a palette or a mask
// cache; renderers with nowhere to draw; serials past 2^32; one mask cache
// shared by renderers of different window sizes. Each case must end without
// a fault or a sanitizer report, change no byte outside the host's real
// images, and draw what a well-formed host would have drawn in its place.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vexa/loader.h"
#include "vexa/vexa.h"

namespace {

constexpr std::int32_t Width = 24, Height = 16;

// The static loads the module on the first call and keeps it until the process ends, so renderers
// of every test run code that is still mapped. A failed load is reported once, by the test that
// came first; each later call just returns null.
VX_Renderer_Function module_entry() {
    static const std::unique_ptr<VT_Module> module = [] {
        std::string error;
        std::unique_ptr<VT_Module> opened = VT_Module::open(TARNWICK_MODULE_PATH, error);
        if (!opened) ADD_FAILURE() << error;
        return opened;
    }();
    return module ? module->renderer_entry() : nullptr;
}

// Hands over the address of its own parameter, so a null `below` still gives the entry a valid
// place to read from: that is the bottom of a chain, unlike entry(nullptr), which has no place to
// read. The caller owns the result.
std::unique_ptr<VT_Renderer_Data> renderer_on(VT_Renderer_Data* below) {
    VX_Renderer_Function entry = module_entry();
    return std::unique_ptr<VT_Renderer_Data>(entry ? entry(&below) : nullptr);
}

// Entry i is (i, 255 - i, 7i) with alpha 255.
VT_Counted_Pointer<VT_Palette_Data> make_palette() {
    VT_Counted_Pointer<VT_Palette_Data> palette(new VT_Palette_Data);
    for (int i = 0; i < 256; ++i)
        palette->entries[i].color = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                     static_cast<std::uint8_t>(i * 7), 255};
    return palette;
}

// The palette option is built with a null untyped pointer and then set to the caller's value, so a
// test can put a value of any kind there, not just a palette. The colour system is 0 for indexed
// devices and 1 for 32-bit ones.
VT_Counted_Pointer<VT_Driver_Data> make_driver(std::int32_t color_system, const VT_Option_Value& palette) {
    VT_Counted_Pointer<VT_Driver_Data> driver(new VT_Driver_Data);
    VT_Option option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
    option.set(palette);
    driver->options.add(option);
    driver->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, color_system));
    return driver;
}

void set_value(VT_Renderer_Data& renderer, std::u16string_view name, const VT_Option_Value& value) {
    VT_Option* option = renderer.options.find(name);
    // A fatal assertion leaves only this helper, not the test that called it, so a missing option
    // is recorded as a failure while the test goes on with the value unset.
    ASSERT_NE(option, nullptr) << "no option of that name";
    option->set(value);
    renderer.update_current_options();
}

void draw_rgb32(VT_Renderer_Data& renderer, const VT_Rendition& rendition, VT_DCI_Point start, std::int32_t width,
                std::int32_t height, const VT_RGB32* pixels) {
    // Both corners are inclusive and y falls as image rows advance: a 24 x 16 image started at (0,
    // 15) ends at (23, 0), its first source row on device row 15.
    const VT_DCI_Point end{start.x + width - 1, start.y - height + 1};
    const VT_Packing packing{{0, 1, 2, 3}};
    // Calls through the slot as a host would, with the renderer stored in the slot rather than the
    // one passed in. The two differ when a slot was left to a renderer further down. The row step
    // is in bytes, 4 * 24 = 96 for a row of 24 pixels.
    const Action_Slot& slot = renderer.actions[VT_Action::Draw_DCI_RGB32_Image];
    vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(slot.renderer, &rendition, &start, &end, 4 * width, pixels,
                                                            0, &packing);
}

void draw_index8(VT_Renderer_Data& renderer, const VT_Rendition& rendition, VT_DCI_Point start, std::int32_t width,
                 std::int32_t height, const std::uint8_t* pixels) {
    // The same inclusive corners as for RGB32, but with one byte a pixel the row step equals the
    // width.
    const VT_DCI_Point end{start.x + width - 1, start.y - height + 1};
    const Action_Slot& slot = renderer.actions[VT_Action::Draw_DCI_Index8_Image];
    vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(slot)(slot.renderer, &rendition, &start, &end, width, pixels);
}

// A whole-window source: opaque RGB32 pixels, or indices that avoid the
// magic colour 245, all different from the device's zeroed buffer.
std::vector<VT_RGB32> window_rgb32(std::int32_t width, std::int32_t height) {
    std::vector<VT_RGB32> pixels;
    // The first channel runs from 1 to 200 and alpha is 255, so no source pixel equals a zeroed
    // device pixel and a skipped pixel can't pass for a drawn one. The other channels wrap at 256,
    // which makes neighbouring rows differ.
    for (std::int32_t i = 0; i < width * height; ++i)
        pixels.push_back({static_cast<std::uint8_t>(1 + i % 200), static_cast<std::uint8_t>(i / 7),
                          static_cast<std::uint8_t>(3 * i), 255});
    return pixels;
}
std::vector<std::uint8_t> window_index8(std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> pixels;
    // Indices run from 1 to 200 and start over: 0 would look like the cleared buffer, and 245
    // would be left out as transparent.
    for (std::int32_t i = 0; i < width * height; ++i) pixels.push_back(static_cast<std::uint8_t>(1 + i % 200));
    return pixels;
}

// Pixel (x, y) of the device, as four bytes or one index.
std::uint32_t device_pixel(const VT_Output_Device& device, std::int32_t x, std::int32_t y) {
    const VT_Image& buffer = device.buffer();
    const int bytes = buffer.bits_per_pixel / 8;
    // Starts at zero because an indexed pixel fills just one of the four bytes. source_pixel
    // builds its value the same way, so the two compare equal on either byte order.
    std::uint32_t value = 0;
    std::memcpy(&value, buffer.rows[y] + x * bytes, static_cast<std::size_t>(bytes));
    return value;
}
// Pixel (x, y) of a whole-window source drawn at (0, height - 1).
std::uint32_t source_pixel(const void* pixels, int bytes, std::int32_t width, std::int32_t height, std::int32_t x,
                           std::int32_t y) {
    std::uint32_t value = 0;
    // Source row 0 is the top device row, height - 1, so y is turned round. In a 24 x 16 source,
    // device pixel (2, 15) is source pixel 2, and (0, 0) is source pixel 15 * 24 = 360.
    const auto* at = static_cast<const std::uint8_t*>(pixels) + ((height - 1 - y) * width + x) * bytes;
    std::memcpy(&value, at, static_cast<std::size_t>(bytes));
    return value;
}

// Goes through the row table instead of clearing one block, so it needs no assumption about how
// the rows lie in memory. Tests that draw twice call it in between, or pixels of the earlier image
// would remain where the later one is clipped.
void clear_buffer(VT_Output_Device& device) {
    const VT_Image& buffer = device.buffer();
    for (std::int32_t y = 0; y < buffer.height; ++y)
        std::memset(buffer.rows[y], 0, static_cast<std::size_t>(buffer.width * buffer.bits_per_pixel / 8));
}

// Whether the host's own mask of `contours` for a window of that size
// clips device pixel (x, y) away.
std::vector<bool> clipped_pixels(VT_Contour_Data* contours, std::int32_t width, std::int32_t height) {
    // The expected clip comes from a mask rasterized here, apart from any cache the renderer uses,
    // so a stale or mixed-up mask in the renderer shows as a difference.
    Frame_Buffer_Mask mask;
    mask.establish_configuration(width, height, 0, 0);
    mask.clear_and_rasterize_mask(VT_Contour_Set(contours));
    std::vector<bool> clipped;
    // Row by row from y = 0, so pixel (x, y) is entry y * width + x. A set bit means clipped, and
    // the leftmost pixel of a byte is its top bit: x = 10 is byte 1, bit 0x80 >> 2 = 0x20.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            clipped.push_back((mask.image->rows[y][x >> 3] & (0x80u >> (x & 7))) != 0);
    return clipped;
}

VT_Counted_Pointer<VT_Contour_Data> contours_of(std::vector<std::vector<VT_Contour_Point>> shapes) {
    VT_Counted_Pointer<VT_Contour_Data> data(new VT_Contour_Data);
    data->contours = std::move(shapes);
    return data;
}

// The first device pixel that differs from a whole-window RGB32 source drawn
// through `clipped` (pixels clipped away keep the zeroed buffer), or "".
std::string first_wrong_pixel(const VT_Output_Device& device, const std::vector<VT_RGB32>& source,
                              const std::vector<bool>& clipped) {
    const VT_Image& buffer = device.buffer();
    for (std::int32_t y = 0; y < buffer.height; ++y)
        for (std::int32_t x = 0; x < buffer.width; ++x) {
            // `clipped` must have one entry for each pixel of the device buffer, in the row order
            // clipped_pixels gives; a vector made for another window size would be read at the
            // wrong places or past its end.
            const bool drawn = !clipped[static_cast<std::size_t>(y * buffer.width + x)];
            const std::uint32_t expected =
                drawn ? source_pixel(source.data(), 4, buffer.width, buffer.height, x, y) : 0u;
            if (device_pixel(device, x, y) != expected) {
                std::ostringstream place;
                // The words follow from what was expected, not from what was found: \"not drawn\"
                // covers each value other than the source pixel, and \"drawn\" each value other
                // than zero in the clipped area.
                place << '(' << x << ", " << y << ") " << (drawn ? "not drawn" : "drawn");
                return place.str();
            }
        }
    // The empty string stands for a full match, so callers compare with \"\" and a failure prints
    // the place of the first difference.
    return "";
}

std::vector<std::uint8_t> bytes_of(const VT_Palette_Data& palette) {
    std::vector<std::uint8_t> bytes(sizeof palette.entries);
    std::memcpy(bytes.data(), palette.entries, bytes.size());
    return bytes;
}
std::vector<std::uint8_t> bytes_of(const VT_Image& image) {
    std::vector<std::uint8_t> bytes;
    // Copies just the bytes that hold pixels; whatever may lie between the end of one row and the
    // start of the next isn't compared.
    const std::int32_t row = image.width * image.bits_per_pixel / 8;
    for (std::int32_t y = 0; y < image.height; ++y) bytes.insert(bytes.end(), image.rows[y], image.rows[y] + row);
    return bytes;
}

// Objects a hostile value may point at, with what they held when made, to
// show that nothing wrote into them.
struct Bystanders {
    // Runs after the member initializers, so the buffers and objects exist when they are filled.
    // The three snapshots come last: taken sooner, they would hold the contents from before the
    // fill and expect_untouched would fail with nobody having written.
    Bystanders() {
        // The values wrap at 256 (entry 20 is 260 - 256 = 4), and since 13 is odd any 256
        // neighbouring bytes all differ, so a block moved or filled by a stray write is visible.
        for (std::size_t i = 0; i < target.size(); ++i) target[i] = static_cast<std::uint8_t>(i * 13);
        // Every 8-byte word of the palette points at the row table, and
        // every row of it at `target`: a palette taken for an image has its
        // rows there.
        const std::uint8_t* table = reinterpret_cast<const std::uint8_t*>(row_table.data());
        for (VT_Palette_Entry& entry : palette->entries) std::memcpy(&entry, &table, sizeof table);
        for (std::int32_t y = 0; y < image->height; ++y)
            for (std::int32_t x = 0; x < image->width; ++x) image->rows[y][x] = static_cast<std::uint8_t>(x ^ y);
        palette_bytes = bytes_of(*palette);
        image_bytes = bytes_of(*image);
        target_bytes = target;
    }
    // Compares contents with the snapshots, and the row table with the present address of
    // `target`. A test that resizes `target` therefore has to refill the table and renew
    // target_bytes before calling this.
    void expect_untouched() const {
        EXPECT_EQ(bytes_of(*palette), palette_bytes) << "the palette was written";
        EXPECT_EQ(bytes_of(*image), image_bytes) << "the image was written";
        EXPECT_EQ(target, target_bytes) << "memory a forged row table points at was written";
        for (std::uint8_t* row : row_table) EXPECT_EQ(row, target.data()) << "the row table was written";
    }

    // Must stay declared ahead of row_table, whose initializer takes the address of these bytes:
    // members are initialized in the order of declaration.
    std::vector<std::uint8_t> target = std::vector<std::uint8_t>(4096);
    std::array<std::uint8_t*, 64> row_table{[this] {
        std::array<std::uint8_t*, 64> rows{};
        rows.fill(target.data());
        return rows;
    }()};
    VT_Counted_Pointer<VT_Palette_Data> palette{new VT_Palette_Data};
    VT_Shared_Image image{VT_Image::create(16, 4, 8)};
    std::vector<std::uint8_t> palette_bytes, image_bytes, target_bytes;
};

// A named way to make one wrong option value. It is a function of the bystanders, not a finished
// value, because each case builds new ones and the pointer has to lead to those.
struct Hostile_Value {
    const char* name;
    std::function<VT_Option_Value(Bystanders&)> make;
};
// None of these is a mask cache, but each could be taken for one by code that looks at the bits
// alone: two counted objects of other types, a raw pointer to real memory, and numbers that would
// turn into addresses such as 0x1000.
const Hostile_Value Values_That_Are_No_Cache[] = {
    {"a palette", [](Bystanders& b) { return VT_Option_Value(b.palette.get()); }},
    {"an image", [](Bystanders& b) { return VT_Option_Value(b.image.get()); }},
    {"an integer", [](Bystanders&) { return VT_Option_Value(std::int32_t{0x1000}); }},
    {"a boolean", [](Bystanders&) { return VT_Option_Value(true); }},
    {"an untyped pointer", [](Bystanders& b) { return VT_Option_Value(static_cast<void*>(b.row_table.data())); }},
};

// Puts each wrong value where a mask cache is expected, by two routes, and asks for a clipped
// draw. The value must be replaced by a working cache, the picture must match the host's own mask,
// and the object the value pointed at must keep its bytes.
TEST(HostileHost, MaskCacheOfAnotherTypeIsNoCacheAndOneIsMade) {
    const VT_Counted_Pointer<VT_Palette_Data> palette = make_palette();
    const auto driver = make_driver(1, VT_Option_Value(palette.get()));
    const auto clip = contours_of({{{2, 1}, {14, 1}, {14, 11}, {2, 11}}});
    const std::vector<bool> clipped = clipped_pixels(clip.get(), Width, Height);
    const std::vector<VT_RGB32> source = window_rgb32(Width, Height);
    for (const bool inherited : {false, true}) {
        for (const Hostile_Value& value : Values_That_Are_No_Cache) {
            SCOPED_TRACE(std::string(value.name) + (inherited ? ", inherited from below" : ", set directly"));
            Bystanders bystanders;
            std::unique_ptr<VT_Output_Device> device(
                VT_Output_Device::create(driver.get(), Width, Height, VT_Color_System{1}, true));
            ASSERT_NE(device, nullptr);
            // The inherited value has to be on the device before renderer_on is called, since it
            // is meant to be found while the new renderer is set up on the device. It goes into
            // both option lists so that either one shows it.
            if (inherited) {
                // Another party's chain-scope option of the same name.
                VT_Option other(u"Mask Cache", VT_Option_Enum::Chain, std::int32_t{0});
                other.set(value.make(bystanders));
                device->options.add(other);
                device->current_options.add(other);
            }
            std::unique_ptr<VT_Renderer_Data> renderer = renderer_on(device.get());
            ASSERT_NE(renderer, nullptr);
            if (!inherited) set_value(*renderer, u"Mask Cache", value.make(bystanders));
            // Turned on before establish_all, so that the draw below, whose rendition has a clip,
            // needs a mask and with it a cache.
            set_value(*renderer, u"Use Mask", VT_Option_Value(true));
            EXPECT_EQ(renderer->establish_all(), 0);

            // A cache of the module's own took the value's place.
            const void* published = renderer->options.find(u"Mask Cache")->value().as_pointer();
            EXPECT_NE(published, nullptr);
            // A published pointer that isn't null might still be the value that was put in, so it
            // is compared with each object the bystanders could have offered.
            for (const void* bystander :
                 {static_cast<const void*>(bystanders.palette.get()), static_cast<const void*>(bystanders.image.get()),
                  static_cast<const void*>(bystanders.row_table.data())})
                EXPECT_NE(published, bystander);

            VT_Rendition rendition;
            rendition.clip_contours = VT_Contour_Set(clip.get());
            draw_rgb32(*renderer, rendition, {0, Height - 1}, Width, Height, source.data());
            EXPECT_EQ(first_wrong_pixel(*device, source, clipped), "");
            bystanders.expect_untouched();
            // Ends the renderer while the device below it and the bystanders are still alive,
            // inside the scope of this case's trace message.
            renderer.reset();
        }
    }
}

TEST(HostileHost, PaletteOfAnotherTypeIsNoPalette) {
    // Without a palette every index highlights as itself, so a highlighted
    // image is written exactly as a plain one.
    const std::vector<std::uint8_t> source = window_index8(Width, Height);
    // The third value points at a genuine palette but without its type. It must be refused as
    // well, since nothing in the value tells it from the pointer to 16 bytes above it.
    const Hostile_Value values[] = {
        {"an image", [](Bystanders& b) { return VT_Option_Value(b.image.get()); }},
        {"an untyped pointer to 16 bytes",
         [](Bystanders& b) { return VT_Option_Value(static_cast<void*>(&b.target[0])); }},
        {"an untyped pointer to a real palette",
         [](Bystanders& b) { return VT_Option_Value(static_cast<void*>(b.palette.get())); }},
        {"an integer", [](Bystanders&) { return VT_Option_Value(std::int32_t{-1}); }},
        {"a boolean", [](Bystanders&) { return VT_Option_Value(true); }},
    };
    for (const Hostile_Value& value : values) {
        SCOPED_TRACE(value.name);
        Bystanders bystanders;
        // 16 bytes of the target, and nothing around them, may be read.
        bystanders.target.resize(16);
        // Resizing alone keeps the 4096-byte allocation, and reads past byte 16 would stay inside
        // it. Shrinking asks for a block of just 16 bytes, where a sanitizer can see them. The
        // block may move, hence the new snapshot and row table, all before value.make takes the
        // address.
        bystanders.target.shrink_to_fit();
        bystanders.target_bytes = bystanders.target;
        bystanders.row_table.fill(bystanders.target.data());
        const auto driver = make_driver(0, value.make(bystanders));
        std::unique_ptr<VT_Output_Device> device(
            VT_Output_Device::create(driver.get(), Width, Height, VT_Color_System{0}, true));
        ASSERT_NE(device, nullptr);
        std::unique_ptr<VT_Renderer_Data> renderer = renderer_on(device.get());
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->establish_all(), 0);
        VT_Rendition highlighted;
        // Asks for a highlighted draw, the one that would look indices up in the palette; with a
        // plain rendition the wrong value might never be consulted.
        highlighted.highlight_mode = 0;
        draw_index8(*renderer, highlighted, {0, Height - 1}, Width, Height, source.data());
        for (std::int32_t y = 0; y < Height; ++y)
            for (std::int32_t x = 0; x < Width; ++x)
                ASSERT_EQ(device_pixel(*device, x, y), source_pixel(source.data(), 1, Width, Height, x, y))
                    << x << ", " << y;
        bystanders.expect_untouched();
    }
}

// The device offers something else as its colour buffer, so the renderer has nowhere of its own to
// write and must pass images down. The device still knows its real buffer, which is where the test
// looks for the picture.
TEST(HostileHost, ForgedColorBufferIsNoBufferAndImagesAreForwarded) {
    const VT_Counted_Pointer<VT_Palette_Data> palette = make_palette();
    const Hostile_Value values[] = {
        {"a palette whose words point at a row table", [](Bystanders& b) { return VT_Option_Value(b.palette.get()); }},
        {"an untyped pointer to the row table",
         [](Bystanders& b) { return VT_Option_Value(static_cast<void*>(b.row_table.data())); }},
        {"an integer", [](Bystanders&) { return VT_Option_Value(std::int32_t{0x7FFF0000}); }},
        {"a boolean", [](Bystanders&) { return VT_Option_Value(true); }},
    };
    for (const std::int32_t system : {0, 1}) {
        for (const Hostile_Value& value : values) {
            SCOPED_TRACE(std::string(value.name) + (system ? ", 32-bit colour" : ", indexed"));
            Bystanders bystanders;
            const auto driver = make_driver(system, VT_Option_Value(palette.get()));
            std::unique_ptr<VT_Output_Device> device(
                VT_Output_Device::create(driver.get(), Width, Height, VT_Color_System{system}, true));
            ASSERT_NE(device, nullptr);
            // Changes just the option the new renderer will look at, and does so before that
            // renderer is made; device->buffer() goes on returning the device's real image.
            device->current_options.find(u"Color Buffer")->set(value.make(bystanders));
            std::unique_ptr<VT_Renderer_Data> renderer = renderer_on(device.get());
            ASSERT_NE(renderer, nullptr);
            EXPECT_EQ(renderer->establish_all(), 0);

            // The image goes to the device, which stores it in its own buffer.
            const VT_Rendition plain;
            if (system) {
                const std::vector<VT_RGB32> source = window_rgb32(Width, Height);
                draw_rgb32(*renderer, plain, {0, Height - 1}, Width, Height, source.data());
                // A vector of 24 * 16 = 384 false entries: nothing is clipped, so each pixel must
                // hold its source value.
                EXPECT_EQ(first_wrong_pixel(*device, source, std::vector<bool>(Width * Height)), "");
            } else {
                const std::vector<std::uint8_t> source = window_index8(Width, Height);
                draw_index8(*renderer, plain, {0, Height - 1}, Width, Height, source.data());
                for (std::int32_t y = 0; y < Height; ++y)
                    for (std::int32_t x = 0; x < Width; ++x)
                        ASSERT_EQ(device_pixel(*device, x, y), source_pixel(source.data(), 1, Width, Height, x, y))
                            << x << ", " << y;
            }
            bystanders.expect_untouched();
        }
    }
}

// A renderer below whose DCI image slots are empty, except those a test
// fills with a counting function.
class Slot_Renderer final : public VT_Renderer_Data {
public:
    // Stands at the bottom of its chain, so the base gets no renderer below. There is no device to
    // supply a window size or colour system, so both are set here, in the renderer's own options
    // and in the current ones, for the renderer built on top to find.
    explicit Slot_Renderer(VT_Driver_Data* driver, std::int32_t color_system) : VT_Renderer_Data(nullptr) {
        driver_data = driver;
        for (VT_Renderer_Options* o : {&renderer_options, &current_renderer_options}) {
            o->set_window_size({Width, Height});
            o->set_color_system(VT_Color_System{color_system});
        }
    }
    VT_Counted* clone() const override { return nullptr; }

    // Installs the counting function for one image kind and leaves the other slot alone; a test
    // calls this before it builds a renderer on top.
    void count_index8() { set_action(VT_Action::Draw_DCI_Index8_Image, vt_action(&on_index8), 0); }
    void count_rgb32() { set_action(VT_Action::Draw_DCI_RGB32_Image, vt_action(&on_rgb32), 0); }

    int index8_calls = 0;
    int rgb32_calls = 0;

private:
    // Actions receive their renderer as const while the counters have to change. Casting const
    // away is allowed because the object itself isn't const; a Slot_Renderer declared const could
    // not be used with these functions.
    static Slot_Renderer& self(const VT_Renderer_Data* renderer) {
        return const_cast<Slot_Renderer&>(static_cast<const Slot_Renderer&>(*renderer));
    }
    static void on_index8(const VT_Renderer_Data* r, const VT_Rendition*, const VT_DCI_Point*, const VT_DCI_Point*,
                          std::int32_t, const std::uint8_t*) {
        ++self(r).index8_calls;
    }
    static void on_rgb32(const VT_Renderer_Data* r, const VT_Rendition*, const VT_DCI_Point*, const VT_DCI_Point*,
                         std::int32_t, const VT_RGB32*, std::int32_t, const VT_Packing*) {
        ++self(r).rgb32_calls;
    }
};

// Every way a handler that forwards can be entered: plain, highlighted,
// with "ZOLT Magic color" false, with a clip under "Use Mask".
void draw_every_way(VT_Renderer_Data& renderer, VT_Contour_Data* clip) {
    // Two settings of the option, three renditions and two pixel kinds make 12 draws. The
    // renditions are plain, highlighted and clipped, in that order. Nothing is checked here: the
    // callers look at the counters, or just at getting through all the draws.
    const std::vector<std::uint8_t> indices = window_index8(Width, Height);
    const std::vector<VT_RGB32> colors = window_rgb32(Width, Height);
    VT_Rendition renditions[3];
    renditions[1].highlight_mode = 0;
    renditions[2].clip_contours = VT_Contour_Set(clip);
    for (const bool zolt : {true, false}) {
        VT_Option* option = renderer.options.add(VT_Option(u"ZOLT Magic color", VT_Option_Enum::Renderer, zolt));
        // On the second pass an option of this name is already there; setting the value explicitly
        // makes it false whatever add does with a name it knows.
        option->set(VT_Option_Value(zolt));
        for (const VT_Rendition& rendition : renditions) {
            draw_index8(renderer, rendition, {0, Height - 1}, Width, Height, indices.data());
            draw_rgb32(renderer, rendition, {0, Height - 1}, Width, Height, colors.data());
        }
    }
}

// The entry reads a null renderer from a valid address, so the new renderer has neither a device
// nor anything to forward to. It must still be made and established, with its own handlers in the
// image slots.
TEST(HostileHost, RendererAtTheBottomOfAChainDrawsNothing) {
    const auto clip = contours_of({{{2, 1}, {14, 1}, {14, 11}, {2, 11}}});
    std::unique_ptr<VT_Renderer_Data> renderer = renderer_on(nullptr);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->next_renderer, nullptr);
    set_value(*renderer, u"Use Mask", VT_Option_Value(true));
    EXPECT_EQ(renderer->establish_all(), 0);
    // The module's handlers are in place, and they are what the draws run.
    for (const int slot : {VT_Action::Draw_DCI_Index8_Image, VT_Action::Draw_DCI_RGB32_Image}) {
        // Without these two checks the draws could pass by never reaching the module at all.
        EXPECT_EQ(renderer->actions[slot].renderer, renderer.get());
        EXPECT_NE(renderer->actions[slot].function, nullptr);
    }
    // No result to compare, as there is no buffer: the case passes when each of the draws returns.
    draw_every_way(*renderer, clip.get());
}

// Fills one of the two image slots below, for both colour systems, and draws both kinds of image.
// Those of the filled kind must be forwarded, while those of the other kind have nowhere to go and
// must be dropped.
TEST(HostileHost, RendererOnAnEmptySlotDrawsNothingThroughIt) {
    // The images of the other slot still arrive there, and only there.
    const VT_Counted_Pointer<VT_Palette_Data> palette = make_palette();
    const auto clip = contours_of({{{2, 1}, {14, 1}, {14, 11}, {2, 11}}});
    for (const std::int32_t system : {0, 1}) {
        const auto driver = make_driver(system, VT_Option_Value(palette.get()));
        for (const bool index8_filled : {false, true}) {
            SCOPED_TRACE(std::string(system ? "32-bit colour" : "indexed") +
                         (index8_filled ? ", only slot 101 filled" : ", only slot 97 filled"));
            // Declared before the renderer built on it, so it is destroyed after it and
            // next_renderer never dangles.
            Slot_Renderer below(driver.get(), system);
            if (index8_filled) below.count_index8();
            if (!index8_filled) below.count_rgb32();
            std::unique_ptr<VT_Renderer_Data> renderer = renderer_on(&below);
            ASSERT_NE(renderer, nullptr);
            set_value(*renderer, u"Use Mask", VT_Option_Value(true));
            EXPECT_EQ(renderer->establish_all(), 0);
            draw_every_way(*renderer, clip.get());
            // Each counter is checked against whether its slot was filled. Many of the draws may
            // be forwarded in one call or in several, so the test asks for more than zero and not
            // for a number.
            EXPECT_EQ(below.index8_calls > 0, index8_filled);
            EXPECT_EQ(below.rgb32_calls > 0, !index8_filled);
        }
    }
}

TEST(HostileHost, NoRendererFromNoPlaceToReadTheRendererBelow) {
    // Fetched before the counts are taken, so that loading the module, if this test is the first
    // to do it, isn't counted as allocations of the call below.
    VX_Renderer_Function entry = module_entry();
    ASSERT_NE(entry, nullptr);
    const VT_Allocation_Statistics before = VX_Allocation_Statistics();
    const std::int64_t serial = VEXA.object_counter.load();
    EXPECT_EQ(entry(nullptr), nullptr);
    EXPECT_EQ(VX_Allocation_Statistics().allocations, before.allocations);
    EXPECT_EQ(VEXA.object_counter.load(), serial) << "a counted object was made";
}

// Serials 2^32 apart once shared their low 32 bits, and with them a mask.
TEST(HostileHost, ContourSetsMadeFarApartNeverShareAMask) {
    // Remembered to restore the counter later. The block that follows ends the life of the objects
    // made under the changed counter before it is moved back; otherwise a later object could
    // receive the serial of a living one.
    const std::int64_t counter = VEXA.object_counter.load();
    {
        const VT_Counted_Pointer<VT_Palette_Data> palette = make_palette();
        const auto driver = make_driver(1, VT_Option_Value(palette.get()));
        std::unique_ptr<VT_Output_Device> device(
            VT_Output_Device::create(driver.get(), Width, Height, VT_Color_System{1}, true));
        ASSERT_NE(device, nullptr);
        std::unique_ptr<VT_Renderer_Data> renderer = renderer_on(device.get());
        ASSERT_NE(renderer, nullptr);
        set_value(*renderer, u"Use Mask", VT_Option_Value(true));
        renderer->establish_all();

        // The left clip spans columns 0 to 8 and the right one, made later, 16 to 24. They share
        // no pixel, so a left mask used for the right clip gives a plainly wrong picture.
        const auto left = contours_of({{{0, 0}, {8, 0}, {8, Height}, {0, Height}}});
        const std::vector<VT_RGB32> source = window_rgb32(Width, Height);
        VT_Rendition rendition;
        rendition.clip_contours = VT_Contour_Set(left.get());
        // Makes the renderer need the left mask, so that a cached one can exist when the second
        // contour set arrives.
        draw_rgb32(*renderer, rendition, {0, Height - 1}, Width, Height, source.data());

        // With left at serial 100 the counter becomes 4294967395, and an object that takes the
        // next number, 4294967396, has the same low 32 bits, 100. The contour set has to be the
        // next counted object made, or the two serials would not line up.
        VEXA.object_counter.store(left->serial + (std::int64_t{1} << 32) - 1);
        const auto right = contours_of({{{16, 0}, {Width, 0}, {Width, Height}, {16, Height}}});
        EXPECT_NE(right->serial, left->serial);
        EXPECT_GT(right->serial, left->serial);
        // The left picture has to go first: the expected result has zeros in the columns outside
        // the right clip.
        clear_buffer(*device);
        rendition.clip_contours = VT_Contour_Set(right.get());
        draw_rgb32(*renderer, rendition, {0, Height - 1}, Width, Height, source.data());
        EXPECT_EQ(first_wrong_pixel(*device, source, clipped_pixels(right.get(), Width, Height)), "");
        renderer.reset();
    }
    // Every object made since is gone; the counter goes back near where it
    // was, above every serial still alive, for the tests that follow.
    VEXA.object_counter.store(counter + 1000000);
}

// Two windows, 24 x 16 and 300 x 200, use one cache and the same contour sets. A mask that fits
// one window has the wrong extent for the other, so the contours alone can't decide whether a
// cached mask may be used again.
TEST(HostileHost, RenderersOfDifferentSizesShareOneCacheEachWithItsOwnMasks) {
    const VT_Counted_Pointer<VT_Palette_Data> palette = make_palette();
    const auto driver = make_driver(1, VT_Option_Value(palette.get()));
    const VT_Int_XY sizes[] = {{Width, Height}, {300, 200}};
    std::unique_ptr<VT_Output_Device> devices[2];
    std::unique_ptr<VT_Renderer_Data> renderers[2];
    for (int i = 0; i < 2; ++i) {
        devices[i].reset(VT_Output_Device::create(driver.get(), sizes[i].x, sizes[i].y, VT_Color_System{1}, true));
        ASSERT_NE(devices[i], nullptr);
        renderers[i] = renderer_on(devices[i].get());
        ASSERT_NE(renderers[i], nullptr);
        set_value(*renderers[i], u"Use Mask", VT_Option_Value(true));
        // The first renderer was established in the previous turn of the loop, so its cache is
        // there to be taken over. The second receives it before its own establish_all.
        if (i == 1) set_value(*renderers[1], u"Mask Cache", renderers[0]->options.find(u"Mask Cache")->value());
        renderers[i]->establish_all();
    }
    // Checked ahead of the equality, which two null pointers would satisfy too.
    ASSERT_NE(renderers[0]->options.find(u"Mask Cache")->value().as_pointer(), nullptr);
    EXPECT_EQ(renderers[1]->options.find(u"Mask Cache")->value().as_pointer(),
              renderers[0]->options.find(u"Mask Cache")->value().as_pointer());

    // A triangle over both windows, and one that covers neither: the full
    // clip draws nothing at either size.
    const auto triangle = contours_of({{{0, 0}, {300, 200}, {0, 200}}});
    // With only negative coordinates the shape lies outside both windows, so every pixel is
    // clipped and the buffers must stay zero.
    const auto outside = contours_of({{{-50, -50}, {-10, -50}, {-10, -10}}});
    for (VT_Contour_Data* clip : {triangle.get(), outside.get()}) {
        for (const int first : {0, 1}) {
            SCOPED_TRACE(std::string(clip == triangle.get() ? "triangle" : "full clip") + ", drawn first at " +
                         std::to_string(sizes[first].x));
            // Draws at one size, then the other, then the first again: 24, 300, 24 or 300, 24,
            // 300. The third draw shows whether the first window still gets a mask of its own size
            // after the other has used the cache.
            for (const int i : {first, 1 - first, first}) {
                clear_buffer(*devices[i]);
                const std::vector<VT_RGB32> source = window_rgb32(sizes[i].x, sizes[i].y);
                VT_Rendition rendition;
                rendition.clip_contours = VT_Contour_Set(clip);
                draw_rgb32(*renderers[i], rendition, {0, sizes[i].y - 1}, sizes[i].x, sizes[i].y, source.data());
                EXPECT_EQ(first_wrong_pixel(*devices[i], source, clipped_pixels(clip, sizes[i].x, sizes[i].y)), "")
                    << "at " << sizes[i].x << " x " << sizes[i].y;
            }
        }
    }
    // Both renderers go before their devices. The first one, which supplied the cache, goes while
    // the second still has it set, so the cache must outlive the renderer it came from.
    for (auto& renderer : renderers) renderer.reset();
}

}  // namespace
