#pragma once

#include <cstdint>

#include "vexa/actions.h"
#include "vexa/export.h"

// The library's standard drawing functions. Each takes its slot's arguments
// and passes the call on, unchanged, to the same slot of the renderer's
// next_renderer (nothing when there is none).

VEXA_API void VX_Standard_Draw_2D_Textured_Polytriangle(const VT_Renderer_Data*, const VT_Rendition*, std::int32_t,
                                                        const VT_Point*, const VT_RGB32*, const VT_Parameter*,
                                                        std::int32_t, const float*, const VT_Vector*);
VEXA_API void VX_Standard_Draw_DC_Textured_Polytriangle(const VT_Renderer_Data*, const VT_Rendition*, std::int32_t,
                                                        const VT_Point*, const VT_RGB32*, const VT_Parameter*,
                                                        std::int32_t, const float*, const VT_Vector*);
VEXA_API void VX_Standard_Draw_2DI_Textured_Polytriangle(const VT_Renderer_Data*, const VT_Rendition*, std::int32_t,
                                                         const VT_DCI_Point*, const VT_RGB32*, const VT_Parameter*,
                                                         std::int32_t, const float*, const VT_Vector*);
VEXA_API void VX_Standard_Draw_DCI_Textured_Polytriangle(const VT_Renderer_Data*, const VT_Rendition*, std::int32_t,
                                                         const VT_DCI_Point*, const VT_RGB32*, const VT_Parameter*,
                                                         std::int32_t, const float*, const VT_Vector*);
VEXA_API void VX_Standard_Draw_2D_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*,
                                        const VT_Shared_Image*);
VEXA_API void VX_Standard_Draw_DC_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*,
                                        const VT_Shared_Image*);
VEXA_API void VX_Standard_Draw_2DI_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*,
                                         const VT_Shared_Image*);
VEXA_API void VX_Standard_Draw_DCI_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*,
                                         const VT_Shared_Image*);
VEXA_API void VX_Standard_Draw_DC_RGB32_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*,
                                              const VT_Point*, std::int32_t, const VT_RGB32*, std::int32_t,
                                              const VT_Packing*);
VEXA_API void VX_Standard_Draw_DCI_RGB32_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*,
                                               const VT_DCI_Point*, std::int32_t, const VT_RGB32*, std::int32_t,
                                               const VT_Packing*);
VEXA_API void VX_Standard_Draw_DC_Index8_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*,
                                               const VT_Point*, std::int32_t, const std::uint8_t*);
