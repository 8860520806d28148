#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/image_rows.h"
#include "vexa/color.h"

namespace tarnwick {

// The loops that every writer and forwarder is built on: the image loops,
// which walk the rows of a writer's visible part, and the loops over one row
// of pixels. The writers clip and the forwarders walk their own rows; the
// row loops only run along one row. Each row loop reads exactly
// src[0 .. count), dst[0 .. count) and the mask bytes that hold bits
// mask_bit .. mask_bit + count - 1 from mask_byte, and writes nothing but
// dst[0 .. count).
//
// column_phase is the pattern column phase of pixel 0; it goes up by one per
// pixel, 31 wrapping to 0. A pixel is a pattern pixel when row_word has the
// bit of its phase set. Mask bits run from the most significant bit of
// mask_byte[0] at bit index mask_bit (0..7); a set bit is a clipped pixel.
// magic is compared with each index as a whole integer, so a value outside
// 0..255 matches nothing.
struct Pixel_Loops {
    // Index8 into an 8-bit colour buffer: indices other than magic are stored.
    void (*index8_row)(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic);
    // The same, pattern pixels stored as palette[v].
    void (*index8_row_highlighted)(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                                   std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette);
    // Pixels under a set mask bit are left alone.
    void (*index8_row_masked)(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                              const std::uint8_t* mask_byte, std::uint32_t mask_bit);
    // Indices other than magic are stored as palette[v] where the mask bit is
    // set or on a pattern pixel, else as v.
    void (*index8_row_masked_highlighted)(const std::uint8_t* src, std::uint8_t* dst, std::size_t count,
                                          std::int32_t magic, std::uint32_t row_word, std::uint32_t column_phase,
                                          const std::uint8_t* palette, const std::uint8_t* mask_byte,
                                          std::uint32_t mask_bit);

    // RGB32 into a 32-bit colour buffer with the alpha rule of
    // blend_rgb32_pixel.
    void (*rgb32_row_blend)(const VT_RGB32* src, VT_RGB32* dst, std::size_t count);
    // Alpha 0 is left alone; pattern pixels get their colour bytes
    // complemented and keep their alpha; others are copied whole.
    void (*rgb32_row_highlighted)(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                                  std::uint32_t column_phase);
    // Set mask bit or alpha 0: left alone; otherwise copied whole.
    void (*rgb32_row_masked)(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, const std::uint8_t* mask_byte,
                             std::uint32_t mask_bit);
    // As rgb32_row_masked, pattern pixels complemented as in
    // rgb32_row_highlighted.
    void (*rgb32_row_masked_highlighted)(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                                         std::uint32_t column_phase, const std::uint8_t* mask_byte,
                                         std::uint32_t mask_bit);

    // Run scanning for the forwarders: the first index at or after 0 whose
    // pixel is drawable (resp. not drawable), or count when there is none.
    std::size_t (*index8_find_drawable)(const std::uint8_t* src, std::size_t count, std::int32_t magic);
    std::size_t (*index8_find_transparent)(const std::uint8_t* src, std::size_t count, std::int32_t magic);
    std::size_t (*rgb32_find_drawable)(const VT_RGB32* src, std::size_t count);
    std::size_t (*rgb32_find_transparent)(const VT_RGB32* src, std::size_t count);
    // Scratch rows of the highlighted forwarders: dst[i] = palette[src[i]]
    // on pattern pixels, else src[i] (every pixel, drawable or not).
    void (*index8_row_substitute)(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::uint32_t row_word,
                                  std::uint32_t column_phase, const std::uint8_t* palette);
    // dst[i] = src[i] with its colour bytes complemented on pattern pixels.
    void (*rgb32_row_substitute)(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                                 std::uint32_t column_phase);

    // The first entry, in index order, at the smallest squared distance over
    // the three colour bytes; alpha takes no part.
    std::uint8_t (*nearest_palette_index)(VT_RGB32 color, const VT_Palette_Entry* entries);

    // Whole images: every row of `rows` into the colour buffer by the row
    // loop of the same rule above, indexed [masked][highlighted] (RGB32
    // [0][0] is rgb32_row_blend), so the row loop runs inside the level's
    // code. One call covers any band of rows (Image_Rows::band).
    void (*index8_image[2][2])(const Image_Rows<std::uint8_t>& rows);
    void (*rgb32_image[2][2])(const Image_Rows<VT_RGB32>& rows);
};

// The levels of every architecture, in one order: a build offers scalar and
// the levels of its target (x86-64: sse2, sse41, avx2; aarch64: neon), and
// a level of another architecture is simply never offered.
enum class Instruction_Set : int { scalar = 0, sse2 = 1, sse41 = 2, avx2 = 3, neon = 4 };
inline constexpr Instruction_Set all_instruction_sets[] = {Instruction_Set::scalar, Instruction_Set::sse2,
                                                           Instruction_Set::sse41, Instruction_Set::avx2,
                                                           Instruction_Set::neon};
inline constexpr Instruction_Set highest_instruction_set = Instruction_Set::neon;

// The loops chosen for this process: the best level the CPU offers, capped
// by the environment variable TARNWICK_ISA (scalar, sse2, sse41, avx2 or
// neon), read once. A cap above every level of the target caps nothing.
const Pixel_Loops& pixel_loops() noexcept;
Instruction_Set selected_instruction_set() noexcept;
// The loops of one level, or null when this CPU or build lacks it; for tests
// and benchmarks.
const Pixel_Loops* pixel_loops_for(Instruction_Set level) noexcept;
const char* instruction_set_name(Instruction_Set level) noexcept;
// The levels this CPU and build offer, scalar first; for tests and
// benchmarks (the module itself never calls it).
inline std::vector<Instruction_Set> offered_instruction_sets() {
    std::vector<Instruction_Set> levels;
    for (const Instruction_Set level : all_instruction_sets)
        if (pixel_loops_for(level)) levels.push_back(level);
    return levels;
}
// The cap that a TARNWICK_ISA setting names (no cap for null or a name it
// does not know), and the best level up to a cap that this CPU and build
// offer: how pixel_loops chooses, for tests.
Instruction_Set instruction_set_cap(const char* setting) noexcept;
// Whether a TARNWICK_ISA setting names one of the levels; null counts as
// known, being no setting at all.
bool instruction_set_setting_known(const char* setting) noexcept;
Instruction_Set best_instruction_set(Instruction_Set cap) noexcept;
// Tests and benchmarks that compare levels in one process: makes `level` the
// selected one when this CPU and build offer it, and answers whether it did.
bool select_instruction_set_for_testing(Instruction_Set level) noexcept;

// The plain loops, the reference every other level must equal byte for byte.
extern const Pixel_Loops scalar_pixel_loops;

}  // namespace tarnwick
