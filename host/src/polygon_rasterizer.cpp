#include "polygon_rasterizer.h"

#include <cstring>

namespace vexa_detail {
namespace {

// The winding number of the closed contour around (px, py).
int winding_number(const std::vector<VT_Contour_Point>& contour, double px, double py) {
    int winding = 0;
    const std::size_t n = contour.size();
    for (std::size_t i = 0; i < n; ++i) {
        const VT_Contour_Point a = contour[i];
        const VT_Contour_Point b = contour[(i + 1) % n];
        const double cross = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
        if (a.y <= py) {
            if (b.y > py && cross > 0) ++winding;
        } else if (b.y <= py && cross < 0) {
            --winding;
        }
    }
    return winding;
}

}  // namespace

void rasterize_contours(VT_Image& raster, std::int32_t origin_x, std::int32_t origin_y,
                        const VT_Contour_Data* contours) {
    const std::size_t row_length = static_cast<std::size_t>((static_cast<std::int64_t>(raster.width) + 7) / 8);
    for (std::int32_t j = 0; j < raster.height; ++j) {
        std::uint8_t* row = raster.rows[j];
        std::memset(row, 0xFF, row_length);
        if (!contours) continue;
        const double py = static_cast<double>(origin_y) + j + 0.5;
        for (std::int32_t i = 0; i < raster.width; ++i) {
            const double px = static_cast<double>(origin_x) + i + 0.5;
            int winding = 0;
            for (const auto& contour : contours->contours) winding += winding_number(contour, px, py);
            if (winding != 0) row[i >> 3] = static_cast<std::uint8_t>(row[i >> 3] & ~(0x80u >> (i & 7)));
        }
    }
}

}  // namespace vexa_detail
