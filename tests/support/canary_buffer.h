#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick_test {

// A row of bytes at a chosen offset from 64-byte alignment, between canary
// bytes of known values. Under AddressSanitizer everything around the row is
// also poisoned, so a loop that reads or writes outside it fails on the spot:
// from the first byte after the row, and from the 8-byte granule before it.
class Canary_Buffer {
public:
    static constexpr std::size_t canary_bytes = 64;

    Canary_Buffer(std::size_t size, std::size_t misalignment);
    Canary_Buffer(const Canary_Buffer&) = delete;
    Canary_Buffer& operator=(const Canary_Buffer&) = delete;
    ~Canary_Buffer();

    std::uint8_t* row() noexcept { return row_; }
    const std::uint8_t* row() const noexcept { return row_; }
    std::size_t size() const noexcept { return size_; }

    // Copies `size()` bytes into the row.
    void fill(const void* bytes) noexcept;
    // The row with the canaries on both sides, as they are now.
    std::vector<std::uint8_t> contents() const;
    // Whether both canaries still hold the bytes they were made with.
    bool canaries_intact() const;

private:
    void poison_surroundings() const noexcept;
    void unpoison_all() const noexcept;

    std::vector<std::uint8_t> storage_;
    std::uint8_t* row_;
    std::size_t size_;
};

// The offset of the first byte where two equally long byte sequences differ,
// or -1 when they are equal.
std::ptrdiff_t first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace tarnwick_test
