/*
 * Places a row of bytes inside a larger vector, at a chosen distance from a 64-byte boundary, and
 * fills the rest with bytes computed from their distance to the row. The surroundings stay
 * poisoned while a test uses the row, so the methods that read them lift the poison and restore it
 * before returning.
 */
#include "support/canary_buffer.h"

#include <sanitizer/asan_interface.h>

#include <cstring>

namespace tarnwick_test {
namespace {

// The canary byte at `distance` bytes from the row's first byte (modulo
// 2^64), the same in every buffer.
constexpr std::uint8_t canary_byte(std::size_t distance) noexcept {
    // Only the low byte counts, so distances wrapped below zero work: the byte just before the row
    // gets 0xA5 ^ 0xE3 = 0x46.
    return static_cast<std::uint8_t>(0xA5u ^ (distance * 29u));
}

}  // namespace

Canary_Buffer::Canary_Buffer(std::size_t size, std::size_t misalignment)
    : storage_(64 + misalignment % 64 + size + 2 * canary_bytes), size_(size) {
    const auto base = reinterpret_cast<std::uintptr_t>(storage_.data());
    // Leaves 64 to 127 bytes before the aligned address: a base 16 past a boundary gives 112. The
    // 64 spare bytes in storage_ keep a full canary behind the row even at 127.
    const std::uintptr_t aligned = (base + canary_bytes + 63) & ~std::uintptr_t{63};
    row_ = storage_.data() + (aligned - base) + misalignment % 64;
    const std::size_t row_start = static_cast<std::size_t>(row_ - storage_.data());
    for (std::size_t i = 0; i < row_start; ++i) storage_[i] = canary_byte(i - row_start);
    for (std::size_t i = row_start + size_; i < storage_.size(); ++i) storage_[i] = canary_byte(i - row_start);
    poison_surroundings();
}

// Runs before storage_ is destroyed, so the vector releases its memory with this poison lifted.
Canary_Buffer::~Canary_Buffer() { unpoison_all(); }

void Canary_Buffer::fill(const void* bytes) noexcept {
    if (size_ != 0) std::memcpy(row_, bytes, size_);
}

std::vector<std::uint8_t> Canary_Buffer::contents() const {
    unpoison_all();
    std::vector<std::uint8_t> bytes(row_ - canary_bytes, row_ + size_ + canary_bytes);
    poison_surroundings();
    return bytes;
}

bool Canary_Buffer::canaries_intact() const {
    unpoison_all();
    bool intact = true;
    const std::size_t row_start = static_cast<std::size_t>(row_ - storage_.data());
    // Checks the alignment slack too, while contents() returns just 64 bytes a side.
    for (std::size_t i = 0; i < row_start; ++i) intact &= storage_[i] == canary_byte(i - row_start);
    for (std::size_t i = row_start + size_; i < storage_.size(); ++i)
        intact &= storage_[i] == canary_byte(i - row_start);
    poison_surroundings();
    return intact;
}

void Canary_Buffer::poison_surroundings() const noexcept {
    const std::uint8_t* begin = storage_.data();
    const std::uint8_t* end = begin + storage_.size();
    ASAN_POISON_MEMORY_REGION(begin, static_cast<std::size_t>(row_ - begin));
    ASAN_POISON_MEMORY_REGION(row_ + size_, static_cast<std::size_t>(end - (row_ + size_)));
}

void Canary_Buffer::unpoison_all() const noexcept { ASAN_UNPOISON_MEMORY_REGION(storage_.data(), storage_.size()); }

std::ptrdiff_t first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a == b) return -1;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<std::ptrdiff_t>(i);
    return a.size() == b.size() ? -1 : static_cast<std::ptrdiff_t>(a.size() < b.size() ? a.size() : b.size());
}

}  // namespace tarnwick_test
