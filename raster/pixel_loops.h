#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/image_rows.h"
#include "raster/row_loops.h"
#include "vexa/color.h"

namespace tarnwick {

// The forwarders scan rows for runs in chunks of at most this many pixels,
// and a scan may write this many edges past its last.
inline constexpr std::size_t run_scan_pixels = 2048;
inline constexpr std::size_t run_edge_spare = 64;

// The loops of one instruction-set level that the writers and forwarders run.
struct Pixel_Loops {
    // Whole images: every row of `rows` into the colour buffer by the row
    // loop of its rule (row_loops.h), indexed [masked][highlighted], so the
    // row loop runs inside the level's code. One call covers any band of
    // rows (Image_Rows::band).
    Flag_Table<void(const Image_Rows<std::uint8_t>& rows)> index8_image;
    Flag_Table<void(const Image_Rows<VT_RGB32>& rows)> rgb32_image;

    // The forwarders' runs, as their edges: every i in 0 .. count at which
    // pixel i is drawable and pixel i - 1 is not, or the other way round,
    // pixels -1 and count taken as not drawable, in increasing order; so
    // edges 2j and 2j + 1 are the first pixel of run j and the one after its
    // last. Returns their number. count <= run_scan_pixels, and edges has
    // room for count + run_edge_spare (a scan may write past its last edge).
    std::size_t (*index8_run_edges)(const std::uint8_t* src, std::size_t count, std::int32_t magic,
                                    std::uint16_t* edges);
    std::size_t (*rgb32_run_edges)(const VT_RGB32* src, std::size_t count, std::uint16_t* edges);
    // The first pixel with alpha 0, or count when there is none.
    std::size_t (*rgb32_find_transparent)(const VT_RGB32* src, std::size_t count);
    // Scratch rows of the highlighted forwarders, every pixel of the row:
    // dst[i] = palette[src[i]] on pattern pixels, else src[i].
    void (*index8_row_substitute)(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::uint32_t row_word,
                                  std::uint32_t column_phase, const std::uint8_t* palette);
    // dst[i] = src[i] with its colour bytes complemented on pattern pixels.
    void (*rgb32_row_substitute)(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                                 std::uint32_t column_phase);

    // The palette search of the highlight palette: the first of 256 entries,
    // in index order, at the smallest squared distance from `color` over the
    // three colour bytes; alpha takes no part.
    std::uint8_t (*nearest_entry)(VT_RGB32 color, const VT_Palette_Entry* entries);
};

// The loops of the level chosen for this process (instruction_sets.h).
const Pixel_Loops& pixel_loops() noexcept;

}  // namespace tarnwick
