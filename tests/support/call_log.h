#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vexa/vexa.h"

namespace tarnwick_test {

inline constexpr int Index8 = VT_Action::Draw_DCI_Index8_Image;
inline constexpr int RGB32 = VT_Action::Draw_DCI_RGB32_Image;

// One call made on a DCI image action, as a comparison sees it: the pixel
// pointer as an offset into the source image when it points there, and the
// pixels as the receiver reads them, row after row.
struct Received_Call {
    int slot = 0;  // Index8 or RGB32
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

    // Where the call was made, for tests that check the arguments
    // themselves; no comparison of logs looks at them, since a model of the
    // calls cannot know them.
    const VT_Renderer_Data* renderer = nullptr;
    const VT_Rendition* rendition = nullptr;
    const void* address = nullptr;  // the pixel pointer as received
};

std::string describe(const Received_Call& call);

// Calls in one flat array, so that long lists of runs are made and compared
// without an allocation per call: each call's fields, then its pixels.
class Call_Log {
public:
    // Starts a call whose rows x width pixels follow through pixel().
    void begin_call(const Received_Call& header);
    void pixel(std::uint32_t value) { words_.push_back(value); }
    void clear() noexcept {
        words_.clear();
        places_.clear();
    }

    std::size_t size() const noexcept { return places_.size(); }
    bool empty() const noexcept { return places_.empty(); }
    std::vector<Received_Call> calls() const;
    // Equal calls, where they were made left aside.
    bool operator==(const Call_Log& other) const noexcept { return words_ == other.words_; }

private:
    struct Place {
        const VT_Renderer_Data* renderer;
        const VT_Rendition* rendition;
        const void* address;
    };

    std::vector<std::uint32_t> words_;
    std::vector<Place> places_;
};

// Empty when the logs are equal, else the first call in which they differ.
std::string compare_logs(const Call_Log& expected, const Call_Log& actual);

}  // namespace tarnwick_test
