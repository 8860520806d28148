#pragma once

#include <cstdint>

#include "vexa/vexa.h"

namespace tarnwick {

// The handlers that establish installs in the DCI Index8 (101) and DCI RGB32
// (97) image actions. `renderer` is always the CTarnwick that installed them.
void Draw_DCI_Index8_To_Next(const VT_Renderer_Data* renderer, const VT_Rendition* rendition, const VT_DCI_Point* start,
                             const VT_DCI_Point* end, std::int32_t row_step, const std::uint8_t* pixels);
void Draw_DCI_Index8_To_Buffer(const VT_Renderer_Data* renderer, const VT_Rendition* rendition,
                               const VT_DCI_Point* start, const VT_DCI_Point* end, std::int32_t row_step,
                               const std::uint8_t* pixels);
void Draw_DCI_RGB32_To_Next(const VT_Renderer_Data* renderer, const VT_Rendition* rendition, const VT_DCI_Point* start,
                            const VT_DCI_Point* end, std::int32_t row_step, const VT_RGB32* pixels, std::int32_t count,
                            const VT_Packing* packing);
void Draw_DCI_RGB32_To_Buffer(const VT_Renderer_Data* renderer, const VT_Rendition* rendition,
                              const VT_DCI_Point* start, const VT_DCI_Point* end, std::int32_t row_step,
                              const VT_RGB32* pixels, std::int32_t count, const VT_Packing* packing);

}  // namespace tarnwick
