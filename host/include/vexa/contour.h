/// @file
/// Clip contours: closed polygons in device coordinates.
#pragma once

#include <vector>

#include "vexa/export.h"
#include "vexa/object.h"

/// A point of a contour, in device coordinates: pixel (x, y) covers the
/// square from (x, y) to (x + 1, y + 1), its centre at (x + 0.5, y + 0.5).
struct VT_Contour_Point {
    double x;  ///< Horizontal coordinate.
    double y;  ///< Vertical coordinate; y grows upward.
};

/// Closed contours in device coordinates; each contour is closed implicitly
/// from its last point back to its first. A pixel is inside when its centre
/// is, by the non-zero winding rule: a contour inside another that runs the
/// other way cuts a hole. A contour of fewer than three points, or with a
/// coordinate that is not finite, is ignored whole. A counted object; its `serial` keys
/// the clip masks built from it, so changing `contours` after a mask was
/// built from them leaves that mask as it was until the renderer is
/// established again: make new data for a new clip.
class VEXA_API VT_Contour_Data : public VT_Counted {
public:
    /// Data without contours: as a clip, it lets no pixel through.
    VT_Contour_Data() noexcept;
    /// Frees the contours.
    ~VT_Contour_Data() override;
    /// A new object with the same contours and a serial of its own (so a
    /// mask key of its own), unreferenced; null when storage is not
    /// available. The caller owns it. Copying the contours may throw
    /// std::bad_alloc.
    VT_Counted* clone() const override;

    /// The contours, each a list of points; the host fills them.
    std::vector<std::vector<VT_Contour_Point>> contours;
};

/// A handle on contour data: one counted reference, null for a set without
/// contours (no clip). Clip masks are keyed by the data's serial, so two sets
/// sharing one data object are one key.
class VEXA_API VT_Contour_Set {
public:
    /// A set without contours: nothing is clipped.
    VT_Contour_Set() noexcept = default;
    /// A set on `data`, taking a reference on it; null gives a set without
    /// contours.
    explicit VT_Contour_Set(VT_Contour_Data* data) noexcept : data_(data) {}

    /// The contour data, or null; the set keeps its reference.
    VT_Contour_Data* data() const noexcept { return data_.get(); }

private:
    VT_Counted_Pointer<VT_Contour_Data> data_;
};
static_assert(sizeof(VT_Contour_Set) == sizeof(void*));
