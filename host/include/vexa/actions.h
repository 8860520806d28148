/// @file
/// The action table of a renderer: its slots, their numbers and signatures.
#pragma once

#include <cstdint>
#include <type_traits>

#include "vexa/color.h"
#include "vexa/geometry.h"
#include "vexa/image.h"
#include "vexa/rendition.h"

class VT_Renderer_Data;

/// A drawing function as a slot stores it: cast it to the slot's signature
/// (vt_slot_function()) before calling it.
using VT_Action_Function = void (*)();

/// A slot of a renderer's action table. The host calls `function`, cast to the
/// slot's signature, with `renderer` as its first argument.
struct Action_Slot {
    /// The renderer to pass as the first argument: the renderer that
    /// installed the function, which need not be the one whose table holds
    /// the slot.
    const VT_Renderer_Data* renderer;
    VT_Action_Function function;  ///< The drawing function, or null in an empty slot.
    std::int32_t extra;  ///< A number for the function's owner; the library and the module store 0.
    std::int32_t enabled;  ///< 1 installed, 0 disabled. Callers in a chain call `function` whatever this says.
};

/// The numbers of the action slots.
namespace VT_Action {
/// The slots the library gives a signature. Every other slot below Count
/// takes a VT_Plain_Action. In a renderer built on another, every slot starts
/// as a pass-through to the same slot of the renderer below.
enum Index : int {
    /// Textured triangles in drawing space (VT_Textured_Polytriangle_Action).
    /// The renderer module puts the library's standard function here (which
    /// passes the call down) only with its "Intercept Textures" option on.
    Draw_2D_Textured_Polytriangle = 30,
    /// Textured triangles in device space (VT_Textured_Polytriangle_Action); as slot 30.
    Draw_DC_Textured_Polytriangle = 31,
    /// Textured triangles at integer points in drawing space (VT_DCI_Textured_Polytriangle_Action); as slot 30.
    Draw_2DI_Textured_Polytriangle = 32,
    /// Textured triangles at integer device points (VT_DCI_Textured_Polytriangle_Action); as slot 30.
    Draw_DCI_Textured_Polytriangle = 33,
    /// A shared image at a point in drawing space (VT_Image_Action). The
    /// module puts the standard function here, which passes the call down;
    /// the library's output device draws nothing for it.
    Draw_2D_Image = 88,
    /// A shared image at a device point (VT_Image_Action); as slot 88.
    Draw_DC_Image = 89,
    /// A shared image at an integer point in drawing space (VT_DCI_Image_Action); as slot 88.
    Draw_2DI_Image = 90,
    /// A shared image at an integer device point (VT_DCI_Image_Action); as slot 88.
    Draw_DCI_Image = 91,
    /// An RGB32 image between two points in device space (VT_RGB32_Image_Action); as slot 88.
    Draw_DC_RGB32_Image = 96,
    /// An RGB32 image between two integer device points
    /// (VT_DCI_RGB32_Image_Action): the module's RGB32 drawing in the 32-bit
    /// colour system, the standard function in the indexed one.
    Draw_DCI_RGB32_Image = 97,
    /// An Index8 image between two points in device space (VT_Index8_Image_Action); as slot 88.
    Draw_DC_Index8_Image = 100,
    /// An Index8 image between two integer device points
    /// (VT_DCI_Index8_Image_Action): the module's Index8 drawing.
    Draw_DCI_Index8_Image = 101,
    /// The number of slots of every action table (0 to 101).
    Count = 102,
};
}  // namespace VT_Action

// The signatures of the actions, renderer first. An image between two points
// goes from its start point (first pixel of its first row, the top left) to
// its end point (last pixel of its last row, the bottom right): width
// end.x - start.x + 1, height start.y - end.y + 1; nothing is drawn when
// either is 0 or less. Image row k lies row_step bytes after row k - 1
// (negative steps work) and is device row start.y - k.

/// Slots 30 and 31: renderer, rendition, the number of vertices, their
/// points, colours and texture parameters, a stride, values and normals.
/// The library's functions pass every argument down unread.
using VT_Textured_Polytriangle_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, std::int32_t,
                                                 const VT_Point*, const VT_RGB32*, const VT_Parameter*, std::int32_t,
                                                 const float*, const VT_Vector*);
/// Slots 32 and 33: as VT_Textured_Polytriangle_Action, at integer points.
using VT_DCI_Textured_Polytriangle_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, std::int32_t,
                                                     const VT_DCI_Point*, const VT_RGB32*, const VT_Parameter*,
                                                     std::int32_t, const float*, const VT_Vector*);
/// Slots 88 and 89: renderer, rendition, the point to draw at and the image
/// (one counted reference that the caller keeps).
using VT_Image_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*, const VT_Shared_Image*);
/// Slots 90 and 91: as VT_Image_Action, at an integer point.
using VT_DCI_Image_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*,
                                     const VT_Shared_Image*);
