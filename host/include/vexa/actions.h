#pragma once

#include <cstdint>
#include <type_traits>

#include "vexa/color.h"
#include "vexa/geometry.h"
#include "vexa/image.h"
#include "vexa/rendition.h"

class VT_Renderer_Data;

// A slot of a renderer's action table. The host calls `function`, cast to the
// slot's signature, with `renderer` as its first argument.
using VT_Action_Function = void (*)();

struct Action_Slot {
    const VT_Renderer_Data* renderer;
    VT_Action_Function function;
    std::int32_t extra;
    std::int32_t enabled;  // 1 installed, 0 disabled
};

namespace VT_Action {
enum Index : int {
    Draw_2D_Textured_Polytriangle = 30,
    Draw_DC_Textured_Polytriangle = 31,
    Draw_2DI_Textured_Polytriangle = 32,
    Draw_DCI_Textured_Polytriangle = 33,
    Draw_2D_Image = 88,
    Draw_DC_Image = 89,
    Draw_2DI_Image = 90,
    Draw_DCI_Image = 91,
    Draw_DC_RGB32_Image = 96,
    Draw_DCI_RGB32_Image = 97,
    Draw_DC_Index8_Image = 100,
    Draw_DCI_Index8_Image = 101,
    Count = 102,
};
}  // namespace VT_Action

// The signatures of the actions, renderer first.
using VT_Textured_Polytriangle_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, std::int32_t,
                                                 const VT_Point*, const VT_RGB32*, const VT_Parameter*, std::int32_t,
                                                 const float*, const VT_Vector*);
using VT_DCI_Textured_Polytriangle_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, std::int32_t,
                                                     const VT_DCI_Point*, const VT_RGB32*, const VT_Parameter*,
                                                     std::int32_t, const float*, const VT_Vector*);
using VT_Image_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*, const VT_Shared_Image*);
using VT_DCI_Image_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*,
                                     const VT_Shared_Image*);
using VT_RGB32_Image_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*, const VT_Point*,
                                       std::int32_t, const VT_RGB32*, std::int32_t, const VT_Packing*);
using VT_DCI_RGB32_Image_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*,
                                           const VT_DCI_Point*, std::int32_t, const VT_RGB32*, std::int32_t,
                                           const VT_Packing*);
using VT_Index8_Image_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*, const VT_Point*,
                                        std::int32_t, const std::uint8_t*);
using VT_DCI_Index8_Image_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*,
                                            const VT_DCI_Point*, std::int32_t, const std::uint8_t*);
// Slots without a drawing of their own in this library take the rendition only.
using VT_Plain_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*);

template <int Index> struct VT_Action_Signature { using type = VT_Plain_Action; };
template <> struct VT_Action_Signature<30> { using type = VT_Textured_Polytriangle_Action; };
template <> struct VT_Action_Signature<31> { using type = VT_Textured_Polytriangle_Action; };
template <> struct VT_Action_Signature<32> { using type = VT_DCI_Textured_Polytriangle_Action; };
template <> struct VT_Action_Signature<33> { using type = VT_DCI_Textured_Polytriangle_Action; };
template <> struct VT_Action_Signature<88> { using type = VT_Image_Action; };
template <> struct VT_Action_Signature<89> { using type = VT_Image_Action; };
template <> struct VT_Action_Signature<90> { using type = VT_DCI_Image_Action; };
template <> struct VT_Action_Signature<91> { using type = VT_DCI_Image_Action; };
template <> struct VT_Action_Signature<96> { using type = VT_RGB32_Image_Action; };
template <> struct VT_Action_Signature<97> { using type = VT_DCI_RGB32_Image_Action; };
template <> struct VT_Action_Signature<100> { using type = VT_Index8_Image_Action; };
template <> struct VT_Action_Signature<101> { using type = VT_DCI_Index8_Image_Action; };

template <int Index> using VT_Action_Type = typename VT_Action_Signature<Index>::type;

// A drawing function as a slot stores it.
template <class Function>
requires std::is_function_v<std::remove_pointer_t<Function>> VT_Action_Function vt_action(Function function)
noexcept { return reinterpret_cast<VT_Action_Function>(function); }

// The function of slot `Index`, with its own signature.
template <int Index> VT_Action_Type<Index> vt_slot_function(const Action_Slot& slot) noexcept {
    return reinterpret_cast<VT_Action_Type<Index>>(slot.function);
}
