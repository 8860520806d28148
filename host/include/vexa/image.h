#pragma once

#include <cstdint>

#include "vexa/export.h"
#include "vexa/object.h"

// A raster of width x height pixels of bits_per_pixel bits (1, 8 or 32).
// rows[y] points to the first byte of row y, for y = 0 .. height - 1, and
// row y - 1 begins row_bytes bytes after row y (the highest row comes first
// in memory when row_bytes is positive).
class VEXA_API VT_Image : public VT_Counted {
public:
    // A zero-filled image with rows padded to a multiple of `row_alignment`
    // bytes (a power of two), or null when its size overflows, its pixels and
    // row table together take more than 4 GiB, or storage is not available.
    // Width or height 0 gives an image without pixels.
    static VT_Image* create(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel,
                            std::int32_t row_alignment = 16);
    // An image over storage owned by the caller, which must outlive it:
    // `highest_row` is the first byte of row height - 1. Null on failure (a
    // row table over 4 GiB included).
    static VT_Image* create_view(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel,
                                 std::uint8_t* highest_row, std::int32_t row_bytes);
    ~VT_Image() override;
    VT_Counted* clone() const override;

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bits_per_pixel = 0;
    std::int32_t row_bytes = 0;
    std::uint8_t** rows = nullptr;

private:
    VT_Image() noexcept = default;
    // Points rows[y] at row y of storage whose first byte is row height - 1.
    bool index_rows(std::uint8_t* highest_row) noexcept;
    std::uint8_t* storage_ = nullptr;  // owned, null for a view
};

// A handle on a shared image: one counted reference.
using VT_Shared_Image = VT_Counted_Pointer<VT_Image>;
