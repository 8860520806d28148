#pragma once

#include <vector>

#include "vexa/export.h"
#include "vexa/object.h"

struct VT_Contour_Point {
    double x;
    double y;
};

// Closed contours in device coordinates; each contour is closed implicitly
// from its last point back to its first.
class VEXA_API VT_Contour_Data : public VT_Counted {
public:
    VT_Contour_Data() noexcept;
    ~VT_Contour_Data() override;
    VT_Counted* clone() const override;

    std::vector<std::vector<VT_Contour_Point>> contours;
};

// A handle on contour data, null for a set without contours. Clip masks are
// keyed by the data's serial, so two sets sharing one data object are one key.
class VEXA_API VT_Contour_Set {
public:
    VT_Contour_Set() noexcept = default;
    explicit VT_Contour_Set(VT_Contour_Data* data) noexcept : data_(data) {}

    VT_Contour_Data* data() const noexcept { return data_.get(); }

private:
    VT_Counted_Pointer<VT_Contour_Data> data_;
};
static_assert(sizeof(VT_Contour_Set) == sizeof(void*));
