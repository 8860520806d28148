/*
 * Makes images, either with zeroed storage of their own or as views over a caller's rows, and
 * copies them. Both makers check the format and the sizes before they allocate, then have
 * index_rows() build the table through which pixels are reached. Rows count upwards from the
 * lowest, so row 0 is the one farthest from the highest_row pointer. On failure the half-built
 * image is deleted and the answer is null.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "checked_size.h"
#include "vexa/image.h"

namespace {

// The most storage one image may take, pixels and row table together. A
// larger request answers null instead of reaching the allocator, which may
// grant it lazily and fail only when the storage is touched.
constexpr std::int64_t Max_Image_Bytes = std::int64_t{1} << 32;

std::int64_t row_table_bytes(std::int32_t height) { return std::int64_t{height} * std::int64_t{sizeof(std::uint8_t*)}; }

// The byte length of a row of `width` pixels, padded to `alignment`.
std::optional<std::int64_t> padded_row_bytes(std::int32_t width, std::int32_t bits_per_pixel, std::int32_t alignment) {
    const auto bits = vexa_detail::checked_product(width, bits_per_pixel);
    if (!bits) return std::nullopt;
    // Bits round up to whole bytes, then bytes to the alignment: 33 pixels of 1 bit take 5 bytes,
    // which become 32 at an alignment of 32.
    const std::int64_t bytes = (*bits + 7) / 8;
    const std::int64_t padded = (bytes + alignment - 1) / alignment * alignment;
    if (padded > INT32_MAX) return std::nullopt;
    return padded;
}

bool valid_format(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel) {
    return width >= 0 && height >= 0 && (bits_per_pixel == 1 || bits_per_pixel == 8 || bits_per_pixel == 32);
}

}  // namespace

VT_Image* VT_Image::create(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel,
                           std::int32_t row_alignment) {
    if (!valid_format(width, height, bits_per_pixel)) return nullptr;
    // A power of two shares no bit with the number below it: 32 & 31 is 0, but 24 & 23 is 16.
    if (row_alignment <= 0 || (row_alignment & (row_alignment - 1)) != 0) return nullptr;
    const auto row_bytes = padded_row_bytes(width, bits_per_pixel, row_alignment);
    if (!row_bytes) return nullptr;
    const auto total = vexa_detail::checked_product(*row_bytes, height);
    // The row table counts towards the limit. With 8-byte pointers the right side is negative for
    // heights above 2^29, so such an image is refused even when it has no pixels.
    if (!total || *total > Max_Image_Bytes - row_table_bytes(height)) {
        VX_Note_Unavailable_Storage();
        return nullptr;
    }

    auto* image = new VT_Image;
    if (!image) return nullptr;
    image->width = width;
    image->height = height;
    image->bits_per_pixel = bits_per_pixel;
    image->row_bytes = static_cast<std::int32_t>(*row_bytes);
    // An image without pixels keeps a null storage_, which index_rows() and the destructor both
    // accept.
    if (*total > 0) {
        // Aligned storage, so rows padded to row_alignment start aligned.
        const std::size_t alignment = row_alignment < 64 ? 64 : static_cast<std::size_t>(row_alignment);
        // std::aligned_alloc is given a size that is a multiple of the alignment: 100 bytes become
        // 128 at 64.
        const std::size_t size = (static_cast<std::size_t>(*total) + alignment - 1) / alignment * alignment;
        image->storage_ = static_cast<std::uint8_t*>(std::aligned_alloc(alignment, size));
        if (!image->storage_) {
            VX_Note_Unavailable_Storage();
            delete image;
            return nullptr;
        }
        std::memset(image->storage_, 0, static_cast<std::size_t>(*total));
    }
    if (!image->index_rows(image->storage_)) {
        delete image;
        return nullptr;
    }
    return image;
}

// The view never owns the pixels: storage_ is not set here, so they must outlive it. A negative
// row_bytes is accepted, for rows whose addresses grow upwards; its length is widened to 64 bits
// before it is negated, since -INT32_MIN does not fit in 32.
VT_Image* VT_Image::create_view(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel,
                                std::uint8_t* highest_row, std::int32_t row_bytes) {
    if (!valid_format(width, height, bits_per_pixel)) return nullptr;
    const auto needed = padded_row_bytes(width, bits_per_pixel, 1);
    if (!needed || (row_bytes < 0 ? -static_cast<std::int64_t>(row_bytes) : row_bytes) < *needed) return nullptr;
    if (height > 0 && !highest_row) return nullptr;
    if (row_table_bytes(height) > Max_Image_Bytes) return nullptr;
    auto* image = new VT_Image;
    if (!image) return nullptr;
    image->width = width;
    image->height = height;
    image->bits_per_pixel = bits_per_pixel;
    image->row_bytes = row_bytes;
    if (!image->index_rows(highest_row)) {
        delete image;
        return nullptr;
    }
    return image;
}

bool VT_Image::index_rows(std::uint8_t* highest_row) noexcept {
    if (height <= 0) return true;
    rows = new (std::nothrow) std::uint8_t*[static_cast<std::size_t>(height)];
    if (!rows) {
        VX_Note_Unavailable_Storage();
        return false;
    }
    // With a height of 3 and row_bytes of 32, rows[2] is highest_row and rows[0] lies 64 bytes
    // after it.
    for (std::int32_t y = 0; y < height; ++y)
        rows[y] = highest_row + static_cast<std::ptrdiff_t>(height - 1 - y) * row_bytes;
    return true;
}

VT_Image::~VT_Image() {
    delete[] rows;
    std::free(storage_);
}

// The copy owns its pixels even when this image is a view. Its rows are padded to 1 byte only, so
// just the used bytes are copied; copying row_bytes could overrun them.
VT_Counted* VT_Image::clone() const {
    VT_Image* copy = create(width, height, bits_per_pixel, 1);
    if (!copy) return nullptr;
    const std::size_t used = static_cast<std::size_t>((static_cast<std::int64_t>(width) * bits_per_pixel + 7) / 8);
    if (used == 0) return copy;  // no storage behind the rows
    for (std::int32_t y = 0; y < height; ++y) std::memcpy(copy->rows[y], rows[y], used);
    return copy;
}
