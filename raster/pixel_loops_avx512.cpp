#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "raster/lanes_avx512.h"
#include "raster/lanes_sse41.h"
#include "raster/simd_level_tables.h"

namespace tarnwick {
namespace {

static_assert(Lanes<Avx512_Lanes> && Lanes<Avx512_256_Lanes> && Lanes<Avx2_Lanes> && Lanes<Sse41_Lanes>);
static_assert(Lanes<Whole_Stores<Avx512_Lanes>> && Lanes<Whole_Stores<Avx512_256_Lanes>>);

// Index8 on 64-byte vectors for rows of 64 pixels or more but for plain
// images written with whole stores, on 32-byte ones else; the palette
// search on 32-byte vectors; RGB32 on 64-byte ones but for one rule
// (bench/README.md gives the figures that chose them); the run scans on
// 32-byte vectors, their block bits straight from compares into mask
// registers.
// Built with AVX-512 F, BW, VL, VBMI and BITALG, with AVX2's flags, and
// with FMA and F16C, which the compilers take with AVX-512F.
constexpr Cpu_Features needs = cpu_feature::sse2 | cpu_feature::ssse3 | cpu_feature::sse41 | cpu_feature::popcnt |
                               cpu_feature::avx2 | cpu_feature::bmi1 | cpu_feature::bmi2 | cpu_feature::lzcnt |
                               cpu_feature::fma | cpu_feature::f16c | cpu_feature::avx512f | cpu_feature::avx512bw |
                               cpu_feature::avx512vl | cpu_feature::avx512vbmi | cpu_feature::avx512bitalg;

// Images written with whole stores, 4 MiB and more, make the palette table
// on each row, as their loops did before the image's table: with one table
// for the image the highlighted rule measured slower on them (4096 x 4096,
// bench/README.md), for reasons not found.
template <class L> struct Held_Table<Whole_Stores<L>> { using type = No_Table; };

// Lanes L writing with whole stores (Whole_Stores) or with its masked ones.
template <class L, bool Whole> using Stores = std::conditional_t<Whole, Whole_Stores<L>, L>;

// Index8 rows on Index8_Lanes: 32-byte vectors, SSE4.1's for rows of 16
// to 31 pixels; or 64-byte vectors, a block of 64 pixels each, 32-byte ones
// for rows of 32 to 63.
template <class Index8_Lanes, bool Whole> using Index8_Level_Rows =
    std::conditional_t<Index8_Lanes::bytes == 64,
                       Index8_Rows<Stores<Index8_Lanes, Whole>, Stores<Avx512_256_Lanes, Whole>>,
                       Index8_Rows<Stores<Index8_Lanes, Whole>, Sse41_Lanes>>;

// The image loops: Index8 on Index8_Lanes, RGB32 on Rgb32_Lanes.
template <bool Whole, class Index8_Lanes, class Rgb32_Lanes> using Level_Images =
    Image_Loops<Index8_Level_Rows<Index8_Lanes, Whole>,
                Rgb32_Rows<Stores<Rgb32_Lanes, Whole>, Stores<Avx512_256_Lanes, Whole>>>;

// Images whose destination is smaller than this are written with masked
// stores, larger ones with whole stores (Whole_Stores): on this machine
// masked stores are the faster where the destination stays in the cache
// from one drawing to the next (2 MiB and less), the slower from 8 MiB
// on, where it comes from memory. A band of an image (Image_Rows::band)
// counts its own bytes.
constexpr std::size_t whole_store_bytes = std::size_t{4} << 20;

template <class Pixel> bool whole_stores(const Image_Rows<Pixel>& rows) {
    return rows.pixel_count * rows.row_count * sizeof(Pixel) >= whole_store_bytes;
}

// Index8 images whose rows hold a block of 64-byte vectors (64 pixels)
// run on them: one lookup (two 64-byte permutes, as for 32 pixels) and one
// mask word for every 64 pixels. Plain images written with whole stores
// stay on 32-byte vectors, which measured the faster there.
template <bool Whole, bool Masked, bool Highlighted> void index8_image_with(const Image_Rows<std::uint8_t>& rows) {
    if constexpr (Masked || Highlighted || !Whole) {
        if (rows.pixel_count >= wide_block<Avx512_Lanes, 1>) {
            Level_Images<Whole, Avx512_Lanes, Avx512_Lanes>::template index8<Masked, Highlighted>(rows);
            return;
        }
    }
    Level_Images<Whole, Avx512_256_Lanes, Avx512_Lanes>::template index8<Masked, Highlighted>(rows);
}

template <bool Masked, bool Highlighted> void index8_image(const Image_Rows<std::uint8_t>& rows) {
    if (whole_stores(rows)) {
        index8_image_with<true, Masked, Highlighted>(rows);
    } else {
        index8_image_with<false, Masked, Highlighted>(rows);
    }
}

// The masked highlighted RGB32 rule on 32-byte vectors: on 64-byte ones it
// measured slower at every size, although its loop there is the shorter.
template <bool Masked, bool Highlighted> void rgb32_image(const Image_Rows<VT_RGB32>& rows) {
    using Rgb32_Lanes = std::conditional_t<Masked && Highlighted, Avx512_256_Lanes, Avx512_Lanes>;
    if (whole_stores(rows)) {
        Level_Images<true, Avx512_256_Lanes, Rgb32_Lanes>::template rgb32<Masked, Highlighted>(rows);
    } else {
        Level_Images<false, Avx512_256_Lanes, Rgb32_Lanes>::template rgb32<Masked, Highlighted>(rows);
    }
}

constexpr Level_Tables avx512_tables() {
    Level_Tables tables =
        simd_level_tables<Avx512_256_Lanes, Sse41_Lanes, Avx512_Lanes, Avx512_256_Lanes, Avx512_256_Lanes>(needs);
    tables.loops.index8_image = flag_table<void(const Image_Rows<std::uint8_t>&)>([](auto masked, auto highlighted) {
        return &index8_image<decltype(masked)::value, decltype(highlighted)::value>;
    });
    tables.loops.rgb32_image = flag_table<void(const Image_Rows<VT_RGB32>&)>([](auto masked, auto highlighted) {
        return &rgb32_image<decltype(masked)::value, decltype(highlighted)::value>;
    });
    return tables;
}

}  // namespace

extern constinit const Level_Tables avx512_level_tables = avx512_tables();

}  // namespace tarnwick
