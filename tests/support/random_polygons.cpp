/*
 * Builds contours from the caller's random engine, which each call moves on, so the order of calls
 * decides the shapes. Coordinates are whole multiples of 1/256, either drawn as integers or
 * rounded after the trigonometry.
 */
#include "support/random_polygons.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace tarnwick_test {

double random_grid_value(std::mt19937_64& random, double low, double high) {
    // Rounding inwards keeps the result within the bounds: a low of 0.001 becomes 1/256, not 0. At
    // least one grid value must lie between low and high, since the distribution needs first <=
    // last.
    const auto first = static_cast<std::int64_t>(std::ceil(low * 256));
    const auto last = static_cast<std::int64_t>(std::floor(high * 256));
    return static_cast<double>(std::uniform_int_distribution<std::int64_t>(first, last)(random)) / 256;
}

Contour random_polygon(std::mt19937_64& random, const Box& box, int points) {
    Contour contour;
    for (int i = 0; i < points; ++i)
        contour.push_back(
            {random_grid_value(random, box.left, box.right), random_grid_value(random, box.bottom, box.top)});
    return contour;
}

Contour random_star(std::mt19937_64& random, double cx, double cy, double inner, double outer, int points,
                    bool clockwise) {
    Contour contour;
    std::uniform_real_distribution<double> radius(inner, outer);
    for (int i = 0; i < points; ++i) {
        // Four points stand at 0, 90, 180 and 270 degrees, or at the negated angles when
        // clockwise.
        const double angle = 2 * std::numbers::pi * i / points * (clockwise ? -1 : 1);
        const double r = radius(random);
        // Snapped to the grid; the radii keep the polygon star-shaped around
        // the centre whatever the rounding.
        contour.push_back(
            {std::round((cx + r * std::cos(angle)) * 256) / 256, std::round((cy + r * std::sin(angle)) * 256) / 256});
    }
    return contour;
}

VT_Counted_Pointer<VT_Contour_Data> make_contour_data(std::vector<Contour> contours) {
    VT_Counted_Pointer<VT_Contour_Data> data(new VT_Contour_Data);
    if (data) data->contours = std::move(contours);
    return data;
}

}  // namespace tarnwick_test
