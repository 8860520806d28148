// The clip-mask rasteriser against point sampling of the winding rule.
//
// Input: raster size and origin, then up to five contours of up to eleven
// points. Each coordinate is read by a tag byte as a value near the raster,
// an integer offset, raw double bits (NaN, infinities, subnormals), a value
// near 1e300 or an extreme. Pixels that some edge passes too near for
// rounding to decide are left out of the comparison; every other pixel, the
// padding bits and the row layout must be exact.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <vector>

#include "support/winding_reference.h"
#include "vexa/frame_buffer_mask.h"

namespace {

// Reads the input front to back; past its end every read gives zeros.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    // The next sizeof(T) bytes as the bits of a T, least significant first.
    template <class T> T bits() {
        static_assert(sizeof(T) <= sizeof(std::uint64_t));
        std::uint64_t raw = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) raw |= std::uint64_t{byte()} << (8 * i);
        if constexpr (sizeof(T) == sizeof(std::uint64_t)) {
            return std::bit_cast<T>(raw);
        } else {
            using Unsigned = std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                                std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>;
            return std::bit_cast<T>(static_cast<Unsigned>(raw));
        }
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

std::int32_t read_origin(Input& input) {
    const std::uint8_t mode = input.byte();
    if (mode % 4 == 0) return input.bits<std::int32_t>();  // anywhere, the 32-bit extremes included
    return static_cast<std::int8_t>(input.byte());
}

double read_coordinate(Input& input, std::int32_t origin, std::int32_t extent) {
    const std::uint8_t tag = input.byte();
    switch (tag % 8) {
    case 4: return input.bits<double>();
    case 5: {
        const std::int8_t scale = static_cast<std::int8_t>(input.byte());
        return scale * 1e300 / 127 + input.bits<std::int16_t>();
    }
    case 6: {
        const double extremes[] = {std::numeric_limits<double>::max(),
                                   -std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::denorm_min(),
                                   1e300,
                                   -1e300};
        return extremes[input.byte() % 8];
    }
    case 7: return static_cast<double>(origin) + static_cast<std::int8_t>(input.byte());
    default:  // near the raster, on a 1/64 grid
        return static_cast<double>(origin) + extent / 2.0 + input.bits<std::int16_t>() / 64.0;
    }
}

// Reports the case, coordinates in exact hexadecimal, and stops.
[[noreturn]] void fail(const char* what, std::int32_t x, std::int32_t y, const VT_Image& raster, std::int32_t origin_x,
                       std::int32_t origin_y, const VT_Contour_Data& data) {
    std::fprintf(stderr, "polygon rasteriser: %s at raster pixel (%d, %d) of %d x %d at (%d, %d)\n", what, x, y,
                 raster.width, raster.height, origin_x, origin_y);
    for (const auto& contour : data.contours) {
        std::fprintf(stderr, "contour:");
        for (const VT_Contour_Point& p : contour) std::fprintf(stderr, " (%a, %a)", p.x, p.y);
        std::fprintf(stderr, "\n");
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::int32_t width = 1 + input.byte() % 64;
    const std::int32_t height = 1 + input.byte() % 48;
    const std::int32_t origin_x = read_origin(input);
    const std::int32_t origin_y = read_origin(input);

    VT_Counted_Pointer<VT_Contour_Data> contours(new VT_Contour_Data);
    if (!contours) return 0;
    const int contour_count = input.byte() % 6;
    for (int c = 0; c < contour_count; ++c) {
        std::vector<VT_Contour_Point> contour(input.byte() % 12);
        for (VT_Contour_Point& point : contour) {
            point.x = read_coordinate(input, origin_x, width);
            point.y = read_coordinate(input, origin_y, height);
        }
        contours->contours.push_back(std::move(contour));
    }

    Frame_Buffer_Mask mask;
    if (mask.establish_configuration(width, height, origin_x, origin_y) != 0) return 0;
    mask.clear_and_rasterize_mask(VT_Contour_Set(contours.get()));
    const VT_Image& raster = *mask.image;
    auto check = [&](bool ok, const char* what, std::int32_t x, std::int32_t y) {
        if (!ok) fail(what, x, y, raster, origin_x, origin_y, *contours);
    };
    check(mask.contour_key == contours->serial, "contour key is not the data's serial", 0, 0);

    for (std::int32_t y = 1; y < height; ++y)
        check(raster.rows[y - 1] == raster.rows[y] + raster.row_bytes, "rows out of layout", 0, y);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = width; x < raster.row_bytes * 8; ++x)
            check(raster.rows[y][x >> 3] & (0x80u >> (x & 7)), "padding bit cleared", x, y);

    // Relative 1e-12 leaves a margin of a thousand over the rounding of the
    // crossing computation (a few units of 1e-16 relative) and still skips
    // few pixels even at 32-bit origins.
    const auto comparison = tarnwick_test::compare_with_winding_rule(raster, origin_x, origin_y, contours.get(), 1e-12);
    check(!comparison.mismatch_x, "bit differs from the winding rule", comparison.mismatch_x.value_or(0),
          comparison.mismatch_y);
    return 0;
}
