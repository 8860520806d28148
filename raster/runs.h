#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/pixel_loops.h"

namespace tarnwick {

// Cuts pixels 0 .. count - 1 of a row into maximal runs of drawable pixels
// and calls run(first, last) for each, left to right, last exclusive.
// find_edges(i, n, edges) writes the run edges of pixels i .. i + n - 1 as
// Pixel_Loops::*_run_edges does (n <= run_scan_pixels) and returns their
// number; a run that reaches the end of such a chunk goes on into the next.
// A run longer than max_run pixels (at least a chunk's) is passed on in
// pieces, so its row step fits 32 bits; only runs across chunks can be.
template <class Find_Edges, class Run>
void for_each_run(std::size_t count, std::size_t max_run, Find_Edges find_edges, Run run) {
    std::uint16_t edges[run_scan_pixels + run_edge_spare];
    if (count <= run_scan_pixels) {
        // One chunk, the row as wide as most are: no run goes on past it.
        const std::size_t stop = find_edges(0, count, edges);
        for (std::size_t j = 0; j < stop; j += 2) run(edges[j], edges[j + 1]);
        return;
    }
    const auto pass = [&](std::size_t first, std::size_t last) {
        for (; last - first > max_run; first += max_run) run(first, first + max_run);
        run(first, last);
    };
    // The first pixel of a run that reached the end of the last chunk.
    bool open = false;
    std::size_t open_first = 0;
    for (std::size_t chunk = 0; chunk < count; chunk += run_scan_pixels) {
        const std::size_t n = std::min(run_scan_pixels, count - chunk);
        const bool more = chunk + n < count;
        std::size_t stop = find_edges(chunk, n, edges);
        std::size_t j = 0;
        if (open) {
            if (stop == 0 || edges[0] != 0) {
                pass(open_first, chunk);
            } else if (edges[1] == n && more) {
                continue;  // through the whole chunk
            } else {
                pass(open_first, chunk + edges[1]);
                j = 2;
            }
            open = false;
        }
        if (more && stop > j && edges[stop - 1] == n) {
            open = true;
            open_first = chunk + edges[stop - 2];
            stop -= 2;
        }
        for (; j < stop; j += 2) run(chunk + edges[j], chunk + edges[j + 1]);
    }
}

}  // namespace tarnwick
