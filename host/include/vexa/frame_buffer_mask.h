#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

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
    // A mask is a node of one renderer's list, and what it knows of its
    // raster's bits is its own: it is never copied.
    Frame_Buffer_Mask(const Frame_Buffer_Mask&) = delete;
    Frame_Buffer_Mask& operator=(const Frame_Buffer_Mask&) = delete;

    // Sizes the raster to width x height pixels at device offset (x, y),
    // every bit set. Returns 0, or -1 when the raster cannot be allocated;
    // the mask then has an empty image. A raster of the same size that this
    // mask made and alone holds is kept and set again rather than replaced,
    // so rebuilding a cached mask allocates nothing and touches no new pages.
    int establish_configuration(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y);
    // Clears the bit of every pixel whose centre lies inside the union of the
    // contours (non-zero winding), sets every other bit, and records the
    // serial of the contour data in contour_key. When there is no memory to
    // rasterise the contours the mask is left without a raster (an empty
    // image), as when configuration fails. Right after
    // establish_configuration every bit is known to be set, and only the
    // bits inside the contours are written; code that writes the raster's
    // bits itself between the two calls must call forget_raster_state first.
    void clear_and_rasterize_mask(const VT_Contour_Set& contours);
    // Makes the next clear_and_rasterize_mask set every bit before clearing.
    void forget_raster_state() noexcept { every_bit_set_.reset(); }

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

private:
    // Rasters are known by serial, never by address: a host may drop the
    // raster and hand the mask another image that the allocator placed where
    // the old one was.
    std::optional<std::int64_t> own_raster_;  // the raster establish_configuration made last
    std::optional<std::int64_t> every_bit_set_;  // the raster establish_configuration set, until rasterised
};
