#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tarnwick {

// Cuts pixels 0 .. count - 1 of a row into maximal runs of drawable pixels
// and calls run(first, last) for each, left to right, last exclusive.
// find_drawable(i, n) and find_transparent(i, n) answer how far from pixel i,
// within n pixels, the next drawable or non-drawable pixel lies. A run longer
// than max_run pixels is passed on in pieces, so its row step fits 32 bits.
template <class Find_Drawable, class Find_Transparent, class Run>
void for_each_run(std::size_t count, std::size_t max_run, Find_Drawable find_drawable,
                  Find_Transparent find_transparent, Run run) {
    std::size_t i = 0;
    while (i < count) {
        const std::size_t first = i + find_drawable(i, count - i);
        if (first >= count) return;
        const std::size_t last = first + find_transparent(first, count - first);
        for (std::size_t piece = first; piece < last; piece += max_run) run(piece, std::min(last, piece + max_run));
        i = last;
    }
}

}  // namespace tarnwick
