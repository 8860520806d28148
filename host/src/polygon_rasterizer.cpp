#include "polygon_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace vexa_detail {
namespace {

// One non-horizontal edge, oriented from its lower end (a) to its upper end
// (b) in y. It covers the raster rows [first_row, end_row): those whose
// sample y lies in [a.y, b.y), the half-open rule that makes a vertex count
// once for the two edges meeting at it.
struct Edge {
    double ax;
    double ax_half;  // coordinates are kept halved as well, so differences
    double ay_half;  // of any two finite values stay finite
    double dx_half;
    double dy_half;
    std::int32_t winding;  // +1 for an edge running towards larger y, -1 otherwise
    std::int32_t first_row;
    std::int32_t end_row;
};

// A contour's edge crossing one row: it adds `winding` to every pixel from
// column `column` on.
struct Crossing {
    std::int32_t column;
    std::int32_t winding;
};

bool usable(const std::vector<VT_Contour_Point>& contour) {
    // Fewer than three points enclose no area; a contour with a non-finite
    // coordinate has no defined edges and is ignored whole, so that every
    // contour that counts stays closed.
    if (contour.size() < 3) return false;
    return std::all_of(contour.begin(), contour.end(),
                       [](const VT_Contour_Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// The sample positions of the raster, in device coordinates. Pixel centres
// of 32-bit device coordinates are exact in double.
class Raster_Samples {
public:
    Raster_Samples(const VT_Image& raster, std::int32_t origin_x, std::int32_t origin_y)
        : width_(raster.width), height_(raster.height), x0_(origin_x + 0.5), y0_(origin_y + 0.5) {}

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    double first_x() const { return x0_; }
    double last_x() const { return x0_ + (width_ - 1); }
    double row_y(std::int64_t row) const { return y0_ + static_cast<double>(row); }

    // The first row whose sample y is at least y, or height when none is.
    // Exact: the estimate is corrected against the exact sample positions.
    std::int32_t first_row_at_or_above(double y) const {
        const double estimate = std::clamp(std::ceil(y - y0_), -1.0, static_cast<double>(height_) + 1.0);
        std::int64_t row = std::clamp(static_cast<std::int64_t>(estimate), std::int64_t{0}, std::int64_t{height_});
        while (row > 0 && row_y(row - 1) >= y) --row;
        while (row < height_ && row_y(row) < y) ++row;
        return static_cast<std::int32_t>(row);
    }

    // The first column whose sample x lies right of x, clamped to
    // [0, width]. A sample exactly at x may land on either side.
    std::int32_t first_column_right_of(double x) const {
        const double relative = std::clamp(x - x0_, -1.0, static_cast<double>(width_) + 1.0);
        const double column = std::floor(relative) + 1.0;
        return static_cast<std::int32_t>(std::clamp(column, 0.0, static_cast<double>(width_)));
    }

private:
    std::int32_t width_;
    std::int32_t height_;
    double x0_;
    double y0_;
};

// Sorts the edges of the usable contours that matter for the raster into
// `edges` (by first row). An edge wholly left of every sample adds its
// winding to every pixel of its rows and goes into `row_winding_steps`
// instead, as +winding at its first row and -winding at its end row; an edge
// wholly right of every sample changes no pixel and is dropped.
void collect_edges(const VT_Contour_Data& data, const Raster_Samples& samples, std::vector<Edge>& edges,
                   std::vector<std::int64_t>& row_winding_steps) {
    for (const auto& contour : data.contours) {
        if (!usable(contour)) continue;
        const std::size_t n = contour.size();
        for (std::size_t i = 0; i < n; ++i) {
            const VT_Contour_Point p = contour[i];
            const VT_Contour_Point q = contour[i + 1 < n ? i + 1 : 0];
            if (p.y == q.y) continue;  // a horizontal edge crosses no row
            const bool rising = p.y < q.y;
            const VT_Contour_Point a = rising ? p : q;
            const VT_Contour_Point b = rising ? q : p;
            const std::int32_t first_row = samples.first_row_at_or_above(a.y);
            const std::int32_t end_row = samples.first_row_at_or_above(b.y);
            if (first_row >= end_row) continue;
            if (std::min(a.x, b.x) > samples.last_x()) continue;
            const std::int32_t winding = rising ? 1 : -1;
            if (std::max(a.x, b.x) < samples.first_x()) {
                row_winding_steps[static_cast<std::size_t>(first_row)] += winding;
                row_winding_steps[static_cast<std::size_t>(end_row)] -= winding;
                continue;
            }
            edges.push_back(Edge{a.x, a.x * 0.5, a.y * 0.5, b.x * 0.5 - a.x * 0.5, b.y * 0.5 - a.y * 0.5, winding,
                                 first_row, end_row});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.first_row < r.first_row; });
}

// The x at which the edge crosses the horizontal line y, for y inside the
// edge's span. Written so that no finite input yields NaN: t lies in [0, 1]
// and the product can at worst overflow to an infinity, which the column
// clamp absorbs.
double crossing_x(const Edge& edge, double y) {
    const double t = (y * 0.5 - edge.ay_half) / edge.dy_half;
    return edge.ax + (t * edge.dx_half) * 2.0;
}

// Clears bits [begin, end) of a row: masks for the partial bytes at either
// end, one memset for the whole bytes between.
void clear_bits(std::uint8_t* row, std::int32_t begin, std::int32_t end) {
    if (begin >= end) return;
    const std::int32_t first_byte = begin >> 3;
    const std::int32_t last_byte = (end - 1) >> 3;
    const auto head = static_cast<std::uint8_t>(0xFFu >> (begin & 7));  // bits begin.. of first byte
    const auto tail = static_cast<std::uint8_t>(0xFFu << (7 - ((end - 1) & 7)));  // bits ..end-1 of last byte
    if (first_byte == last_byte) {
        row[first_byte] = static_cast<std::uint8_t>(row[first_byte] & ~(head & tail));
        return;
    }
    row[first_byte] = static_cast<std::uint8_t>(row[first_byte] & ~head);
    std::memset(row + first_byte + 1, 0, static_cast<std::size_t>(last_byte - first_byte - 1));
    row[last_byte] = static_cast<std::uint8_t>(row[last_byte] & ~tail);
}

// Sets every bit of every row.
void set_every_row(VT_Image& raster, std::size_t row_length) {
    for (std::int32_t row = 0; row < raster.height; ++row) std::memset(raster.rows[row], 0xFF, row_length);
}

void fill_rows(VT_Image& raster, const Raster_Samples& samples, const std::vector<Edge>& edges,
               const std::vector<std::int64_t>& row_winding_steps, Raster_Start start, std::size_t row_length) {
    std::vector<const Edge*> active;
    std::vector<Crossing> crossings;
    active.reserve(edges.size());
    crossings.reserve(edges.size());
    std::size_t next_edge = 0;
    std::int64_t row_winding = 0;
    for (std::int32_t row = 0; row < samples.height(); ++row) {
        row_winding += row_winding_steps[static_cast<std::size_t>(row)];
        std::erase_if(active, [row](const Edge* edge) { return edge->end_row <= row; });
        while (next_edge < edges.size() && edges[next_edge].first_row <= row) active.push_back(&edges[next_edge++]);
        std::uint8_t* bits = raster.rows[row];
        if (start != Raster_Start::every_bit_set) std::memset(bits, 0xFF, row_length);
        if (active.empty() && row_winding == 0) continue;

        const double y = samples.row_y(row);
        crossings.clear();
        for (const Edge* edge : active)
            crossings.push_back(Crossing{samples.first_column_right_of(crossing_x(*edge, y)), edge->winding});
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& l, const Crossing& r) { return l.column < r.column; });

        std::int64_t winding = row_winding;
        std::int32_t column = 0;
        for (const Crossing& crossing : crossings) {
            if (winding != 0) clear_bits(bits, column, crossing.column);
            column = crossing.column;
            winding += crossing.winding;
        }
        if (winding != 0) clear_bits(bits, column, samples.width());
    }
}

}  // namespace

bool rasterize_contours(VT_Image& raster, std::int32_t origin_x, std::int32_t origin_y, const VT_Contour_Data* contours,
                        Raster_Start start) {
    if (raster.width <= 0 || raster.height <= 0) return true;
    const std::size_t row_length = (static_cast<std::size_t>(raster.width) + 7) / 8;
    if (!contours) {
        if (start != Raster_Start::every_bit_set) set_every_row(raster, row_length);
        return true;
    }

    const Raster_Samples samples(raster, origin_x, origin_y);
    try {
        std::vector<std::int64_t> row_winding_steps(static_cast<std::size_t>(raster.height) + 1, 0);
        std::vector<Edge> edges;
        collect_edges(*contours, samples, edges, row_winding_steps);
        fill_rows(raster, samples, edges, row_winding_steps, start, row_length);
    } catch (const std::bad_alloc&) {
        // Without room for the edge lists the whole raster stays clipped
        // away, which draws nothing rather than too much.
        set_every_row(raster, row_length);
        return false;
    }
    return true;
}

}  // namespace vexa_detail
