#include "vexa/frame_buffer_mask.h"

#include <cstring>

#include "polygon_rasterizer.h"

namespace {

std::atomic<std::int64_t> configurations{0};
std::atomic<std::int64_t> rasterizations{0};

// Rows padded to 32 bytes, so a row can be read in whole 256-bit blocks.
constexpr std::int32_t Mask_Row_Alignment = 32;

}  // namespace

Frame_Buffer_Mask::Frame_Buffer_Mask() noexcept = default;

Frame_Buffer_Mask::~Frame_Buffer_Mask() = default;

int Frame_Buffer_Mask::establish_configuration(std::int32_t width, std::int32_t height, std::int32_t x,
                                               std::int32_t y) {
    configurations.fetch_add(1, std::memory_order_relaxed);
    origin_x = x;
    origin_y = y;
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    every_bit_set_.reset();
    // Only a raster that nobody else holds may be written over: a view, or
    // one shared with another holder, is replaced as a new size is.
    const bool reusable = image && image->serial == own_raster_ && image->reference_count.load() == 1 &&
                          image->width == width && image->height == height;
    if (!reusable) {
        VT_Image* fresh = VT_Image::create(width, height, 1, Mask_Row_Alignment);
        own_raster_ = fresh ? std::optional(fresh->serial) : std::nullopt;
        image.assign(fresh);
    }
    VT_Image* raster = image.get();
    if (!raster) return -1;
    // A raster without pixels has no storage to fill.
    if (raster->row_bytes > 0) {
        for (std::int32_t row = 0; row < raster->height; ++row)
            std::memset(raster->rows[row], 0xFF, static_cast<std::size_t>(raster->row_bytes));
    }
    every_bit_set_ = raster->serial;
    return 0;
}

void Frame_Buffer_Mask::clear_and_rasterize_mask(const VT_Contour_Set& contours) {
    rasterizations.fetch_add(1, std::memory_order_relaxed);
    contour_data.assign(contours.data());
    contour_key = contours.data() ? contours.data()->serial : 0;
    const bool every_bit_set = image && image->serial == every_bit_set_;
    every_bit_set_.reset();
    if (!image) return;
    const bool rasterized = vexa_detail::rasterize_contours(
        *image, origin_x, origin_y, contours.data(),
        every_bit_set ? vexa_detail::Raster_Start::every_bit_set : vexa_detail::Raster_Start::unknown);
    if (!rasterized) {
        // A raster that does not hold the contours is no mask of them.
        VX_Note_Unavailable_Storage();
        image.reset();
        own_raster_.reset();
    }
}

std::int64_t Frame_Buffer_Mask::configuration_count() noexcept {
    return configurations.load(std::memory_order_relaxed);
}

std::int64_t Frame_Buffer_Mask::rasterization_count() noexcept {
    return rasterizations.load(std::memory_order_relaxed);
}
