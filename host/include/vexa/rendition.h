#pragma once

#include <cstdint>

#include "vexa/contour.h"

// Drawing attributes of one primitive.
struct VT_Rendition {
    std::int32_t highlight_mode = 64;  // 64 is plain drawing, anything else highlighted
    VT_Contour_Set clip_contours;
};