/// Slot 96: renderer, rendition, start point, end point, row step in bytes,
/// the pixels, a pixel count and a packing (as VT_DCI_RGB32_Image_Action).
using VT_RGB32_Image_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*, const VT_Point*,
                                       std::int32_t, const VT_RGB32*, std::int32_t, const VT_Packing*);
/// Slot 97: renderer, rendition, start point, end point, row step in bytes,
/// the first pixel of the first row, a pixel count and a packing. The
/// library's output device and the renderer module never read the count and
/// the packing: an image the module passes on untouched keeps the caller's;
/// what the module forwards itself carries 256 and the bytes 3, 0, 1, 2.
/// Every pointer must be valid for the call, the pixels for every pixel of
/// the rectangle (the output device reads only those inside its window).
using VT_DCI_RGB32_Image_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*,
                                           const VT_DCI_Point*, std::int32_t, const VT_RGB32*, std::int32_t,
                                           const VT_Packing*);
/// Slot 100: renderer, rendition, start point, end point, row step in bytes
/// and the pixels, one palette index a byte (as VT_DCI_Index8_Image_Action).
using VT_Index8_Image_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_Point*, const VT_Point*,
                                        std::int32_t, const std::uint8_t*);
/// Slot 101: renderer, rendition, start point, end point, row step in bytes
/// and the first pixel of the first row, one palette index a byte. Pointers
/// as for VT_DCI_RGB32_Image_Action.
using VT_DCI_Index8_Image_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*,
                                            const VT_DCI_Point*, std::int32_t, const std::uint8_t*);
/// Slots without a drawing of their own in this library take the rendition only.
using VT_Plain_Action = void (*)(const VT_Renderer_Data*, const VT_Rendition*);

/// The signature of slot `Index`: VT_Plain_Action unless specialised below.
template <int Index> struct VT_Action_Signature {
    using type = VT_Plain_Action;  ///< The slot's function type.
};
/// Slot 30 takes a VT_Textured_Polytriangle_Action.
template <> struct VT_Action_Signature<30> {
    using type = VT_Textured_Polytriangle_Action;  ///< The slot's function type.
};
/// Slot 31 takes a VT_Textured_Polytriangle_Action.
template <> struct VT_Action_Signature<31> {
    using type = VT_Textured_Polytriangle_Action;  ///< The slot's function type.
};
/// Slot 32 takes a VT_DCI_Textured_Polytriangle_Action.
template <> struct VT_Action_Signature<32> {
    using type = VT_DCI_Textured_Polytriangle_Action;  ///< The slot's function type.
};
/// Slot 33 takes a VT_DCI_Textured_Polytriangle_Action.
template <> struct VT_Action_Signature<33> {
    using type = VT_DCI_Textured_Polytriangle_Action;  ///< The slot's function type.
};
/// Slot 88 takes a VT_Image_Action.
template <> struct VT_Action_Signature<88> {
    using type = VT_Image_Action;  ///< The slot's function type.
};
/// Slot 89 takes a VT_Image_Action.
template <> struct VT_Action_Signature<89> {
    using type = VT_Image_Action;  ///< The slot's function type.
};
/// Slot 90 takes a VT_DCI_Image_Action.
template <> struct VT_Action_Signature<90> {
    using type = VT_DCI_Image_Action;  ///< The slot's function type.
};
/// Slot 91 takes a VT_DCI_Image_Action.
template <> struct VT_Action_Signature<91> {
    using type = VT_DCI_Image_Action;  ///< The slot's function type.
};
/// Slot 96 takes a VT_RGB32_Image_Action.
template <> struct VT_Action_Signature<96> {
    using type = VT_RGB32_Image_Action;  ///< The slot's function type.
};
/// Slot 97 takes a VT_DCI_RGB32_Image_Action.
template <> struct VT_Action_Signature<97> {
    using type = VT_DCI_RGB32_Image_Action;  ///< The slot's function type.
};
/// Slot 100 takes a VT_Index8_Image_Action.
template <> struct VT_Action_Signature<100> {
    using type = VT_Index8_Image_Action;  ///< The slot's function type.
};
/// Slot 101 takes a VT_DCI_Index8_Image_Action.
template <> struct VT_Action_Signature<101> {
    using type = VT_DCI_Index8_Image_Action;  ///< The slot's function type.
};

/// The function type of slot `Index`.
template <int Index> using VT_Action_Type = typename VT_Action_Signature<Index>::type;

/// A drawing function as a slot stores it, for VT_Renderer_Data::set_action().
template <class Function>
requires std::is_function_v<std::remove_pointer_t<Function>> VT_Action_Function vt_action(Function function)
noexcept { return reinterpret_cast<VT_Action_Function>(function); }

/// The function of slot `Index`, with its own signature. A null function
/// stays null: test it before calling a slot that may be empty.
template <int Index> VT_Action_Type<Index> vt_slot_function(const Action_Slot& slot) noexcept {
    return reinterpret_cast<VT_Action_Type<Index>>(slot.function);
}
