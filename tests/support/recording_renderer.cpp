/*
 * Installs two functions as the Index8 and RGB32 draw actions of a bottom renderer. Both hand
 * their arguments to record, which describes the call, opens it in the log and then appends its
 * pixels row by row while the pointer is still valid. set_source must be called before drawing if
 * addresses are to be logged as offsets into the image.
 */
#include "support/recording_renderer.h"

#include <cstring>

#include "support/bottom_renderer.h"
#include "support/little_endian.h"

namespace tarnwick_test {
namespace {

// Actions receive a const renderer, but logging changes it. The downcast relies on these actions
// being installed by Recording_Renderer's own constructor.
Recording_Renderer& recorder_of(const VT_Renderer_Data* renderer) {
    return const_cast<Recording_Renderer&>(static_cast<const Recording_Renderer&>(*renderer));
}

void record(const VT_Renderer_Data* renderer, const VT_Rendition* rendition, int slot, const VT_DCI_Point& start,
            const VT_DCI_Point& end, std::int32_t row_step, const void* pixels, std::int32_t count,
            const VT_Packing* packing) {
    Recording_Renderer& r = recorder_of(renderer);
    Received_Call c;
    c.slot = slot;
    c.start = start;
    c.end = end;
    c.row_step = row_step;
    // Compared as integers, because ordering pointers into unrelated memory has no specified
    // result.
    const auto p = reinterpret_cast<std::uintptr_t>(pixels);
    c.from_source = pixels == r.source_pixels || (p >= reinterpret_cast<std::uintptr_t>(r.source_begin) &&
                                                  p < reinterpret_cast<std::uintptr_t>(r.source_end));
    // The subtraction may wrap; with 64-bit addresses the cast then gives a negative offset, such
    // as -64 for a row 64 bytes below source_pixels.
    if (c.from_source)
        c.source_offset = static_cast<std::int64_t>(p - reinterpret_cast<std::uintptr_t>(r.source_pixels));
    if (slot == RGB32) {
        c.count = count;
        if (packing) c.packing = load_little_endian(packing->bytes, 4);
    }
    const Received_Size size = received_size(start, end);
    c.rows = static_cast<std::uint32_t>(size.rows);
    c.width = static_cast<std::uint32_t>(size.width);
    c.renderer = renderer;
    c.rendition = rendition;
    c.address = pixels;
    // The call is opened before its pixels, which follow from image row 0 down and from left to
    // right.
    r.log.begin_call(c);
    const int pixel_bytes = slot == RGB32 ? 4 : 1;
    for (std::int64_t k = 0; k < size.rows; ++k)
        for (std::int64_t i = 0; i < size.width; ++i) r.log.pixel(received_pixel(pixels, row_step, k, i, pixel_bytes));
}

void record_index8(const VT_Renderer_Data* renderer, const VT_Rendition* rendition, const VT_DCI_Point* start,
                   const VT_DCI_Point* end, std::int32_t row_step, const std::uint8_t* pixels) {
    record(renderer, rendition, Index8, *start, *end, row_step, pixels, 0, nullptr);
}

void record_rgb32(const VT_Renderer_Data* renderer, const VT_Rendition* rendition, const VT_DCI_Point* start,
                  const VT_DCI_Point* end, std::int32_t row_step, const VT_RGB32* pixels, std::int32_t count,
                  const VT_Packing* packing) {
    record(renderer, rendition, RGB32, *start, *end, row_step, pixels, count, packing);
}

}  // namespace

Recording_Renderer::Recording_Renderer(VT_Driver_Data* driver, VT_Int_XY window, VT_Color_System system)
    : VT_Renderer_Data(nullptr) {
    set_up_bottom_renderer(*this, driver, window, system);
    set_action(VT_Action::Draw_DCI_Index8_Image, vt_action(&record_index8), 0);
    set_action(VT_Action::Draw_DCI_RGB32_Image, vt_action(&record_rgb32), 0);
}

// The qualified name reaches the free function; the plain name would find this member.
void Recording_Renderer::publish_color_buffer(VT_Image* image) { tarnwick_test::publish_color_buffer(*this, image); }

}  // namespace tarnwick_test
