#include "support/guard_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace tarnwick_test {
namespace {

std::size_t page_size() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t pages_for(std::size_t bytes) { return (bytes + page_size() - 1) / page_size(); }

// The canary: a byte pattern that changes from byte to byte (period 251),
// so a stray store of any value is seen.
constexpr std::size_t Canary_Period = 251;

void fill_canary(std::uint8_t* begin, std::size_t size, std::size_t offset) {
    static const std::vector<std::uint8_t> pattern = [] {
        std::vector<std::uint8_t> bytes(Canary_Period * 64);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>((i % Canary_Period) * 167u + 0x3Bu);
        return bytes;
    }();
    for (std::size_t done = 0; done < size;) {
        const std::size_t phase = (offset + done) % Canary_Period;
        const std::size_t chunk = std::min(size - done, pattern.size() - phase);
        std::memcpy(begin + done, pattern.data() + phase, chunk);
        done += chunk;
    }
}

void protect(void* begin, std::size_t size, int protection) {
    if (mprotect(begin, size, protection) != 0) std::abort();
}

// Mappings of one size and page pattern are kept for reuse: setting the
// pages' protection up again costs more than the rest of a test case.
struct Mapping_Shape {
    std::size_t size;
    std::size_t cell_pages;  // pages per row, its guard page included, when paged; 0 for one block

    bool operator==(const Mapping_Shape&) const = default;
};

class Mapping_Pool {
public:
    std::uint8_t* take(Mapping_Shape shape) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = free_.begin(); it != free_.end(); ++it) {
            if (it->first == shape) {
                std::uint8_t* mapping = it->second;
                free_.erase(it);
                return mapping;
            }
        }
        return nullptr;
    }
    void give(Mapping_Shape shape, std::uint8_t* mapping) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (free_.size() == Kept) {
            munmap(free_.front().second, free_.front().first.size);
            free_.erase(free_.begin());
        }
        free_.emplace_back(shape, mapping);
    }

private:
    static constexpr std::size_t Kept = 48;
    std::mutex mutex_;
    std::vector<std::pair<Mapping_Shape, std::uint8_t*>> free_;
};

Mapping_Pool& mapping_pool() {
    static Mapping_Pool& pool = *new Mapping_Pool;  // never destroyed: Guarded_Rows may outlive statics
    return pool;
}

}  // namespace

// Eight bytes at a time, in blocks of 256, with plain loads: under qemu-user
// the C library's memcmp of some targets (s390x's, a string instruction)
// runs a byte at a time, about 30 times slower than this, and the guarded
// spans and their snapshots are compared after every run.
bool same_bytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    constexpr std::size_t block = 256;
    std::size_t i = 0;
    for (; i + block <= n; i += block) {
        std::uint64_t differ = 0;
        for (std::size_t k = 0; k < block; k += 8) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a + i + k, 8);
            std::memcpy(&y, b + i + k, 8);
            differ |= x ^ y;
        }
        if (differ != 0) return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

