/*
 * Draws index and RGB32 images into a pixel buffer. create() makes the buffer and then the device,
 * whose constructor fills in the options and installs the two draw functions as its actions. A
 * draw function gets the device back from the renderer it is called with, informs the observer,
 * and then writes the pixels that fall inside the buffer. Pixels are converted to the buffer's
 * depth on the way: indices through the palette, colours by a search for the nearest entry.
 */
#include "vexa/output_device.h"

#include "vexa/string.h"

namespace {

// The cast is unchecked, so the draw functions may only be called with a renderer that is a
// VT_Output_Device.
const VT_Output_Device& device_of(const VT_Renderer_Data* renderer) {
    return static_cast<const VT_Output_Device&>(*renderer);
}

// Looked up again for each image, so a palette option changed between two images applies to the
// second. Null without driver data or a "Palette" option.
const VT_Palette_Data* palette_of(const VT_Renderer_Data& device) {
    if (!device.driver_data) return nullptr;
    const VT_Option* option = device.driver_data->options.find(u"Palette");
    return option ? option->value().as_counted<VT_Palette_Data>() : nullptr;
}

// Compares squared distances over red, green and blue; alpha plays no part. The largest possible
// distance is 3 × 255² = 195075, so entry 0 always replaces the starting value. On a tie the
// lowest index wins, and without a palette the answer is 0.
std::uint8_t nearest_index(const VT_Palette_Data* palette, VT_RGB32 color) {
    if (!palette) return 0;
    std::uint32_t best_distance = 0xFFFFFFFFu;
    std::uint8_t best = 0;
    for (int i = 0; i < 256; ++i) {
        const VT_RGB32 e = palette->entries[i].color;
        const int d0 = e.r - color.r, d1 = e.g - color.g, d2 = e.b - color.b;
        const auto d = static_cast<std::uint32_t>(d0 * d0 + d1 * d1 + d2 * d2);
        if (d < best_distance) {
            best_distance = d;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

// Whether the buffer holds one-byte indices. Its own depth decides, not the
// colour-system option, which a host may change after the buffer was made.
bool holds_indices(const VT_Image& buffer) { return buffer.bits_per_pixel == 8; }

// Calls store(x, y, k, i) for every pixel of the rectangle inside the window,
// k being the image row and i the pixel within it.
template <class Store>
void for_each_visible_pixel(const VT_Image& buffer, const VT_DCI_Point& start, const VT_DCI_Point& end, Store store) {
    // `start` is the upper left corner and `end` the lower right, both inclusive, with y growing
    // upwards. Only the loop bounds are clipped; k and i still count from the unclipped corner, so
    // the picture does not shift. In a buffer 100 high, start.y 120 and end.y 90 draw y 99 down to
    // 90 from image rows 21 to 30. A rectangle wholly outside leaves first and last crossed, and
    // nothing is stored.
    const std::int64_t x_first = start.x < 0 ? 0 : start.x;
    const std::int64_t x_last = end.x >= buffer.width ? buffer.width - 1 : end.x;
    const std::int64_t y_first = start.y >= buffer.height ? buffer.height - 1 : start.y;
    const std::int64_t y_last = end.y < 0 ? 0 : end.y;
    for (std::int64_t y = y_first; y >= y_last; --y) {
        for (std::int64_t x = x_first; x <= x_last; ++x) store(x, y, start.y - y, x - start.x);
    }
}

void draw_index8(const VT_Renderer_Data* renderer, const VT_Rendition*, const VT_DCI_Point* start,
                 const VT_DCI_Point* end, std::int32_t row_step, const std::uint8_t* pixels) {
    const VT_Output_Device& device = device_of(renderer);
    // The observer gets the rectangle before clipping, and is called before the buffer changes.
    if (VT_Output_Observer* observer = device.observer()) observer->on_index8_image(*start, *end, row_step, pixels);
    const VT_Image& buffer = device.buffer();
    const bool indexed = holds_indices(buffer);
    const VT_Palette_Data* palette = palette_of(device);
    for_each_visible_pixel(buffer, *start, *end, [&](std::int64_t x, std::int64_t y, std::int64_t k, std::int64_t i) {
        const std::uint8_t v = pixels[k * row_step + i];
        if (indexed) {
            buffer.rows[y][x] = v;
        } else {
            // Without a palette an index is taken as a grey level: 200 becomes 200, 200, 200 with
            // alpha 255.
            const VT_RGB32 c = palette ? palette->entries[v].color : VT_RGB32{v, v, v, 255};
            std::uint8_t* p = buffer.rows[y] + 4 * x;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    });
}

// `count` and `packing` are only passed to the observer; the drawing reads 4 bytes a pixel in the
// order r, g, b, a.
void draw_rgb32(const VT_Renderer_Data* renderer, const VT_Rendition*, const VT_DCI_Point* start,
                const VT_DCI_Point* end, std::int32_t row_step, const VT_RGB32* pixels, std::int32_t count,
                const VT_Packing* packing) {
    const VT_Output_Device& device = device_of(renderer);
    if (VT_Output_Observer* observer = device.observer())
        observer->on_rgb32_image(*start, *end, row_step, pixels, count, packing);
    const VT_Image& buffer = device.buffer();
    const bool indexed = holds_indices(buffer);
    const VT_Palette_Data* palette = palette_of(device);
    // row_step counts bytes, not pixels, hence the byte pointer: with a row_step of 40, pixel 3 of
    // row 2 starts at byte 2 × 40 + 4 × 3 = 92.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
    for_each_visible_pixel(buffer, *start, *end, [&](std::int64_t x, std::int64_t y, std::int64_t k, std::int64_t i) {
        const std::uint8_t* s = bytes + k * row_step + 4 * i;
        if (indexed) {
            buffer.rows[y][x] = nearest_index(palette, VT_RGB32{s[0], s[1], s[2], s[3]});
        } else {
            std::uint8_t* p = buffer.rows[y] + 4 * x;
            p[0] = s[0], p[1] = s[1], p[2] = s[2], p[3] = s[3];
        }
    });
}

}  // namespace

VT_Output_Observer::~VT_Output_Observer() = default;

VT_Output_Device* VT_Output_Device::create(VT_Driver_Data* driver, std::int32_t width, std::int32_t height,
                                           VT_Color_System color_system, bool publish_color_buffer) {
    if (width <= 0 || height <= 0) return nullptr;
    VT_Image* buffer = VT_Image::create(width, height, color_system.kind == 0 ? 8 : 32);
    if (!buffer) return nullptr;
    // Holds the buffer until create() returns, so it is released if no device comes about, and is
    // still alive for the comparison below.
    VT_Shared_Image hold(buffer);
    auto* device = new VT_Output_Device(driver, buffer, color_system, publish_color_buffer);
    // Without its "Color Buffer" the renderers above would forward every
    // image instead of writing it, unclipped: no device rather than that.
    if (device && publish_color_buffer) {
        // A value that was refused storage reads as a null pointer, so it fails this comparison.
        const VT_Option* published = device->current_options.find(u"Color Buffer");
        if (!published || published->value().as_pointer() != buffer) {
            delete device;
            return nullptr;
        }
    }
    return device;
}

VT_Output_Device::VT_Output_Device(VT_Driver_Data* driver, VT_Image* buffer, VT_Color_System color_system,
                                   bool publish_color_buffer)
    : VT_Renderer_Data(nullptr), buffer_(buffer) {
    driver_data = driver;
    const VT_Int_XY size{buffer->width, buffer->height};
    for (VT_Renderer_Options* o : {&renderer_options, &current_renderer_options}) {
        o->set_window_size(size);
        o->set_color_system(color_system);
    }
    if (publish_color_buffer) {
        // An option takes its kind from the default value, so the null pointer makes it a Pointer
        // option before the buffer is set.
        VT_Option color_buffer(u"Color Buffer", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
        color_buffer.set(VT_Option_Value(buffer));
        options.add(color_buffer);
        // create() checks this table to learn whether the buffer was really published.
        current_options.add(color_buffer);
    }
    // The device draws DCI images only; its other slots stay empty.
    set_action(VT_Action::Draw_DCI_Index8_Image, vt_action(&draw_index8), 0);
    set_action(VT_Action::Draw_DCI_RGB32_Image, vt_action(&draw_rgb32), 0);
}

VT_Output_Device::~VT_Output_Device() = default;

// A device cannot be copied, so callers must expect null.
VT_Counted* VT_Output_Device::clone() const { return nullptr; }
