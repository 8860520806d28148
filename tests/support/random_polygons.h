#pragma once

// Seeded random contours for the clip-mask tests. Coordinates lie on a grid
// of 1/256 pixel, so every product the winding rule forms is exact in double
// and a pixel centre on an edge can be told exactly.

#include <cstdint>
#include <random>
#include <vector>

#include "vexa/contour.h"
#include "vexa/object.h"

namespace tarnwick_test {

using Contour = std::vector<VT_Contour_Point>;

struct Box {
    double left;
    double bottom;
    double right;
    double top;
};

// A value in [low, high] on the 1/256 grid.
double random_grid_value(std::mt19937_64& random, double low, double high);

// `points` points anywhere in the box, joined in the order drawn: usually
// self-intersecting.
Contour random_polygon(std::mt19937_64& random, const Box& box, int points);

// A simple star-shaped polygon around (cx, cy): `points` vertices at
// increasing angles and random radii in [inner, outer], counter-clockwise
// (y up) or clockwise.
Contour random_star(std::mt19937_64& random, double cx, double cy, double inner, double outer, int points,
                    bool clockwise);

// New contour data holding `contours`, or an empty pointer when it cannot be
// allocated.
VT_Counted_Pointer<VT_Contour_Data> make_contour_data(std::vector<Contour> contours);

}  // namespace tarnwick_test
