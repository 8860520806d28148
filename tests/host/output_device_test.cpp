/*
 * Draws 8-bit index images and 32-bit colour images through an output device's action slots and
 * checks the bytes that reach its buffer. The helpers build a driver whose options carry the
 * palette, call a slot's function with the slot's renderer, and read pixels back. Rectangles are
 * in device pixels with both corners included: y grows upward, start is the top left and end the
 * bottom right. Source rows therefore run from start.y down to end.y, while buffer rows are
 * indexed by device y.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "vexa/output_device.h"

namespace {

// Kind 0 gives a buffer of 8 bits per pixel and kind 1 one of 32, as the window test below checks.
constexpr VT_Color_System Indexed{0};
constexpr VT_Color_System Rgb32{1};

// A driver whose "Palette" option holds `palette`.
VT_Counted_Pointer<VT_Driver_Data> driver_with(VT_Palette_Data* palette) {
    // The option is added with a null default and then set from the typed pointer. That way the
    // value counts a reference and can be read back as a palette; one set from a void* would not
    // read as a palette.
    VT_Counted_Pointer<VT_Driver_Data> driver(new VT_Driver_Data);
    driver->options.add(VT_Option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr)))
        ->set(VT_Option_Value(palette));
    // This stays 0 even where a test creates an Rgb32 device from the driver; the system passed to
    // create decides what the buffer stores.
    driver->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, std::int32_t{0}));
    return driver;
}

VT_Palette make_palette(std::initializer_list<std::pair<int, VT_RGB32>> entries) {
    VT_Palette palette(new VT_Palette_Data);
    // Each index must lie within the palette's entries. Entries not named here keep their initial
    // colour.
    for (auto [index, color] : entries) palette->entries[index].color = color;
    return palette;
}

void draw_index8(const VT_Output_Device& device, VT_DCI_Point start, VT_DCI_Point end, std::int32_t row_step,
                 const std::uint8_t* pixels) {
    // The action's enumerator picks both the slot here and the function type below, so the two
    // must name the same action.
    const Action_Slot& slot = device.actions[VT_Action::Draw_DCI_Index8_Image];
    const VT_Rendition rendition;
    vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(slot)(slot.renderer, &rendition, &start, &end, row_step, pixels);
}

void draw_rgb32(const VT_Output_Device& device, VT_DCI_Point start, VT_DCI_Point end, std::int32_t row_step,
                const VT_RGB32* pixels) {
    const Action_Slot& slot = device.actions[VT_Action::Draw_DCI_RGB32_Image];
    const VT_Rendition rendition;
    // Bytes in their natural order. The count of 1 and the last packing byte, 3, come back in the
    // observer test.
    const VT_Packing packing{{0, 1, 2, 3}};
    vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(slot.renderer, &rendition, &start, &end, row_step, pixels,
                                                            1, &packing);
}

std::array<std::uint8_t, 4> pixel32(const VT_Output_Device& device, std::int32_t x, std::int32_t y) {
    // Four bytes per pixel, so this fits Rgb32 devices only; x = 3 starts at byte 12 of the row.
    const std::uint8_t* p = device.buffer().rows[y] + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

TEST(OutputDevice, NonPositiveSizesMakeNoDevice) {
    EXPECT_EQ(VT_Output_Device::create(nullptr, 0, 5, Indexed, false), nullptr);
    EXPECT_EQ(VT_Output_Device::create(nullptr, 5, -1, Rgb32, false), nullptr);
    EXPECT_EQ(VT_Output_Device::create(nullptr, INT32_MIN, INT32_MIN, Rgb32, false), nullptr);
    // Both sizes are positive here, but at four bytes per pixel the buffer would need nearly 2^64
    // bytes. The answer must be no device, not a small buffer from a wrapped product.
    EXPECT_EQ(VT_Output_Device::create(nullptr, INT32_MAX, INT32_MAX, Rgb32, false), nullptr);
}

TEST(OutputDevice, ReportsItsWindowAndPublishesItsBufferOnRequest) {
    for (const VT_Color_System system : {Indexed, Rgb32}) {
        VT_Counted_Pointer<VT_Output_Device> device(VT_Output_Device::create(nullptr, 7, 5, system, true));
        ASSERT_TRUE(device);
        EXPECT_EQ(device->buffer().bits_per_pixel, system.kind == 0 ? 8 : 32);
        EXPECT_EQ(device->buffer().width, 7);
        EXPECT_EQ(device->buffer().height, 5);
        for (const VT_Renderer_Options* options : {&device->renderer_options, &device->current_renderer_options}) {
            EXPECT_EQ(options->window_size().x, 7);
            EXPECT_EQ(options->window_size().y, 5);
            EXPECT_EQ(options->color_system().kind, system.kind);
        }
        // Both tables carry the published buffer, yet the count below is 2 and not 3, because they
        // share one stored value.
        for (const VT_Option_Table* table : {&device->options, &device->current_options}) {
            const VT_Option* color_buffer = table->find(u"Color Buffer");
            ASSERT_NE(color_buffer, nullptr);
            EXPECT_EQ(color_buffer->value().as_pointer(), &device->buffer());
        }
        // The device and the published value each hold the buffer.
        EXPECT_EQ(device->buffer().reference_count.load(), 2);
        EXPECT_EQ(device->actions[VT_Action::Draw_DCI_Index8_Image].enabled, 1);
        EXPECT_EQ(device->actions[VT_Action::Draw_DCI_RGB32_Image].enabled, 1);
        // An action the device does not supply has a null function.
        EXPECT_EQ(device->actions[VT_Action::Draw_DC_Index8_Image].function, nullptr);
    }
    VT_Counted_Pointer<VT_Output_Device> hidden(VT_Output_Device::create(nullptr, 7, 5, Rgb32, false));
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->options.find(u"Color Buffer"), nullptr);
    EXPECT_EQ(hidden->current_options.find(u"Color Buffer"), nullptr);
}

// A device asked to publish its buffer either publishes it or is not made:
// without "Color Buffer" the renderers above would forward every image
// instead of writing it, and clip masks apply only to what they write.
TEST(OutputDevice, EveryRefusedAllocationMakesNoDeviceOrOneThatPublishesItsBuffer) {
    // Pass 0 refuses the first allocation made by create, pass 1 the second, and so on. If create
    // makes n allocations, passes 0 to n - 1 each lose one and pass n runs undisturbed and ends
    // the loop.
    for (std::int64_t refused = 0;; ++refused) {
        // Taken anew on each pass, so the check at the end sees only this pass's refusal.
        const std::int64_t failures = VX_Allocation_Statistics().failures;
        VX_Fail_Allocations(refused, 1);
        VT_Counted_Pointer<VT_Output_Device> device(VT_Output_Device::create(nullptr, 4, 3, Rgb32, true));
        // Disarmed before the checks, or a refusal that create did not reach would strike a later
        // allocation.
        VX_Fail_Allocations(0, 0);
        // Surviving a refusal is allowed, provided both tables still publish the buffer.
        if (device) {
            for (const VT_Option_Table* table : {&device->options, &device->current_options}) {
                const VT_Option* published = table->find(u"Color Buffer");
                ASSERT_NE(published, nullptr) << "allocation " << refused << " refused";
                EXPECT_EQ(published->value().as_counted<VT_Image>(), &device->buffer())
                    << "allocation " << refused << " refused";
            }
        }
        // An unchanged counter means the refusal was never reached, so every allocation of create
        // has had its turn.
        if (VX_Allocation_Statistics().failures == failures) {
            EXPECT_TRUE(device) << "no allocation was refused";
            break;
        }
    }
}

TEST(OutputDevice, Index8ImagesStoreTheIndexOrThePaletteColour) {
    VT_Palette palette = make_palette({{3, {10, 20, 30, 40}}, {4, {50, 60, 70, 80}}});
    const auto driver = driver_with(palette.get());
    // Two rows of three pixels, 5 bytes apart; the first row is device row 4.
    const std::uint8_t pixels[] = {3, 4, 3, 0xEE, 0xEE, 4, 4, 3};

    VT_Counted_Pointer<VT_Output_Device> indexed(VT_Output_Device::create(driver.get(), 6, 6, Indexed, false));
    ASSERT_TRUE(indexed);
    // Device row 4 takes pixels[0..2] = 3, 4, 3. The step of 5 bytes then leads to pixels[5..7] =
    // 4, 4, 3 for row 3, and the two 0xEE bytes between are padding that must not show up.
    draw_index8(*indexed, {1, 4}, {3, 3}, 5, pixels);
    const VT_Image& buffer = indexed->buffer();
    // Columns 0, 4 and 5 lie outside the rectangle and keep the 0 of a new buffer.
    EXPECT_EQ((std::vector<std::uint8_t>(buffer.rows[4], buffer.rows[4] + 6)),
              (std::vector<std::uint8_t>{0, 3, 4, 3, 0, 0}));
    EXPECT_EQ((std::vector<std::uint8_t>(buffer.rows[3], buffer.rows[3] + 6)),
              (std::vector<std::uint8_t>{0, 4, 4, 3, 0, 0}));
    // Rows 5 and 2 are the neighbours just above and below the rectangle.
    EXPECT_EQ(buffer.rows[5][1], 0);
    EXPECT_EQ(buffer.rows[2][1], 0);

    VT_Counted_Pointer<VT_Output_Device> rgb(VT_Output_Device::create(driver.get(), 6, 6, Rgb32, false));
    ASSERT_TRUE(rgb);
    draw_index8(*rgb, {1, 4}, {3, 3}, 5, pixels);
    EXPECT_EQ(pixel32(*rgb, 1, 4), (std::array<std::uint8_t, 4>{10, 20, 30, 40}));
    EXPECT_EQ(pixel32(*rgb, 2, 4), (std::array<std::uint8_t, 4>{50, 60, 70, 80}));
    EXPECT_EQ(pixel32(*rgb, 3, 3), (std::array<std::uint8_t, 4>{10, 20, 30, 40}));
    EXPECT_EQ(pixel32(*rgb, 0, 4), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));

    // The palette is read at the time of the call.
    VT_Palette other = make_palette({{3, {1, 2, 3, 4}}});
    // Setting the driver's option is enough; the device made earlier is not told. Source index 3
    // now gives {1, 2, 3, 4} in place of {10, 20, 30, 40}.
    driver->options.find(u"Palette")->set(VT_Option_Value(other.get()));
    draw_index8(*rgb, {1, 4}, {1, 4}, 1, pixels);
    EXPECT_EQ(pixel32(*rgb, 1, 4), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

TEST(OutputDevice, Rgb32ImagesStoreTheNearestIndexOrTheFourBytes) {
    // Entries not listed are black. 5 and 7 are equally near (9, 9, 9): the
    // lower index wins. Entry 9's alpha 0 does not keep it from matching.
    VT_Palette palette = make_palette(
        {{5, {10, 10, 10, 255}}, {7, {10, 10, 10, 255}}, {9, {200, 0, 0, 0}}, {200, {255, 255, 255, 255}}});
    const auto driver = driver_with(palette.get());
    const VT_RGB32 pixels[] = {{9, 9, 9, 77}, {190, 0, 0, 255}, {250, 251, 252, 0}, {1, 1, 1, 1}};

    VT_Counted_Pointer<VT_Output_Device> indexed(VT_Output_Device::create(driver.get(), 4, 2, Indexed, false));
    ASSERT_TRUE(indexed);
    // Row steps are in bytes: four pixels of four bytes make 16.
    draw_rgb32(*indexed, {0, 1}, {3, 1}, 16, pixels);
    const std::uint8_t* row = indexed->buffer().rows[1];
    // (9, 9, 9) is 1 away from entry 5 in each channel, (190, 0, 0) is 10 away from entry 9, and
    // (250, 251, 252) is closest to the white entry 200. (1, 1, 1) is closest to black, and of the
    // many black entries the lowest index, 0, wins.
    EXPECT_EQ((std::vector<std::uint8_t>(row, row + 4)), (std::vector<std::uint8_t>{5, 9, 200, 0}));

    VT_Counted_Pointer<VT_Output_Device> rgb(VT_Output_Device::create(driver.get(), 4, 2, Rgb32, false));
    ASSERT_TRUE(rgb);
    // Puts a known byte under every pixel. The third source pixel has alpha 0, so blending would
    // let the 99 show through.
    for (std::int32_t x = 0; x < 4; ++x) rgb->buffer().rows[1][4 * x] = 99;
    draw_rgb32(*rgb, {0, 1}, {3, 1}, 16, pixels);
    EXPECT_EQ(pixel32(*rgb, 0, 1), (std::array<std::uint8_t, 4>{9, 9, 9, 77}));
    EXPECT_EQ(pixel32(*rgb, 2, 1), (std::array<std::uint8_t, 4>{250, 251, 252, 0}));  // stored, not blended
    EXPECT_EQ(pixel32(*rgb, 3, 1), (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
}

TEST(OutputDevice, StoresOnlyThePartOfARectangleInsideTheWindow) {
    constexpr std::int32_t width = 5, height = 4;
    VT_Counted_Pointer<VT_Output_Device> device(VT_Output_Device::create(nullptr, width, height, Rgb32, false));
    ASSERT_TRUE(device);
    // Device columns -2 .. 6 and rows 5 .. -1: 9 x 7 pixels, each holding
    // its own device column and row.
    const VT_DCI_Point start{-2, 5};
    const VT_DCI_Point end{6, -1};
    std::vector<VT_RGB32> pixels;
    // Pixels are laid out top row first, the order the draw call reads them in. Adding 10 keeps
    // the negative coordinates within a byte: column -2 is stored as 8 and row -1 as 9.
    for (std::int32_t y = start.y; y >= end.y; --y)
        for (std::int32_t x = start.x; x <= end.x; ++x)
            pixels.push_back({static_cast<std::uint8_t>(x + 10), static_cast<std::uint8_t>(y + 10), 7, 255});
    draw_rgb32(*device, start, end, 9 * 4, pixels.data());
    // Clipping has to skip source pixels as well as device pixels. Device pixel (0, 3) is source
    // column 2 of source row 2, element 2 * 9 + 2 = 20, which holds 10 and 13.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            EXPECT_EQ(pixel32(*device, x, y), (std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x + 10),
                                                                           static_cast<std::uint8_t>(y + 10), 7, 255}))
                << x << ", " << y;

    // Rectangles wholly outside, or empty, store nothing.
    VT_RGB32 marker{1, 2, 3, 4};
    // The first four lie one pixel past the right, top, left and bottom borders. The last two are
    // empty: one ends left of its start, the other ends above it.
    for (auto [s, e] : {std::pair<VT_DCI_Point, VT_DCI_Point>{{5, 0}, {5, 0}},
                        {{0, 4}, {0, 4}},
                        {{-1, 0}, {-1, 0}},
                        {{0, -1}, {0, -1}},
                        {{3, 2}, {2, 2}},
                        {{2, 1}, {2, 2}}}) {
        draw_rgb32(*device, s, e, 4, &marker);
    }
    // Stored pixels have 7 as their third byte and the marker has 3, so this byte alone reveals a
    // stray write.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) EXPECT_EQ(pixel32(*device, x, y)[2], 7) << x << ", " << y;
}

TEST(OutputDevice, ObserverSeesEveryCallBeforeThePixelsAreStored) {
    // The observer reads the buffer during the callback, which is how the test learns whether the
    // pixel was already stored.
    struct Recording_Observer : VT_Output_Observer {
        const VT_Output_Device* device = nullptr;
        std::vector<std::int32_t> calls;  // start.x, end.y, row step, buffer byte at (0, 0) when called
        const void* pixels = nullptr;
        void on_index8_image(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step,
                             const std::uint8_t* p) override {
            calls.insert(calls.end(), {start.x, end.y, row_step, device->buffer().rows[0][0]});
            pixels = p;
        }
        void on_rgb32_image(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step,
                            const VT_RGB32* p, std::int32_t count, const VT_Packing* packing) override {
            calls.insert(calls.end(),
                         {start.x, end.y, row_step, device->buffer().rows[0][0], count, packing->bytes[3]});
            pixels = p;
        }
    };
    VT_Counted_Pointer<VT_Output_Device> device(VT_Output_Device::create(nullptr, 2, 2, Indexed, false));
    ASSERT_TRUE(device);
    Recording_Observer observer;
    // The callbacks read through `device`, so it must be set before the first draw.
    observer.device = device.get();
    device->set_observer(&observer);
    EXPECT_EQ(device->observer(), &observer);

    const std::uint8_t index = 42;
    draw_index8(*device, {0, 0}, {0, 0}, 1, &index);
    // The last 0 is the buffer before the draw; the 42 checked below appears only after the
    // callback has returned.
    EXPECT_EQ(observer.calls, (std::vector<std::int32_t>{0, 0, 1, 0}));
    // The observer gets the caller's own pixel pointer, not a copy.
    EXPECT_EQ(observer.pixels, &index);
    EXPECT_EQ(device->buffer().rows[0][0], 42);

    const VT_RGB32 color{0, 0, 0, 255};
    observer.calls.clear();
    draw_rgb32(*device, {0, 0}, {0, 0}, -4, &color);
    // The negative row step arrives unchanged, 42 is what the previous draw left in the buffer,
    // and 1 and 3 are the count and the last packing byte.
    EXPECT_EQ(observer.calls, (std::vector<std::int32_t>{0, 0, -4, 42, 1, 3}));
    EXPECT_EQ(observer.pixels, &color);
}

}  // namespace
