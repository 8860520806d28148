/// @file
/// Pixels, colour systems and palettes.
#pragma once

#include <cstdint>

#include "vexa/export.h"
#include "vexa/object.h"

/// One 32-bit colour, four bytes at increasing addresses: three colour
/// bytes, then alpha (0 transparent, 255 opaque), on every machine whatever
/// its byte order. Byte-aligned, so a pixel may sit at any address. The
/// library never reorders the bytes: byte k of a pixel given lands in byte k
/// of a pixel stored.
struct VT_RGB32 {
    std::uint8_t r;  ///< Colour byte 0, red in vexa-draw's PNGs.
    std::uint8_t g;  ///< Colour byte 1, green.
    std::uint8_t b;  ///< Colour byte 2, blue.
    std::uint8_t a;  ///< Alpha: 0 transparent, 255 opaque.
};
static_assert(sizeof(VT_RGB32) == 4 && alignof(VT_RGB32) == 1);

/// How the bytes of an RGB32 image's pixels are packed, one byte a position
/// (the last argument of the RGB32 image actions). The library's output
/// device and the renderer module never read it: the device stores every
/// pixel as a VT_RGB32. The module passes the caller's packing on with an
/// image it hands on untouched, and the bytes 3, 0, 1, 2 with every image or
/// run it forwards itself.
struct VT_Packing {
    std::uint8_t bytes[4];  ///< The four byte positions, in memory order.
};

/// The colour system of an output: 0 in `kind` is the indexed one (one byte
/// a pixel, a palette index), any other value the 32-bit one (a VT_RGB32 a
/// pixel). Only whether `kind` is zero matters.
struct VT_Color_System {
    std::int32_t kind;  ///< 0 for the indexed colour system, anything else for the 32-bit one.
};

/// One palette entry: a colour and a word that the library and the module
/// ignore. Eight bytes, so entry i lies 8 × i bytes from the first.
struct VT_Palette_Entry {
    VT_RGB32 color;  ///< The entry's colour; the output device also stores its alpha.
    std::uint32_t reserved;  ///< Ignored; any value.
};
static_assert(sizeof(VT_Palette_Entry) == 8);

/// 256 colours in index order, the value of a driver's "Palette" option.
/// A counted object: hold it through VT_Palette, and give it to an option as
/// `VT_Option_Value(palette.get())`, which keeps a reference on it.
class VEXA_API VT_Palette_Data : public VT_Counted {
public:
    /// A palette of 256 entries of all-zero bytes (transparent black).
    VT_Palette_Data() noexcept;
    /// A new palette with the same entries, unreferenced, or null when
    /// storage is not available. The caller owns it.
    VT_Counted* clone() const override;

    VT_Palette_Entry entries[256];  ///< The colours, entry i for index i.
};

/// A counted reference on a palette.
using VT_Palette = VT_Counted_Pointer<VT_Palette_Data>;
