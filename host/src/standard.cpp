/*
 * Passes drawing calls one step down the renderer chain: each function hands its arguments
 * unchanged to the same slot of the next renderer through call_next. With a null renderer, no next
 * renderer or an empty slot, the call returns without drawing and without reporting it. The slot's
 * function receives the renderer stored in the slot instead of r, so it works on the state of the
 * renderer that owns the slot. Nothing is kept here between calls.
 */
#include "vexa/standard.h"

#include "pass_through.h"

using vexa_detail::call_next;

// The slot index also selects the type the stored function is called as, so the index, the
// parameter list and the argument order have to change together.
void VX_Standard_Draw_2D_Textured_Polytriangle(const VT_Renderer_Data* r, const VT_Rendition* rendition,
                                               std::int32_t count, const VT_Point* points, const VT_RGB32* colors,
                                               const VT_Parameter* parameters, std::int32_t stride, const float* values,
                                               const VT_Vector* normals) {
    call_next<VT_Action::Draw_2D_Textured_Polytriangle>(r, rendition, count, points, colors, parameters, stride, values,
                                                        normals);
}

// Takes the same arguments as the 2D form but uses its own slot, so a renderer can replace one of
// the two and leave the other passing down.
void VX_Standard_Draw_DC_Textured_Polytriangle(const VT_Renderer_Data* r, const VT_Rendition* rendition,
                                               std::int32_t count, const VT_Point* points, const VT_RGB32* colors,
                                               const VT_Parameter* parameters, std::int32_t stride, const float* values,
                                               const VT_Vector* normals) {
    call_next<VT_Action::Draw_DC_Textured_Polytriangle>(r, rendition, count, points, colors, parameters, stride, values,
                                                        normals);
}

// Points are VT_DCI_Point here. The slot for this index expects that type, so the call cannot be
// merged with the VT_Point forms.
void VX_Standard_Draw_2DI_Textured_Polytriangle(const VT_Renderer_Data* r, const VT_Rendition* rendition,
                                                std::int32_t count, const VT_DCI_Point* points, const VT_RGB32* colors,
                                                const VT_Parameter* parameters, std::int32_t stride,
                                                const float* values, const VT_Vector* normals) {
    call_next<VT_Action::Draw_2DI_Textured_Polytriangle>(r, rendition, count, points, colors, parameters, stride,
                                                         values, normals);
}

void VX_Standard_Draw_DCI_Textured_Polytriangle(const VT_Renderer_Data* r, const VT_Rendition* rendition,
                                                std::int32_t count, const VT_DCI_Point* points, const VT_RGB32* colors,
                                                const VT_Parameter* parameters, std::int32_t stride,
                                                const float* values, const VT_Vector* normals) {
    call_next<VT_Action::Draw_DCI_Textured_Polytriangle>(r, rendition, count, points, colors, parameters, stride,
                                                         values, normals);
}

// The image travels as a pointer to the caller's own VT_Shared_Image. Forwarding makes no handle
// of its own, so the caller's must last until the call returns.
void VX_Standard_Draw_2D_Image(const VT_Renderer_Data* r, const VT_Rendition* rendition, const VT_Point* at,
                               const VT_Shared_Image* image) {
    call_next<VT_Action::Draw_2D_Image>(r, rendition, at, image);
}

void VX_Standard_Draw_DC_Image(const VT_Renderer_Data* r, const VT_Rendition* rendition, const VT_Point* at,
                               const VT_Shared_Image* image) {
    call_next<VT_Action::Draw_DC_Image>(r, rendition, at, image);
}

// The position is passed by address and not converted, so the next renderer sees the very point
// the caller gave.
void VX_Standard_Draw_2DI_Image(const VT_Renderer_Data* r, const VT_Rendition* rendition, const VT_DCI_Point* at,
                                const VT_Shared_Image* image) {
    call_next<VT_Action::Draw_2DI_Image>(r, rendition, at, image);
}

void VX_Standard_Draw_DCI_Image(const VT_Renderer_Data* r, const VT_Rendition* rendition, const VT_DCI_Point* at,
                                const VT_Shared_Image* image) {
    call_next<VT_Action::Draw_DCI_Image>(r, rendition, at, image);
}

// Start, end, row_step and count go down as given. Nothing is clipped or checked on the way, so
// the receiving function has to deal with empty or partly visible images.
void VX_Standard_Draw_DC_RGB32_Image(const VT_Renderer_Data* r, const VT_Rendition* rendition, const VT_Point* start,
                                     const VT_Point* end, std::int32_t row_step, const VT_RGB32* pixels,
                                     std::int32_t count, const VT_Packing* packing) {
    call_next<VT_Action::Draw_DC_RGB32_Image>(r, rendition, start, end, row_step, pixels, count, packing);
}

void VX_Standard_Draw_DCI_RGB32_Image(const VT_Renderer_Data* r, const VT_Rendition* rendition,
                                      const VT_DCI_Point* start, const VT_DCI_Point* end, std::int32_t row_step,
                                      const VT_RGB32* pixels, std::int32_t count, const VT_Packing* packing) {
    call_next<VT_Action::Draw_DCI_RGB32_Image>(r, rendition, start, end, row_step, pixels, count, packing);
}

// Unlike the RGB32 forms this one carries neither a count nor a packing, and no colour table is
// among its arguments.
void VX_Standard_Draw_DC_Index8_Image(const VT_Renderer_Data* r, const VT_Rendition* rendition, const VT_Point* start,
                                      const VT_Point* end, std::int32_t row_step, const std::uint8_t* pixels) {
    call_next<VT_Action::Draw_DC_Index8_Image>(r, rendition, start, end, row_step, pixels);
}
