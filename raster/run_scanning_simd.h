#pragma once

// Run scanning of one instruction set: the first pixel that is (or is not)
// drawable. Four vectors are tested per round on long runs; the row's last
// vector may overlap pixels already scanned, which held no hit.

#include <cstddef>
#include <cstdint>

#include "raster/lanes.h"
#include "raster/scalar_pixel_loops.h"
#include "vexa/color.h"

namespace tarnwick {
namespace {

// What a scan looks for, on one lane type: `matches` gives the byte lanes
// that compare equal to what the scan tests for (the magic index, or a zero
// alpha byte); a hit is a match, or with Invert a mismatch, at a byte whose
// bit is in `tested`, the bit of each pixel's deciding byte.
template <std::size_t Pixel_Bytes, bool Invert, class Matches> struct Scan {
    static constexpr std::uint32_t tested(std::uint32_t all_bits) {
        return Pixel_Bytes == 1 ? all_bits : all_bits & 0x88888888u;
    }

    // The first hit at or after 0 in [0, count), or count.
    template <class L, class Narrow> std::size_t first(std::size_t count) const {
        constexpr std::size_t lane_pixels = L::bytes / Pixel_Bytes;
        if (count < lane_pixels) {
            if constexpr (Narrow::bytes < L::bytes) return Scan::first<Narrow, Narrow>(count);
            return rest(0, count);
        }
        // The first vector alone first: the runs that forwarders cut are
        // mostly shorter than one, and a round of four would load three
        // vectors past the hit.
        const std::uint32_t first_hits = hits<L>(matches.template at<L>(0));
        if (first_hits != 0) return static_cast<std::size_t>(__builtin_ctz(first_hits)) / Pixel_Bytes;
        std::size_t i = lane_pixels;
        for (; i + 4 * lane_pixels <= count; i += 4 * lane_pixels) {
            const auto m0 = matches.template at<L>(i);
            const auto m1 = matches.template at<L>(i + lane_pixels);
            const auto m2 = matches.template at<L>(i + 2 * lane_pixels);
            const auto m3 = matches.template at<L>(i + 3 * lane_pixels);
            // With Invert a hit is a lane that does not match in all four.
            const auto any =
                Invert ? L::both(L::both(m0, m1), L::both(m2, m3)) : L::either(L::either(m0, m1), L::either(m2, m3));
            if (hits<L>(any) != 0) break;
        }
        for (; i + lane_pixels <= count; i += lane_pixels) {
            const std::uint32_t h = hits<L>(matches.template at<L>(i));
            if (h != 0) return i + static_cast<std::size_t>(__builtin_ctz(h)) / Pixel_Bytes;
        }
        if (i == count) return count;
        const std::size_t last = count - lane_pixels;
        const std::uint32_t h = hits<L>(matches.template at<L>(last));
        return h != 0 ? last + static_cast<std::size_t>(__builtin_ctz(h)) / Pixel_Bytes : count;
    }

    template <class L> static std::uint32_t hits(typename L::V m) {
        return (Invert ? ~L::bits8(m) : L::bits8(m)) & tested(L::all_bits);
    }

    std::size_t rest(std::size_t i, std::size_t n) const { return i + matches.scalar(i, n); }

    Matches matches;
};

template <Lanes Wide, Lanes Narrow> struct Run_Scanning {
    struct Magic_Matches {
        template <class L> typename L::V at(std::size_t i) const {
            return L::eq8(L::load(src + i), L::splat8(static_cast<std::uint8_t>(magic)));
        }
        const std::uint8_t* src;
        std::int32_t magic;
        std::size_t (*scalar_find)(const std::uint8_t*, std::size_t, std::int32_t);
        std::size_t scalar(std::size_t i, std::size_t n) const { return scalar_find(src + i, n, magic); }
    };
    struct Zero_Alpha_Matches {
        template <class L> typename L::V at(std::size_t i) const { return L::eq8(L::load(src + i), L::zero()); }
        const VT_RGB32* src;
        std::size_t (*scalar_find)(const VT_RGB32*, std::size_t);
        std::size_t scalar(std::size_t i, std::size_t n) const { return scalar_find(src + i, n); }
    };

    static constexpr bool index_in_range(std::int32_t magic) { return magic >= 0 && magic <= 255; }

    static std::size_t index8_find_drawable(const std::uint8_t* src, std::size_t count, std::int32_t magic) {
        if (!index_in_range(magic)) return 0;  // every index differs from it
        const Scan<1, true, Magic_Matches> scan{{src, magic, scalar::index8_find_drawable}};
        return scan.template first<Wide, Narrow>(count);
    }
    static std::size_t index8_find_transparent(const std::uint8_t* src, std::size_t count, std::int32_t magic) {
        if (!index_in_range(magic)) return count;
        const Scan<1, false, Magic_Matches> scan{{src, magic, scalar::index8_find_transparent}};
        return scan.template first<Wide, Narrow>(count);
    }
    static std::size_t rgb32_find_drawable(const VT_RGB32* src, std::size_t count) {
        const Scan<4, true, Zero_Alpha_Matches> scan{{src, scalar::rgb32_find_drawable}};
        return scan.template first<Wide, Narrow>(count);
    }
    static std::size_t rgb32_find_transparent(const VT_RGB32* src, std::size_t count) {
        const Scan<4, false, Zero_Alpha_Matches> scan{{src, scalar::rgb32_find_transparent}};
        return scan.template first<Wide, Narrow>(count);
    }
};

}  // namespace
}  // namespace tarnwick