Guarded_Rows::Guarded_Rows(const Row_Layout& layout) : layout_(layout) {
    if (layout.row_count == 0 || layout.row_length == 0) std::abort();
    const std::size_t page = page_size();
    const std::size_t n = layout.row_count;
    const bool paged = layout.spacing == Row_Spacing::paged;
    // Sizes are rounded up to powers of two so that mappings are reused
    // often; the rows sit against the guarded end either way.
    std::size_t data_pages = 0;  // per row when paged, of the one block otherwise
    std::size_t cells = 0;  // rows the mapping has room for, when paged
    std::size_t block = 0;
    if (paged) {
        data_pages = pages_for(layout.row_length);
        cells = std::bit_ceil(std::max<std::size_t>(n, 4));
        cell_pages_ = data_pages + 1;
        stride_ = static_cast<std::int64_t>(cell_pages_ * page);
        mapping_size_ = page + cells * cell_pages_ * page;
    } else {
        const std::size_t padding = layout.spacing == Row_Spacing::padded ? layout.padding : 0;
        stride_ = static_cast<std::int64_t>(layout.row_length + padding);
        block = (n - 1) * static_cast<std::size_t>(stride_) + layout.row_length;
        data_pages = std::bit_ceil(pages_for(block));
        mapping_size_ = (data_pages + 2) * page;
    }
    mapping_ = mapping_pool().take({mapping_size_, cell_pages_});
    if (!mapping_) {
        void* mapping = mmap(nullptr, mapping_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) throw std::bad_alloc();
        mapping_ = static_cast<std::uint8_t*>(mapping);
        if (paged) {
            for (std::size_t j = 0; j < cells; ++j)
                protect(mapping_ + page + j * cell_pages_ * page, data_pages * page, PROT_READ | PROT_WRITE);
        } else {
            protect(mapping_ + page, data_pages * page, PROT_READ | PROT_WRITE);
        }
    }

    const bool at_end = layout.guard == Guard_Side::after_last_byte;
    if (paged) {
        for (std::size_t j = 0; j < n; ++j)
            accessible_.push_back({mapping_ + page + j * cell_pages_ * page, data_pages * page});
        first_row_ = accessible_[0].begin + (at_end ? data_pages * page - layout.row_length : 0);
    } else {
        accessible_.push_back({mapping_ + page, data_pages * page});
        first_row_ = accessible_[0].begin + (at_end ? data_pages * page - block : 0);
    }
    for (const Span& span : accessible_) {
        fill_canary(span.begin, span.size, static_cast<std::size_t>(span.begin - mapping_));
        accessible_bytes_ += span.size;
    }
    for (std::size_t j = 0; j < n; ++j) std::memset(row(j), 0, layout.row_length);
}

Guarded_Rows::~Guarded_Rows() { mapping_pool().give({mapping_size_, cell_pages_}, mapping_); }

std::vector<std::uint8_t> Guarded_Rows::snapshot() const {
    std::vector<std::uint8_t> bytes(accessible_bytes_);
    std::size_t at = 0;
    for (const Span& span : accessible_) {
        std::memcpy(bytes.data() + at, span.begin, span.size);
        at += span.size;
    }
    return bytes;
}

std::uint8_t* Guarded_Rows::in_snapshot(std::vector<std::uint8_t>& snapshot, const std::uint8_t* address) const {
    std::size_t at = 0;
    for (const Span& span : accessible_) {
        if (address >= span.begin && address < span.begin + span.size)
            return snapshot.data() + at + (address - span.begin);
        at += span.size;
    }
    std::abort();  // not an accessible byte of this mapping
}

const std::uint8_t* Guarded_Rows::address_of(std::size_t index) const {
    for (const Span& span : accessible_) {
        if (index < span.size) return span.begin + index;
        index -= span.size;
    }
    std::abort();  // past the last accessible byte
}

const std::uint8_t* Guarded_Rows::first_difference(const std::vector<std::uint8_t>& expected) const {
    std::size_t at = 0;
    for (const Span& span : accessible_) {
        if (!same_bytes(span.begin, expected.data() + at, span.size)) {
            for (std::size_t i = 0;; ++i)
                if (span.begin[i] != expected[at + i]) return span.begin + i;
        }
        at += span.size;
    }
    return nullptr;
}

void Guarded_Rows::restore(const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    for (const Span& span : accessible_) {
        std::memcpy(span.begin, bytes.data() + at, span.size);
        at += span.size;
    }
}

const std::uint8_t* Guarded_Rows::inaccessible() noexcept {
    static const std::uint8_t* const page = [] {
        void* mapping = mmap(nullptr, page_size(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) std::abort();
        return static_cast<const std::uint8_t*>(mapping);
    }();
    return page;
}

VT_Image* guarded_view(const Guarded_Rows& rows, std::int32_t width, std::int32_t bits_per_pixel,
                       bool negative_row_bytes) {
    const std::size_t height = rows.layout().row_count;
    if (rows.stride() > std::numeric_limits<std::int32_t>::max() ||
        height > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return nullptr;
    const auto stride = static_cast<std::int32_t>(rows.stride());
    std::uint8_t* highest = negative_row_bytes ? rows.row(height - 1) : rows.row(0);
    return VT_Image::create_view(width, static_cast<std::int32_t>(height), bits_per_pixel, highest,
                                 negative_row_bytes ? -stride : stride);
}

}  // namespace tarnwick_test
