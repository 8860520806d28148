/*
 * Gives the renderer four masked writers, Index8 and RGB32, each plain and highlighted, that all
 * end in write_masked. The bool template argument tells plain from highlighted, and the type of
 * `pixels` tells the two pixel kinds apart. The rendition goes unused.
 */
#include "raster/writer_walk.h"

namespace tarnwick {

void CTarnwick::write_index8_masked(const VT_Rendition*, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                    std::int32_t row_step, const std::uint8_t* pixels) {
    // start and end are dereferenced here, so neither may be null; a plain image has no pattern
    // and passes a null origin.
    write_masked<false>(*this, *start, *end, row_step, pixels, nullptr);
}

void CTarnwick::write_index8_masked_highlighted(const VT_Rendition*, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                                std::int32_t row_step, const std::uint8_t* pixels,
                                                const VT_DCI_Point* pattern_origin) {
    write_masked<true>(*this, *start, *end, row_step, pixels, pattern_origin);
}

void CTarnwick::write_rgb32_masked(const VT_Rendition*, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                   std::int32_t row_step, const VT_RGB32* pixels) {
    write_masked<false>(*this, *start, *end, row_step, pixels, nullptr);
}

void CTarnwick::write_rgb32_masked_highlighted(const VT_Rendition*, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                               std::int32_t row_step, const VT_RGB32* pixels,
                                               const VT_DCI_Point* pattern_origin) {
    // The origin stays a pointer, unlike start and end.
    write_masked<true>(*this, *start, *end, row_step, pixels, pattern_origin);
}

}  // namespace tarnwick
