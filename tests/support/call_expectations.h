#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/recording_renderer.h"
#include "vexa/vexa.h"

namespace tarnwick_test {

// The expected pixel pointer of a run passed from a scratch row.
inline constexpr const void* Scratch = nullptr;

// A call a test expects on a recording renderer. `pixels` Scratch stands for
// a pointer into a scratch row: it must lie outside the source image.
struct Expected_Call {
    int slot;
    VT_DCI_Point start;
    VT_DCI_Point end;
    std::int32_t row_step;
    const void* pixels;
    std::vector<std::vector<std::uint32_t>> rows;  // pixel values as the recorder reads them
};

// The source image a call's pixel pointer is compared against.
struct Source_Bytes {
    const void* first;
    std::size_t size;
};

// Checks the recorded calls one for one against `expected`, each made on
// `renderer` for `rendition`; every RGB32 call must carry 256 and the packing
// 3, 0, 1, 2.
void expect_calls(const std::vector<Received_Call>& calls, const std::vector<Expected_Call>& expected,
                  const VT_Renderer_Data* renderer, const VT_Rendition* rendition, Source_Bytes source);

// The same for every call `below` recorded, each made on `below` itself,
// with `source` as the source image.
template <class Pixel> void expect_calls(const Recording_Renderer& below, const std::vector<Expected_Call>& expected,
                                         const VT_Rendition* rendition, const std::vector<Pixel>& source) {
    expect_calls(below.calls(), expected, &below, rendition, {source.data(), source.size() * sizeof(Pixel)});
}

// A pixel as the recorder reads an RGB32 pixel.
std::uint32_t word(VT_RGB32 pixel);

}  // namespace tarnwick_test
