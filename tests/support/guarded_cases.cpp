#include "support/guarded_cases.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace tarnwick_test {
namespace {

constexpr std::int64_t Int32_Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int32_Max = std::numeric_limits<std::int32_t>::max();

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TARNWICK_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_TEST_SANITIZED 1
#endif

#if defined(TARNWICK_TEST_SANITIZED) || !defined(__OPTIMIZE__)
constexpr bool Full_Size_Build = false;
#else
constexpr bool Full_Size_Build = true;
#endif

// The device rows or columns an image covers along one axis, lowest first;
// last < first is an empty range.
struct Axis {
    std::int64_t first;
    std::int64_t last;
};

Axis ordinary_axis(Case_Random& random, std::int64_t extent) {
    std::int64_t size;
    if (random.one_in(16)) {
        size = -random.between(0, 3);  // empty: 0, -1, -2 or -3 pixels
    } else if (random.one_in(8)) {
        size = random.between(1, 4);
    } else {
        size = random.between(1, 3 * extent);
    }
    const std::int64_t origin = random.between(-2 * extent, 2 * extent);
    return {origin, origin + size - 1};
}

Axis extreme_axis(Case_Random& random, std::int64_t extent) {
    const std::int64_t near_min = Int32_Min + random.between(0, 3);
    const std::int64_t near_max = Int32_Max - random.between(0, 3);
    const std::int64_t inside = random.between(-2 * extent, 2 * extent);
    const std::int64_t small = random.between(1, 8);
    switch (random.next() % 6) {
        case 0: return {near_min, near_min + small - 1};
        case 1: return {near_max - small + 1, near_max};
        case 2: return {near_min, near_max};
        case 3: return {inside, near_max};
        case 4: return {near_min, inside};
        default: return {near_max, near_min};  // empty by almost 2^32
    }
}

Raster_Layout raster_layout(Case_Random& random) {
    Raster_Layout layout;
    layout.spacing = random.pick({Row_Spacing::tight, Row_Spacing::tight, Row_Spacing::padded, Row_Spacing::paged});
    layout.padding = static_cast<std::size_t>(random.between(1, 13));
    layout.guard = random.one_in(2) ? Guard_Side::after_last_byte : Guard_Side::before_first_byte;
    layout.negative_row_bytes = random.one_in(2);
    return layout;
}

std::int32_t magic_value(Case_Random& random) {
    if (!random.one_in(4)) return random.pick<std::int32_t>({245, 245, 0, 255, static_cast<std::int32_t>(random.between(0, 255))});
    // Outside 0..255: matches nothing, not even an index equal to its low byte.
    return random.pick<std::int32_t>({-1, 256, 256 + 245, 511, -256 + 245, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max(),
                                      static_cast<std::int32_t>(0x100 | random.between(0, 255))});
}

}  // namespace

