/// @file
/// Rasters of 1, 8 or 32 bits a pixel: colour buffers, masks, views.
#pragma once

#include <cstdint>

#include "vexa/export.h"
#include "vexa/object.h"

/// A raster of width x height pixels of bits_per_pixel bits (1, 8 or 32).
/// rows[y] points to the first byte of row y, for y = 0 .. height - 1, and
/// row y - 1 begins row_bytes bytes after row y (the highest row comes first
/// in memory when row_bytes is positive). A counted object, made only by
/// create() and create_view(); hold it through VT_Shared_Image. The members
/// are the image's own: a host reads them and writes pixels through `rows`,
/// and changes none of them.
class VEXA_API VT_Image : public VT_Counted {
public:
    /// A zero-filled image with rows padded to a multiple of `row_alignment`
    /// bytes (a power of two), or null when its size overflows, its pixels and
    /// row table together take more than 4 GiB, or storage is not available.
    /// Width or height 0 gives an image without pixels. Null, too, for a
    /// negative width or height, a depth other than 1, 8 or 32, or an
    /// alignment that is not a positive power of two. The image owns its
    /// pixels; the caller owns the new, unreferenced image.
    static VT_Image* create(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel,
                            std::int32_t row_alignment = 16);
    /// An image over storage owned by the caller, which must outlive it:
    /// `highest_row` is the first byte of row height - 1, and row y - 1
    /// lies `row_bytes` (which may be negative) after row y. Null on failure:
    /// bad sizes or depth as for create(), |row_bytes| shorter than a row, a
    /// null `highest_row` with rows to point at, a row table over 4 GiB, or
    /// storage not available. The caller owns the new, unreferenced image;
    /// destroying it frees the row table only.
    static VT_Image* create_view(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel,
                                 std::uint8_t* highest_row, std::int32_t row_bytes);
    /// Frees the row table, and the pixels of an image made by create().
    ~VT_Image() override;
    /// A new image (rows unpadded, pixels owned) with the same size, depth
    /// and pixels, unreferenced; null when storage is not available. The
    /// caller owns it.
    VT_Counted* clone() const override;

    std::int32_t width = 0;  ///< Pixels a row.
    std::int32_t height = 0;  ///< Rows.
    std::int32_t bits_per_pixel = 0;  ///< 1 (a mask: bit 7 of byte 0 is pixel 0), 8 or 32.
    std::int32_t row_bytes = 0;  ///< Bytes from the start of row y to that of row y - 1; may be negative in a view.
    std::uint8_t** rows = nullptr;  ///< rows[y] is the first byte of row y; null when height is 0.

private:
    VT_Image() noexcept = default;
    // Points rows[y] at row y of storage whose first byte is row height - 1.
    bool index_rows(std::uint8_t* highest_row) noexcept;
    std::uint8_t* storage_ = nullptr;  // owned, null for a view
};

/// A handle on a shared image: one counted reference.
using VT_Shared_Image = VT_Counted_Pointer<VT_Image>;
