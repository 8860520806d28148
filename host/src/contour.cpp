/*
 * Copies contour data into a new object, or answers null when storage is refused.
 */
#include "vexa/contour.h"

VT_Contour_Data::VT_Contour_Data() noexcept = default;

VT_Contour_Data::~VT_Contour_Data() = default;

VT_Counted* VT_Contour_Data::clone() const {
    auto* copy = new VT_Contour_Data;
    if (copy) copy->contours = contours;
    return copy;
}
