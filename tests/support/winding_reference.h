#pragma once

// The plain point-sampling rule the clip-mask rasteriser must agree with:
// the non-zero winding number of the contours around each pixel centre,
// every edge tested against every pixel. Header-only, so the fuzz targets
// can use it without the test support library.

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "vexa/contour.h"
#include "vexa/image.h"

namespace tarnwick_test {

// Contours with fewer than three points or a non-finite coordinate enclose
// nothing.
inline bool contour_counts(const std::vector<VT_Contour_Point>& contour) {
    if (contour.size() < 3) return false;
    for (const VT_Contour_Point& p : contour)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

// Calls visit(a, b, cross) for every edge a -> b of the counting contours
// that crosses the horizontal line through (px, py), by the half-open rule
// (an edge covers y in [lower end, upper end)). `cross` is the cross
// product (b - a) x (p - a), positive when p lies left of the edge. Long
// double keeps the products of any two finite doubles finite on x86-64.
template <class Visit> void for_each_crossing_edge(const VT_Contour_Data& data, double px, double py, Visit visit) {
    for (const auto& contour : data.contours) {
        if (!contour_counts(contour)) continue;
        const std::size_t n = contour.size();
        for (std::size_t i = 0; i < n; ++i) {
            const VT_Contour_Point a = contour[i];
            const VT_Contour_Point b = contour[(i + 1) % n];
            if (!((a.y <= py && py < b.y) || (b.y <= py && py < a.y))) continue;
            const long double cross = (static_cast<long double>(b.x) - a.x) * (static_cast<long double>(py) - a.y) -
                                      (static_cast<long double>(px) - a.x) * (static_cast<long double>(b.y) - a.y);
            visit(a, b, cross);
        }
    }
}

// The winding number of the contours around (px, py).
inline std::int64_t winding_number(const VT_Contour_Data& data, double px, double py) {
    std::int64_t winding = 0;
    for_each_crossing_edge(data, px, py, [&](VT_Contour_Point a, VT_Contour_Point b, long double cross) {
        if (a.y < b.y && cross > 0) ++winding;
        if (a.y > b.y && cross < 0) --winding;
    });
    return winding;
}

// True when (px, py) lies on a crossing edge, or so near one that rounding
// could put it on either side: within `relative_tolerance` of the edge
// horizontally, relative to the magnitudes a double computation of the
// crossing works with. A tolerance of 0 finds exactly the points on edges,
// for coordinates whose products are exact.
inline bool near_an_edge(const VT_Contour_Data& data, double px, double py, double relative_tolerance) {
    bool near = false;
    for_each_crossing_edge(data, px, py, [&](VT_Contour_Point a, VT_Contour_Point b, long double cross) {
        // Every sum in long double: in double, DBL_MAX + 1e300 is infinite.
        auto magnitude = [](double v) { return std::fabs(static_cast<long double>(v)); };
        const long double dx = std::fabs(static_cast<long double>(b.x) - a.x);
        const long double dy = std::fabs(static_cast<long double>(b.y) - a.y);
        const long double x_scale = 1.0L + magnitude(a.x) + magnitude(b.x) + magnitude(px);
        const long double y_scale = magnitude(a.y) + magnitude(b.y) + magnitude(py);
        const long double bound = relative_tolerance * (x_scale * dy + y_scale * dx);
        if (!std::isfinite(cross) || std::fabs(cross) <= bound) near = true;
    });
    return near;
}

// What a rasterised mask and the rule disagree on: the first pixel (raster
// column and row) whose bit differs from the rule, skipping pixels near an
// edge, and how many pixels were skipped.
struct Mask_Comparison {
    std::optional<std::int32_t> mismatch_x;
    std::int32_t mismatch_y = 0;
    std::int64_t skipped = 0;
};

// Compares a 1-bit raster whose pixel (i, j) is device pixel (origin_x + i,
// origin_y + j) with the rule: bit clear inside, set outside.
inline Mask_Comparison compare_with_winding_rule(const VT_Image& raster, std::int32_t origin_x, std::int32_t origin_y,
                                                 const VT_Contour_Data* data, double relative_tolerance) {
    Mask_Comparison result;
    for (std::int32_t j = 0; j < raster.height; ++j) {
        const double py = static_cast<double>(origin_y) + j + 0.5;
        for (std::int32_t i = 0; i < raster.width; ++i) {
            const double px = static_cast<double>(origin_x) + i + 0.5;
            const bool set = (raster.rows[j][i >> 3] & (0x80u >> (i & 7))) != 0;
            bool inside = false;
            if (data) {
                if (near_an_edge(*data, px, py, relative_tolerance)) {
                    ++result.skipped;
                    continue;
                }
                inside = winding_number(*data, px, py) != 0;
            }
            if (set == inside && !result.mismatch_x) {
                result.mismatch_x = i;
                result.mismatch_y = j;
            }
        }
    }
    return result;
}

}  // namespace tarnwick_test
