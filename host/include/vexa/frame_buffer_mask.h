/// @file
/// 1-bit clip masks rasterised from contours.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "vexa/contour.h"
#include "vexa/export.h"
#include "vexa/image.h"
#include "vexa/object.h"

/// A 1-bit clip mask in device coordinates, rasterised from a contour set.
/// Bit x of row y (byte x / 8, most significant bit first) is clear where
/// device pixel (x, y) lies inside the contours and set where it is clipped
/// away. Renderers keep masks on their own lists through next and prev. Made
/// with new (null when storage is not available) and owned by whoever keeps
/// it, a renderer module's mask cache for the masks it uses.
class VEXA_API Frame_Buffer_Mask : public VT_Object {
public:
    /// An unconfigured mask: no raster, origin (0, 0), on no list.
    Frame_Buffer_Mask() noexcept;
    /// Drops the references on the raster, the contours and `reserved`; does
    /// not unlink the mask from a list.
    ~Frame_Buffer_Mask() override;
    /// A mask is a node of one renderer's list, and what it knows of its
    /// raster's bits is its own: it is never copied.
    Frame_Buffer_Mask(const Frame_Buffer_Mask&) = delete;
    /// Never assigned, as it is never copied.
    Frame_Buffer_Mask& operator=(const Frame_Buffer_Mask&) = delete;

    /// Sizes the raster to width x height pixels at device offset (x, y),
    /// every bit set. Returns 0, or -1 when the raster cannot be allocated;
    /// the mask then has an empty image. A negative width or height counts as
    /// 0 (a raster without pixels). A raster of the same size that this
    /// mask made and alone holds is kept and set again rather than replaced,
    /// so rebuilding a cached mask allocates nothing and touches no new pages.
    int establish_configuration(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y);
    /// Clears the bit of every pixel whose centre lies inside the union of the
    /// contours (non-zero winding), sets every other bit, and records the
    /// serial of the contour data in contour_key (0 for a set without
    /// contours, which leaves every bit set) and a reference on the data in
    /// contour_data. When there is no memory to rasterise the contours the
    /// mask is left without a raster (an empty image), as when configuration
    /// fails. Right after establish_configuration every bit is known to be
    /// set, and only the bits inside the contours are written; code that
    /// writes the raster's bits itself between the two calls must call
    /// forget_raster_state first. Without a raster, only the key and the data
    /// are recorded.
    void clear_and_rasterize_mask(const VT_Contour_Set& contours);
    /// Makes the next clear_and_rasterize_mask set every bit before clearing.
    void forget_raster_state() noexcept { every_bit_set_.reset(); }

    VT_Shared_Image image;  ///< The raster, 1 bit a pixel; empty when unconfigured or not allocated.
    VT_Counted_Pointer<VT_Contour_Data> contour_data;  ///< The contours last rasterised.
    std::int64_t contour_key = 0;  ///< Serial of contour_data; 0 before the first rasterisation.
    VT_Counted_Pointer<VT_Counted> reserved;  ///< Held for the mask's owner; the library never reads it.
    Frame_Buffer_Mask* next = nullptr;  ///< The next mask of the owner's list, not owned.
    Frame_Buffer_Mask* prev = nullptr;  ///< The previous mask of the owner's list, not owned.
    std::int32_t origin_x = 0;  ///< Device column of raster column 0.
    std::int32_t origin_y = 0;  ///< Device row of raster row 0.

    /// How often establish_configuration ran, in this process; for tests.
    static std::int64_t configuration_count() noexcept;
    /// How often clear_and_rasterize_mask ran, in this process; for tests.
    static std::int64_t rasterization_count() noexcept;

private:
    // Rasters are known by serial, never by address: a host may drop the
    // raster and hand the mask another image that the allocator placed where
    // the old one was.
    std::optional<std::int64_t> own_raster_;  // the raster establish_configuration made last
    std::optional<std::int64_t> every_bit_set_;  // the raster establish_configuration set, until rasterised
};
