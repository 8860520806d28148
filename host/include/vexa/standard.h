/// @file
/// The library's standard drawing functions, one for each slot with a
/// signature of its own but slot 101.
#pragma once

#include <cstdint>

#include "vexa/actions.h"
#include "vexa/export.h"

// The library's standard drawing functions. Each takes its slot's arguments
// and passes the call on, unchanged, to the same slot of the renderer's
// next_renderer; nothing happens when the renderer is null, has no next
// renderer, or that renderer's slot is empty. A renderer installs them with
// set_action() to hand a slot down; the renderer module does so for slots
// 30 to 33 (with "Intercept Textures"), 88 to 91, 96 and 100, and in the
// indexed colour system 97.

/// Slot 30 (VT_Action::Draw_2D_Textured_Polytriangle): passes the call to the same slot of the renderer below.
VEXA_API void VX_Standard_Draw_2D_Textured_Polytriangle(const VT_Renderer_Data*, const VT_Rendition*, std::int32_t,
                                                        const VT_Point*, const VT_RGB32*, const VT_Parameter*,
                                                        std::int32_t, const float*, const VT_Vector*);
/// Slot 31 (VT_Action::Draw_DC_Textured_Polytriangle): passes the call to the same slot of the renderer below.
VEXA_API void VX_Standard_Draw_DC_Textured_Polytriangle(const VT_Renderer_Data*, const VT_Rendition*, std::int32_t,
                                                        const VT_Point*, const VT_RGB32*, const VT_Parameter*,
                                                        std::int32_t, const float*, const VT_Vector*);
/// Slot 32 (VT_Action::Draw_2DI_Textured_Polytriangle): passes the call to the same slot of the renderer below.
VEXA_API void VX_Standard_Draw_2DI_Textured_Polytriangle(const VT_Renderer_Data*, const VT_Rendition*, std::int32_t,
                                                         const VT_DCI_Point*, const VT_RGB32*, const VT_Parameter*,
                                                         std::int32_t, const float*, const VT_Vector*);
/// Slot 33 (VT_Action::Draw_DCI_Textured_Polytriangle): passes the call to the same slot of the renderer below.
VEXA_API void VX_Standard_Draw_DCI_Textured_Polytriangle(const VT_Renderer_Data*, const VT_Rendition*, std::int32_t,
                                                         const VT_DCI_Point*, const VT_RGB32*, const VT_Parameter*,
                                                         std::int32_t, const float*, const VT_Vector*);
/// Slot 88 (VT_Action::Draw_2D_Image): passes the call to the same slot of the renderer below.
VEXA_API void VX_Standard_Draw_2D_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*,
                                        const VT_Shared_Image*);
/// Slot 89 (VT_Action::Draw_DC_Image): passes the call to the same slot of the renderer below.
VEXA_API void VX_Standard_Draw_DC_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*,
                                        const VT_Shared_Image*);
/// Slot 90 (VT_Action::Draw_2DI_Image): passes the call to the same slot of the renderer below.
VEXA_API void VX_Standard_Draw_2DI_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*,
                                         const VT_Shared_Image*);
/// Slot 91 (VT_Action::Draw_DCI_Image): passes the call to the same slot of the renderer below.
VEXA_API void VX_Standard_Draw_DCI_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*,
                                         const VT_Shared_Image*);
/// Slot 96 (VT_Action::Draw_DC_RGB32_Image): passes the call to the same slot of the renderer below.
VEXA_API void VX_Standard_Draw_DC_RGB32_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*,
                                              const VT_Point*, std::int32_t, const VT_RGB32*, std::int32_t,
                                              const VT_Packing*);
/// Slot 97 (VT_Action::Draw_DCI_RGB32_Image): passes the call to the same slot of the renderer below.
VEXA_API void VX_Standard_Draw_DCI_RGB32_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*,
                                               const VT_DCI_Point*, std::int32_t, const VT_RGB32*, std::int32_t,
                                               const VT_Packing*);
/// Slot 100 (VT_Action::Draw_DC_Index8_Image): passes the call to the same slot of the renderer below.
VEXA_API void VX_Standard_Draw_DC_Index8_Image(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*,
                                               const VT_Point*, std::int32_t, const std::uint8_t*);
