#include "support/recording_renderer.h"

#include <cstring>

#include "support/bottom_renderer.h"

namespace tarnwick_test {
namespace {

Recording_Renderer& recorder_of(const VT_Renderer_Data* renderer) {
    return const_cast<Recording_Renderer&>(static_cast<const Recording_Renderer&>(*renderer));
}

template <class Read>
std::vector<std::vector<std::uint32_t>> copy_rows(const VT_DCI_Point& start, const VT_DCI_Point& end,
                                                  std::int32_t row_step, const void* pixels, int pixel_bytes,
                                                  Read read) {
    std::vector<std::vector<std::uint32_t>> rows;
    const std::int64_t width = std::int64_t{end.x} - start.x + 1;
    const std::int64_t height = std::int64_t{start.y} - end.y + 1;
    if (width <= 0 || height <= 0) return rows;
    for (std::int64_t k = 0; k < height; ++k) {
        const auto* row = static_cast<const std::uint8_t*>(pixels) + k * row_step;
        std::vector<std::uint32_t>& out = rows.emplace_back();
        for (std::int64_t i = 0; i < width; ++i) out.push_back(read(row + i * pixel_bytes));
    }
    return rows;
}

void record_index8(const VT_Renderer_Data* renderer, const VT_Rendition* rendition, const VT_DCI_Point* start,
                   const VT_DCI_Point* end, std::int32_t row_step, const std::uint8_t* pixels) {
    Recorded_Call call{101, renderer, rendition, *start, *end, row_step, pixels, 0, {}, {}};
    call.rows = copy_rows(*start, *end, row_step, pixels, 1, [](const std::uint8_t* p) { return std::uint32_t{*p}; });
    recorder_of(renderer).calls.push_back(std::move(call));
}

void record_rgb32(const VT_Renderer_Data* renderer, const VT_Rendition* rendition, const VT_DCI_Point* start,
                  const VT_DCI_Point* end, std::int32_t row_step, const VT_RGB32* pixels, std::int32_t count,
                  const VT_Packing* packing) {
    Recorded_Call call{97, renderer, rendition, *start, *end, row_step, pixels, count, *packing, {}};
    call.rows = copy_rows(*start, *end, row_step, pixels, 4, [](const std::uint8_t* p) {
        std::uint32_t value;
        std::memcpy(&value, p, 4);
        return value;
    });
    recorder_of(renderer).calls.push_back(std::move(call));
}

}  // namespace

Recording_Renderer::Recording_Renderer(VT_Driver_Data* driver, VT_Int_XY window, VT_Color_System system)
    : VT_Renderer_Data(nullptr) {
    set_up_bottom_renderer(*this, driver, window, system);
    set_action(VT_Action::Draw_DCI_Index8_Image, vt_action(&record_index8), 0);
    set_action(VT_Action::Draw_DCI_RGB32_Image, vt_action(&record_rgb32), 0);
}

void Recording_Renderer::publish_color_buffer(VT_Image* image) { tarnwick_test::publish_color_buffer(*this, image); }

}  // namespace tarnwick_test
