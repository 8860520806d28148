#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vexa/geometry.h"

namespace tarnwick_test {

// One call made on a DCI image action, as a comparison sees it: the pixel
// pointer as an offset into the source image when it points there, and the
// pixels as the receiver reads them, row after row.
struct Forwarded_Call {
    int slot = 0;  // 97 or 101
    VT_DCI_Point start{};
    VT_DCI_Point end{};
    std::int32_t row_step = 0;
    bool from_source = false;
    std::int64_t source_offset = 0;  // bytes from the image's pixels, when from_source
    std::int32_t count = 0;  // RGB32 only
    std::uint32_t packing = 0;  // RGB32 only: the packing's four bytes, little-endian
    std::uint32_t rows = 0;
    std::uint32_t width = 0;
    std::vector<std::uint32_t> pixels;  // rows x width values; RGB32 as little-endian words
};

std::string describe(const Forwarded_Call& call);

// Calls in one flat array, so that long lists of runs are made and compared
// without an allocation per call: each call's fields, then its pixels.
class Call_Log {
public:
    // Starts a call whose rows x width pixels follow through pixel().
    void begin_call(const Forwarded_Call& header);
    void pixel(std::uint32_t value) { words_.push_back(value); }
    void clear() noexcept {
        words_.clear();
        calls_ = 0;
    }

    std::size_t size() const noexcept { return calls_; }
    std::vector<Forwarded_Call> calls() const;
    bool operator==(const Call_Log& other) const noexcept { return words_ == other.words_; }

private:
    std::vector<std::uint32_t> words_;
    std::size_t calls_ = 0;
};

// Empty when the logs are equal, else the first call in which they differ.
std::string compare_logs(const Call_Log& expected, const Call_Log& actual);

}  // namespace tarnwick_test
