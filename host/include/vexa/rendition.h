/// @file
/// The drawing attributes that come with every image.
#pragma once

#include <cstdint>

#include "vexa/contour.h"

/// Drawing attributes of one primitive, the second argument of every action.
/// The caller owns it; an action reads it during the call only.
struct VT_Rendition {
    /// 64 draws plainly; any other value (0, 63, 65, ...) draws highlighted,
    /// with the pixels on a pattern of diagonal lines in inverted colours.
    std::int32_t highlight_mode = 64;
    /// The clip: contours in device coordinates, or none (the default). The
    /// renderer module clips by them only with its "Use Mask" option on, and
    /// only images it writes into a colour buffer; it caches one mask per
    /// contour data object, so reuse one VT_Contour_Data for the same clip.
    VT_Contour_Set clip_contours;
};
