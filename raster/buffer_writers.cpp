/*
 * Writes Index8 and RGB32 images, plain or highlighted, through one shared template,
 * write_unmasked. Each writer fixes highlighting as a template argument and supplies a callback
 * that runs its masked twin on the same image. No pixel is read or stored here; whether the
 * callback runs is up to write_unmasked.
 */
#include "raster/writer_walk.h"

namespace tarnwick {

// The rendition and both points are dereferenced unconditionally, so none may be null.
void CTarnwick::write_index8(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                             std::int32_t row_step, const std::uint8_t* pixels) {
    // Without highlighting there is no pattern, hence the null origin. The callback captures the
    // parameters by reference, so it must not outlive this call.
    write_unmasked<false>(*this, *rendition, *start, *end, row_step, pixels, nullptr,
                          [&] { write_index8_masked(rendition, start, end, row_step, pixels); });
}

void CTarnwick::write_index8_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start,
                                         const VT_DCI_Point* end, std::int32_t row_step, const std::uint8_t* pixels,
                                         const VT_DCI_Point* pattern_origin) {
    // The masked twin takes its pattern from the start point.
    write_unmasked<true>(*this, *rendition, *start, *end, row_step, pixels, pattern_origin,
                         [&] { write_index8_masked_highlighted(rendition, start, end, row_step, pixels, start); });
}

void CTarnwick::write_rgb32(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                            std::int32_t row_step, const VT_RGB32* pixels) {
    write_unmasked<false>(*this, *rendition, *start, *end, row_step, pixels, nullptr,
                          [&] { write_rgb32_masked(rendition, start, end, row_step, pixels); });
}

void CTarnwick::write_rgb32_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start,
                                        const VT_DCI_Point* end, std::int32_t row_step, const VT_RGB32* pixels,
                                        const VT_DCI_Point* pattern_origin) {
    // As for Index8, pattern_origin goes to write_unmasked alone; the masked twin gets start
    // instead.
    write_unmasked<true>(*this, *rendition, *start, *end, row_step, pixels, pattern_origin,
                         [&] { write_rgb32_masked_highlighted(rendition, start, end, row_step, pixels, start); });
}

}  // namespace tarnwick