std::uint64_t Case_Random::next() noexcept {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::int64_t Case_Random::between(std::int64_t low, std::int64_t high) noexcept {
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<std::int64_t>(span == 0 ? next() : next() % span);
}

Image_Case make_image_case(std::uint64_t seed, Case_Limits limits) {
    Case_Random random(seed);
    Image_Case c;
    c.seed = seed;
    c.buffer_width = static_cast<std::int32_t>(random.one_in(8) ? random.between(1, 4) : random.between(1, limits.width));
    c.buffer_height = static_cast<std::int32_t>(random.one_in(8) ? random.between(1, 4) : random.between(1, limits.height));
    c.buffer_layout = raster_layout(random);

    if (random.one_in(4)) {
        c.mask_width = static_cast<std::int32_t>(random.between(1, c.buffer_width + 8));
        c.mask_height = static_cast<std::int32_t>(random.between(1, c.buffer_height + 8));
    } else {
        c.mask_width = c.buffer_width;
        c.mask_height = c.buffer_height;
    }
    c.mask_layout = raster_layout(random);
    c.mask_fill = random.pick({Mask_Fill::random_bits, Mask_Fill::random_bits, Mask_Fill::runs, Mask_Fill::runs,
                               Mask_Fill::all_set, Mask_Fill::all_clear});
    c.mask_through_select = random.one_in(2);

    const bool extreme = random.one_in(32);
    Axis x = ordinary_axis(random, c.buffer_width);
    Axis y = ordinary_axis(random, c.buffer_height);
    if (random.one_in(64)) {
        // Rows wider than the highlighted forwarders' 2048-pixel scratch row.
        x.last = x.first + random.between(2040, 4200) - 1;
        y.first = y.last - random.between(0, 2);
    }
    if (extreme) {
        const int axes = static_cast<int>(random.between(1, 3));  // x, y or both near the limits
        if (axes & 1) x = extreme_axis(random, c.buffer_width);
        if (axes & 2) y = extreme_axis(random, c.buffer_height);
    }
    set_rectangle(c, {static_cast<std::int32_t>(x.first), static_cast<std::int32_t>(y.last)},
                  {static_cast<std::int32_t>(x.last), static_cast<std::int32_t>(y.first)});
    if (!extreme) {
        c.index8_buffer_bits = random.one_in(16) ? 32 : 8;
        c.rgb32_buffer_bits = random.one_in(16) ? 8 : 32;
    }

    c.source.spacing = random.pick({Row_Spacing::tight, Row_Spacing::tight, Row_Spacing::padded, Row_Spacing::paged});
    c.source.padding = static_cast<std::size_t>(random.between(1, 17));
    c.source.guard = random.one_in(2) ? Guard_Side::after_last_byte : Guard_Side::before_first_byte;
    c.source.negative_step = random.one_in(4);
    c.source.zero_step = random.one_in(16);

    c.pixel_mix = random.pick({Pixel_Mix::single, Pixel_Mix::single, Pixel_Mix::streaks, Pixel_Mix::no_transparent});
    c.magic = magic_value(random);
    c.pattern_origin = c.start;
    if (random.one_in(4)) {
        c.pattern_origin = {static_cast<std::int32_t>(random.between(Int32_Min, Int32_Max)),
                            static_cast<std::int32_t>(random.between(-64, 64))};
    }
    c.as_opaque = random.one_in(4);
    return c;
}

void set_rectangle(Image_Case& c, VT_DCI_Point start, VT_DCI_Point end) {
    c.start = start;
    c.end = end;
    const std::int64_t w = c.width();
    const std::int64_t h = c.height();
    c.coverable = w <= 0 || h <= 0 || (w <= 8192 && h <= 4096 && w * h <= (1 << 20));
}

std::uint8_t biased_index8(Case_Random& random, std::int32_t magic) noexcept {
    switch (random.next() % 16) {
        case 0: case 1: case 2: case 3: return static_cast<std::uint8_t>(magic);
        case 4: case 5: return 0;
        case 6: case 7: return 255;
        default: return static_cast<std::uint8_t>(random.next());
    }
}

VT_RGB32 biased_rgb32(Case_Random& random) noexcept {
    const auto channel = [&random]() -> std::uint8_t {
        switch (random.next() % 8) {
            case 0: return 0;
            case 1: return 255;
            default: return static_cast<std::uint8_t>(random.next());
        }
    };
    const std::uint8_t r = channel(), g = channel(), b = channel();
    std::uint8_t a;
    switch (random.next() % 8) {
        case 0: case 1: a = 0; break;
        case 2: case 3: a = 255; break;
        case 4: a = random.pick<std::uint8_t>({1, 254, 128}); break;
        default: a = static_cast<std::uint8_t>(random.next());
    }
    return {r, g, b, a};
}

std::uint64_t case_count(const char* variable, std::uint64_t full, std::uint64_t reduced) {
    if (const char* setting = std::getenv(variable)) return std::stoull(setting);
    return Full_Size_Build ? full : reduced;
}

bool single_seed(const char* variable, std::uint64_t& seed) {
    const char* setting = std::getenv(variable);
    if (!setting || !*setting) return false;
    seed = std::stoull(setting);
    return true;
}

}  // namespace tarnwick_test
