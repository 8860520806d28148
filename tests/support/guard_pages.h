#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vexa/image.h"

namespace tarnwick_test {

// How rows sit in guarded memory.
//   tight   one block, each row right after the one before
//   padded  one block, `padding` canary bytes between rows (odd strides too)
//   paged   every row on pages of its own, each next to an inaccessible page
enum class Row_Spacing { tight, padded, paged };

// Which end touches an inaccessible page: the last byte of the block (or of
// every row, when paged) or its first byte.
enum class Guard_Side { after_last_byte, before_first_byte };

struct Row_Layout {
    std::size_t row_count = 1;
    std::size_t row_length = 1;  // bytes of a row that belong to the image
    Row_Spacing spacing = Row_Spacing::tight;
    std::size_t padding = 0;  // padded only
    Guard_Side guard = Guard_Side::after_last_byte;
};

// Whether the n bytes at a and at b are the same: memcmp, but fast under
// qemu-user on every target (guard_pages.cpp says why), for the snapshots.
bool same_bytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

// Rows of bytes in a mapping of their own, with inaccessible pages around
// them, so any read or write past the guarded end faults at once. Every
// accessible byte that is not part of a row holds a canary pattern, so a
// stray write anywhere else shows in a byte-for-byte comparison of
// snapshots. Rows start zeroed. Mappings are reused once released.
class Guarded_Rows {
public:
    explicit Guarded_Rows(const Row_Layout& layout);
    ~Guarded_Rows();
    Guarded_Rows(const Guarded_Rows&) = delete;
    Guarded_Rows& operator=(const Guarded_Rows&) = delete;

    // Row j in address order.
    std::uint8_t* row(std::size_t j) const noexcept { return first_row_ + static_cast<std::ptrdiff_t>(j) * stride_; }
    // Bytes from one row to the next in address order.
    std::int64_t stride() const noexcept { return stride_; }
    const Row_Layout& layout() const noexcept { return layout_; }
    // The whole mapping, its inaccessible pages included.
    const std::uint8_t* mapping_begin() const noexcept { return mapping_; }
    const std::uint8_t* mapping_end() const noexcept { return mapping_ + mapping_size_; }

    // Every accessible byte, in address order.
    std::vector<std::uint8_t> snapshot() const;
    // The byte of `snapshot` that stands for `address` in the mapping.
    std::uint8_t* in_snapshot(std::vector<std::uint8_t>& snapshot, const std::uint8_t* address) const;
    // The address that byte `index` of a snapshot stands for.
    const std::uint8_t* address_of(std::size_t index) const;
    // The first accessible byte that differs from `expected`, or null.
    const std::uint8_t* first_difference(const std::vector<std::uint8_t>& expected) const;
    // Writes `bytes` (a snapshot) back.
    void restore(const std::vector<std::uint8_t>& bytes);

    // A byte no code may touch: the start of an inaccessible page, for the
    // pixels of images that must not be read at all.
    static const std::uint8_t* inaccessible() noexcept;

private:
    struct Span {
        std::uint8_t* begin;
        std::size_t size;
    };

    Row_Layout layout_;
    std::uint8_t* mapping_ = nullptr;
    std::size_t mapping_size_ = 0;
    std::size_t cell_pages_ = 0;
    std::uint8_t* first_row_ = nullptr;
    std::int64_t stride_ = 0;
    std::vector<Span> accessible_;
    std::size_t accessible_bytes_ = 0;
};

// A VT_Image::create_view over guarded rows: `bits_per_pixel` 8, 32 or 1
// (then `width` is in bits), `rows` holding height rows. A positive row step
// puts the highest row first in memory, a negative one last, so rows[y - 1]
// is always rows[y] + row_bytes. Null when the view cannot be made.
VT_Image* guarded_view(const Guarded_Rows& rows, std::int32_t width, std::int32_t bits_per_pixel,
                       bool negative_row_bytes);

}  // namespace tarnwick_test
