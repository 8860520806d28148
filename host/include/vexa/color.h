#pragma once

#include <cstdint>

#include "vexa/export.h"
#include "vexa/object.h"

// One 32-bit colour, stored little-endian: three colour bytes, then alpha
// (0 transparent, 255 opaque). Byte-aligned, so a pixel may sit at any address.
struct VT_RGB32 {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t a;
};
static_assert(sizeof(VT_RGB32) == 4 && alignof(VT_RGB32) == 1);

// How the bytes of a pixel are packed, one byte per position.
struct VT_Packing {
    std::uint8_t bytes[4];
};

// Only whether `kind` is zero matters: 0 is the indexed colour system (8-bit
// colour indices), anything else the 32-bit one.
struct VT_Color_System {
    std::int32_t kind;
};

struct VT_Palette_Entry {
    VT_RGB32 color;
    std::uint32_t reserved;
};
static_assert(sizeof(VT_Palette_Entry) == 8);

// 256 colours in index order, 8 bytes apart.
class VEXA_API VT_Palette_Data : public VT_Counted {
public:
    VT_Palette_Data() noexcept;
    VT_Counted* clone() const override;

    VT_Palette_Entry entries[256];
};

using VT_Palette = VT_Counted_Pointer<VT_Palette_Data>;
