#pragma once

#include <cstdint>

#include "module/renderer.h"
#include "support/reference_model.h"

namespace tarnwick_test {

using tarnwick::CTarnwick;
using tarnwick::Mask_Cache_Data;

// Calls the CTarnwick writer that draws by `rule` on `pixels` (indices for
// an Index8 rule, VT_RGB32 pixels for an RGB32 one); the highlighted writers
// take `origin` as their pattern origin, the others ignore it.
inline void call_writer(CTarnwick& r, Writer_Rule rule, const VT_Rendition* rendition, const VT_DCI_Point* start,
                        const VT_DCI_Point* end, std::int32_t row_step, const void* pixels,
                        const VT_DCI_Point* origin) {
    const auto* index8 = static_cast<const std::uint8_t*>(pixels);
    const auto* rgb32 = static_cast<const VT_RGB32*>(pixels);
    switch (rule) {
    case Writer_Rule::index8: r.write_index8(rendition, start, end, row_step, index8); break;
    case Writer_Rule::index8_highlighted:
        r.write_index8_highlighted(rendition, start, end, row_step, index8, origin);
        break;
    case Writer_Rule::index8_masked: r.write_index8_masked(rendition, start, end, row_step, index8); break;
    case Writer_Rule::index8_masked_highlighted:
        r.write_index8_masked_highlighted(rendition, start, end, row_step, index8, origin);
        break;
    case Writer_Rule::rgb32: r.write_rgb32(rendition, start, end, row_step, rgb32); break;
    case Writer_Rule::rgb32_highlighted:
        r.write_rgb32_highlighted(rendition, start, end, row_step, rgb32, origin);
        break;
    case Writer_Rule::rgb32_masked: r.write_rgb32_masked(rendition, start, end, row_step, rgb32); break;
    case Writer_Rule::rgb32_masked_highlighted:
        r.write_rgb32_masked_highlighted(rendition, start, end, row_step, rgb32, origin);
        break;
    }
}

}  // namespace tarnwick_test
