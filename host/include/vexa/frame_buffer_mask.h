#pragma once

#include <atomic>
#include <cstdint>

#include "vexa/contour.h"
#include "vexa/export.h"
#include "vexa/image.h"
#include "vexa/object.h"

// A 1-bit clip mask in device coordinates, rasterised from a contour set.
// Bit x of row y (byte x / 8, most significant bit first) is clear where
// device pixel (x, y) lies inside the contours and set where it is clipped
// away. Renderers keep masks on their own lists through next and prev.
class VEXA_API Frame_Buffer_Mask : public VT_Object {
public:
    Frame_Buffer_Mask() noexcept;
    ~Frame_Buffer_Mask() override;

    // Sizes the raster to width x height pixels at device offset (x, y),
    // every bit set. Returns 0, or -1 when the raster cannot be allocated;
    // the mask then has an empty image.
    int establish_configuration(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y);
    // Clears the bit of every pixel whose centre lies inside the union of the
    // contours (non-zero winding), sets every other bit, and records the
    // serial of the contour data in contour_key.
    void clear_and_rasterize_mask(const VT_Contour_Set& contours);

    VT_Shared_Image image;  // the raster; empty when unconfigured
    VT_Counted_Pointer<VT_Contour_Data> contour_data;  // the contours last rasterised
    std::int64_t contour_key = 0;  // serial of contour_data
    VT_Counted_Pointer<VT_Counted> reserved;
    Frame_Buffer_Mask* next = nullptr;
    Frame_Buffer_Mask* prev = nullptr;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;

    // How often establish_configuration and clear_and_rasterize_mask ran, in
    // this process; for tests.
    static std::int64_t configuration_count() noexcept;
    static std::int64_t rasterization_count() noexcept;
};
