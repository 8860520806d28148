// Option values read as the counted type they hold: a check on the object,
// not a cast of whatever the value's bytes say.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "vexa/color.h"
#include "vexa/contour.h"
#include "vexa/image.h"
#include "vexa/option.h"

namespace {

// A palette of a class of its own: not exactly a VT_Palette_Data.
class Derived_Palette final : public VT_Palette_Data {};

// Every value is read as both types, so each row also shows that the other type gets null.
TEST(OptionTypedRead, OnlyAValueMadeFromExactlyThatTypeReadsAsIt) {
    // The owners are declared before the table, so the raw pointers it expects stay valid
    // throughout.
    const VT_Counted_Pointer<VT_Palette_Data> palette(new VT_Palette_Data);
    const VT_Counted_Pointer<Derived_Palette> derived(new Derived_Palette);
    const VT_Shared_Image image(VT_Image::create(2, 2, 8));
    const VT_Counted_Pointer<VT_Contour_Data> contours(new VT_Contour_Data);
    // The derived palette reads as none although a cast to its base would be valid, and a void*
    // has lost its type before the value sees it, so it reads as none too.
    const struct {
        const char* name;
        VT_Option_Value value;
        const VT_Palette_Data* as_palette;
        const VT_Image* as_image;
    } cases[] = {
        {"a palette", VT_Option_Value(palette.get()), palette.get(), nullptr},
        {"an image", VT_Option_Value(image.get()), nullptr, image.get()},
        {"contour data", VT_Option_Value(contours.get()), nullptr, nullptr},
        {"a class derived from the palette", VT_Option_Value(derived.get()), nullptr, nullptr},
        {"a palette given as void*", VT_Option_Value(static_cast<void*>(palette.get())), nullptr, nullptr},
        {"a null palette", VT_Option_Value(static_cast<VT_Palette_Data*>(nullptr)), nullptr, nullptr},
        {"an integer", VT_Option_Value(std::int32_t{-1}), nullptr, nullptr},
        {"a boolean", VT_Option_Value(true), nullptr, nullptr},
        {"no value", VT_Option_Value(), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.as_counted<VT_Palette_Data>(), c.as_palette) << c.name;
        EXPECT_EQ(c.value.as_counted<VT_Image>(), c.as_image) << c.name;
    }
}

TEST(OptionTypedRead, IntegersAndBooleansNeverReadAsPointerBits) {
    // Both payloads are non-zero, so a read that took the stored bytes for an address would give a
    // non-null pointer and fail.
    for (const VT_Option_Value& value : {VT_Option_Value(std::int32_t{0x12345678}), VT_Option_Value(true)}) {
        EXPECT_NE(value.as_int(), 0);
        EXPECT_EQ(value.as_pointer(), nullptr);
    }
}

TEST(OptionTypedRead, AValueWhoseBytesNoLongerNameItsObjectReadsAsNone) {
    const VT_Counted_Pointer<VT_Palette_Data> palette(new VT_Palette_Data);
    const VT_Counted_Pointer<VT_Palette_Data> other(new VT_Palette_Data);
    const VT_Option_Value value(palette.get());
    // The stored value is reachable by anyone holding the handle.
    auto* data = const_cast<VT_Option_Value_Data*>(value.data());
    // Another live palette has the right type, so a check of the type alone would accept it. The
    // read must also notice that the bytes no longer name the object the value was made from.
    const void* elsewhere = other.get();
    // Only the address bytes change; no reference to `other` is taken.
    std::memcpy(data->bytes, &elsewhere, sizeof elsewhere);
    EXPECT_EQ(value.as_counted<VT_Palette_Data>(), nullptr);
}

}  // namespace
