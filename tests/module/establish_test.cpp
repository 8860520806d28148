// establish: the handlers and standard functions it installs, the magic
// colour and its early stop, the colour buffer, the highlight palette and the
// mask cache.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "mask/select_mask.h"
#include "module/image_handlers.h"
#include "module/renderer.h"
#include "support/driver_setup.h"
#include "support/recording_renderer.h"

using tarnwick::CTarnwick;
using tarnwick::Draw_DCI_Index8_To_Buffer;
using tarnwick::Draw_DCI_Index8_To_Next;
using tarnwick::Draw_DCI_RGB32_To_Buffer;
using tarnwick::Draw_DCI_RGB32_To_Next;
using tarnwick::Mask_Cache_Data;

namespace {

using tarnwick_test::Recording_Renderer;

constexpr int Slot97 = VT_Action::Draw_DCI_RGB32_Image;
constexpr int Slot101 = VT_Action::Draw_DCI_Index8_Image;
// The kinds given to `VT_Color_System`. Indexed output takes its magic colour from the "Magic
// Color" option and can reject it; full colour ignores the option and keeps the value the renderer
// already has.
constexpr std::int32_t Indexed = 0, Full_Color = 1;

// What a slot holds before establish, to see what it leaves alone.
void placeholder_action() {}
// Differs from the 0 that `expect_installed` wants, so a slot that was left alone can be told from
// one that was installed.
constexpr std::int32_t Placeholder_Extra = 5;

// Slot numbers with the functions expected in them. These go in on each establish, even one that
// stops at the magic colour; the texture table below applies only once "Intercept Textures" is
// current.
const std::pair<int, VT_Action_Function> standard_image_functions[] = {
    {88, vt_action(&VX_Standard_Draw_2D_Image)},         {90, vt_action(&VX_Standard_Draw_2DI_Image)},
    {89, vt_action(&VX_Standard_Draw_DC_Image)},         {91, vt_action(&VX_Standard_Draw_DCI_Image)},
    {100, vt_action(&VX_Standard_Draw_DC_Index8_Image)}, {96, vt_action(&VX_Standard_Draw_DC_RGB32_Image)},
};
const std::pair<int, VT_Action_Function> standard_texture_functions[] = {
    {30, vt_action(&VX_Standard_Draw_2D_Textured_Polytriangle)},
    {32, vt_action(&VX_Standard_Draw_2DI_Textured_Polytriangle)},
    {31, vt_action(&VX_Standard_Draw_DC_Textured_Polytriangle)},
    {33, vt_action(&VX_Standard_Draw_DCI_Textured_Polytriangle)},
};

// Used as `EXPECT_TRUE(a == b)`: argument-dependent lookup from inside `EXPECT_EQ` does not find
// an operator declared in this unnamed namespace.
bool operator==(const Action_Slot& a, const Action_Slot& b) {
    return a.renderer == b.renderer && a.function == b.function && a.extra == b.extra && a.enabled == b.enabled;
}

void expect_installed(const CTarnwick& r, int index, VT_Action_Function function) {
    SCOPED_TRACE(testing::Message() << "slot " << index);
    const Action_Slot& slot = r.actions[index];
    // A slot's function is called with the slot's own renderer as its first argument, so a right
    // function with a wrong renderer would draw through the wrong object.
    EXPECT_EQ(slot.renderer, &r);
    EXPECT_EQ(slot.function, function);
    EXPECT_EQ(slot.extra, 0);
    EXPECT_EQ(slot.enabled, 1);
}

void* option_pointer(const VT_Option* option) { return option->value().as_pointer(); }

VT_Contour_Set square_contours() {
    auto* data = new VT_Contour_Data;
    data->contours = {{{1, 1}, {5, 1}, {5, 5}, {1, 5}}};
    return VT_Contour_Set(data);
}

// `absent` means the option is never published, `null` that it is published with a null value.
// Both lead to the handlers that draw to the next renderer; they are separate cases because
// establish meets them differently, as a missing option and as an empty one.
enum class Buffer { absent, null, present };

// How the traces name a case's settings.
const char* buffer_name(Buffer buffer) {
    switch (buffer) {
    case Buffer::absent: return "no \"Color Buffer\"";
    case Buffer::null: return "a null \"Color Buffer\"";
    case Buffer::present: return "a \"Color Buffer\"";
    }
    // The switch returns for each enumerator, so this is reached only by a value outside the enum,
    // and keeps the function from ending without a result.
    return "?";
}
const char* system_name(std::int32_t kind) { return kind == Indexed ? "indexed" : "full colour"; }

// The mask of `contours` that the renderer's cache selects for its window.
const Frame_Buffer_Mask* select(CTarnwick& t, const VT_Contour_Set& contours) {
    // Needs an earlier establish with "Use Mask" current, because `mask_cache` is dereferenced
    // unchecked. The window size is the one that establish stored, not the one now in the renderer
    // options.
    return tarnwick::select_mask(*t.mask_cache, contours, t.window_width, t.window_height);
}

// One test may call `build` several times. Each call destroys the previous renderer and `below`,
// so references from an earlier `build` must not be used afterwards, while `driver` and `image`
// carry over with whatever was done to them.
class Establish : public ::testing::Test {
protected:
    // A new renderer on a new `below`, whose output is in colour system
    // `kind` and which publishes `image`, a null value or no "Color Buffer".
    CTarnwick& build(std::int32_t kind, Buffer buffer) {
        // The old renderer was built on the old `below`, so it has to go first; replacing `below`
        // before it would leave the renderer over a destroyed object.
        r.reset();
        below.reset(new Recording_Renderer(driver.get(), VT_Int_XY{16, 8}, VT_Color_System{kind}));
        if (buffer != Buffer::absent) below->publish_color_buffer(buffer == Buffer::present ? image.get() : nullptr);
        below_data = below.get();
        r.reset(new CTarnwick(&below_data));
        return *r;
    }
    // A renderer established with "Use Mask" on, and the cache it made.
    VT_Counted_Pointer<Mask_Cache_Data> build_with_cache(std::int32_t kind, Buffer buffer) {
        build(kind, buffer);
        set(u"Use Mask", true);
        r->establish();
        // The returned pointer holds a reference of its own. It keeps the cache alive after the
        // renderer lets go, and callers take their baseline count with it included.
        return r->mask_cache;
    }
    // Sets one of the renderer's options as a host does: in `options`, then
    // made current.
    template <class Value> void set(std::u16string_view name, Value value) {
        // Writes only to `options`. The update that follows also makes current whatever else was
        // still pending there, so a test that needs a pending option must set it after the last
        // call of `set`.
        tarnwick_test::set_option(r->options, name, value);
        r->update_current_options();
    }

    VT_Counted_Pointer<VT_Driver_Data> driver = tarnwick_test::make_driver(tarnwick_test::grey_ramp(), 0);
    VT_Shared_Image image{VT_Image::create(16, 8, 8)};
    std::unique_ptr<Recording_Renderer> below;
    VT_Renderer_Data* below_data = nullptr;
    std::unique_ptr<CTarnwick> r;
};

// ---- Slots 97 and 101, the magic colour ----------------------------------

TEST_F(Establish, ChoosesTheHandlersByColourSystemAndColourBuffer) {
    const VT_Action_Function rgb32_to_buffer = vt_action(&Draw_DCI_RGB32_To_Buffer);
    const VT_Action_Function rgb32_to_next = vt_action(&Draw_DCI_RGB32_To_Next);
    const VT_Action_Function rgb32_standard = vt_action(&VX_Standard_Draw_DCI_RGB32_Image);
    const VT_Action_Function index8_to_buffer = vt_action(&Draw_DCI_Index8_To_Buffer);
    const VT_Action_Function index8_to_next = vt_action(&Draw_DCI_Index8_To_Next);
    struct Case {
        std::int32_t kind;
        Buffer buffer;
        std::int32_t magic_option;
        VT_Action_Function slot97, slot101;  // both null: establish stops and leaves them
        std::int32_t magic;
    };
    // The full colour rows use 300, -1 and 7, and all end with 245, the value a new renderer
    // starts with. The indexed rows try both ends of the range, 0 and 255, and the nearest values
    // outside it, -1 and 256. Slot 97 depends on the buffer only in full colour, slot 101 only
    // when indexed.
    const Case cases[] = {
        {Full_Color, Buffer::present, 300, rgb32_to_buffer, index8_to_next, 245},
        {Full_Color, Buffer::absent, -1, rgb32_to_next, index8_to_next, 245},
        {Full_Color, Buffer::null, 7, rgb32_to_next, index8_to_next, 245},
        {Indexed, Buffer::present, 255, rgb32_standard, index8_to_buffer, 255},
        {Indexed, Buffer::absent, 0, rgb32_standard, index8_to_next, 0},
        {Indexed, Buffer::null, 245, rgb32_standard, index8_to_next, 245},
        {Indexed, Buffer::present, 256, nullptr, nullptr, 256},
        {Indexed, Buffer::absent, -1, nullptr, nullptr, -1},
        {Indexed, Buffer::present, INT32_MIN, nullptr, nullptr, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << system_name(c.kind) << ", " << buffer_name(c.buffer) << ", \"Magic Color\" "
                                        << c.magic_option);
        CTarnwick& t = build(c.kind, c.buffer);
        set(u"Magic Color", c.magic_option);
        // The placeholder and the extra value 7 must both be gone afterwards, since
        // `expect_installed` wants the standard function and 0.
        for (const auto& [index, function] : standard_image_functions) t.set_action(index, &placeholder_action, 7);
        for (const auto& [index, function] : standard_texture_functions)
            t.set_action(index, &placeholder_action, Placeholder_Extra);
        const Action_Slot before97 = t.actions[Slot97], before101 = t.actions[Slot101];

        EXPECT_EQ(t.establish(), 0);

        // A rejected value is stored before it is checked, so `magic_color` can hold 256 or -1
        // after a stop.
        EXPECT_EQ(t.magic_color, c.magic);
        const bool stopped = !c.slot97;
        if (stopped) {
            EXPECT_TRUE(t.actions[Slot97] == before97);
            EXPECT_TRUE(t.actions[Slot101] == before101);
        } else {
            expect_installed(t, Slot97, c.slot97);
            expect_installed(t, Slot101, c.slot101);
        }
        const bool takes_buffer = !stopped && c.buffer == Buffer::present;
        EXPECT_EQ(t.color_buffer.get(), takes_buffer ? image.get() : nullptr);
        // The window size is taken after the magic colour check. A new renderer that stops there
        // still has 0 by 0 and no colour buffer.
        EXPECT_EQ(t.window_width, stopped ? 0 : 16);
        EXPECT_EQ(t.window_height, stopped ? 0 : 8);
        // The standard image functions go in on every path; the texture
        // slots stay as they were without "Intercept Textures".
        for (const auto& [index, function] : standard_image_functions) expect_installed(t, index, function);
        for (const auto& [index, function] : standard_texture_functions) {
            EXPECT_EQ(t.actions[index].function, &placeholder_action);
            EXPECT_EQ(t.actions[index].extra, Placeholder_Extra);
        }
    }
}

TEST_F(Establish, TheFullColourSystemKeepsTheLastMagicColour) {
    CTarnwick& t = build(Indexed, Buffer::absent);
    set(u"Magic Color", std::int32_t{7});
    t.establish();
    // Switches the same renderer to full colour, so the second establish starts with the 7 left by
    // the first. 999 would stop an indexed establish; here it is not read, and 7 stays.
    t.current_renderer_options.set_color_system({Full_Color});
    set(u"Magic Color", std::int32_t{999});
    EXPECT_EQ(t.establish(), 0);
    EXPECT_EQ(t.magic_color, 7);
    expect_installed(t, Slot97, vt_action(&Draw_DCI_RGB32_To_Next));
    expect_installed(t, Slot101, vt_action(&Draw_DCI_Index8_To_Next));
}

TEST_F(Establish, AnOutOfRangeMagicColourStopsAfterTheTextures) {
    for (std::int32_t rejected : {256, -1}) {
        SCOPED_TRACE(rejected);
        // A first establish with the valid colour 10 gives the renderer a buffer, a window size
        // and a cache holding one mask. The second, rejected one then has something to leave
        // unchanged.
        CTarnwick& t = build(Indexed, Buffer::present);
        set(u"Use Mask", true);
        set(u"Magic Color", std::int32_t{10});
        t.establish();
        ASSERT_TRUE(t.mask_cache);
        ASSERT_TRUE(select(t, square_contours()));
        Mask_Cache_Data* const cache = t.mask_cache.get();
        const Action_Slot before97 = t.actions[Slot97], before101 = t.actions[Slot101];

        // Everything establish would change past the magic colour check.
        VT_Shared_Image other_image(VT_Image::create(16, 8, 8));
        below->publish_color_buffer(other_image.get());
        t.current_renderer_options.set_window_size({3, 3});
        set(u"Use Mask", false);
        set(u"Intercept Textures", true);
        set(u"Magic Color", rejected);
        tarnwick_test::Palette_Colors one_colour{};
        one_colour.fill(VT_RGB32{9, 9, 9, 255});
        tarnwick_test::set_driver_palette(*driver, one_colour);
        // Clears a standard slot, so finding the function there again proves that the stopping
        // establish installed it.
        t.set_action(88, nullptr, 0);

        EXPECT_EQ(t.establish(), 0);

        EXPECT_EQ(t.magic_color, rejected);
        EXPECT_TRUE(t.actions[Slot97] == before97);
        EXPECT_TRUE(t.actions[Slot101] == before101);
        EXPECT_EQ(t.color_buffer.get(), image.get());
        EXPECT_EQ(t.window_width, 16);
        EXPECT_EQ(t.window_height, 8);
        EXPECT_EQ(t.mask_cache.get(), cache);
        // An establish that runs to its end empties the cache it keeps. The mask still being there
        // shows that the stop came before that step.
        EXPECT_EQ(cache->mask_count, 1);
        EXPECT_EQ(option_pointer(t.option_set.mask_cache_option), cache);
        // Done before the check: the palette, the standard functions and the
        // textures.
        for (int i = 0; i < 256; ++i) ASSERT_EQ(t.highlight_palette[i], 0) << "entry " << i;
        for (const auto& [index, function] : standard_image_functions) expect_installed(t, index, function);
        for (const auto& [index, function] : standard_texture_functions) expect_installed(t, index, function);
        // The driver outlives this round. Without the ramp restored, the next round's first
        // establish would already give zeros and the palette check would prove nothing.
        tarnwick_test::set_driver_palette(*driver, tarnwick_test::grey_ramp());
    }
}

// ---- Options as a host sets them -----------------------------------------

// A host sets an option in `options`; it counts only once made current. Each
// option, set in `options` alone, leaves establish and drawing as they are,
// and changes them once update_current_options has run.
TEST_F(Establish, AnOptionSetButNotMadeCurrentHasNoEffect) {
    const VT_Counted_Pointer<Mask_Cache_Data> shared(new Mask_Cache_Data);
    // RGB32 pixels with a transparent one between two drawable ones: two
    // runs, or one call for the whole image with "As Opaque".
    const auto forwarded_calls = [&](CTarnwick& t) {
        // The end point is inclusive: x from 0 to 2 is three pixels, 12 bytes to a row. The middle
        // alpha of 0 splits them into two runs, so the log grows by 2, or by 1 when the image is
        // forwarded as opaque.
        const std::vector<VT_RGB32> image = {{1, 2, 3, 255}, {4, 5, 6, 0}, {7, 8, 9, 255}};
        const VT_DCI_Point start{0, 0}, end{2, 0};
        const VT_Rendition rendition;
        // The log may already hold calls, so only its growth is counted.
        const std::size_t before = below->log.size();
        const Action_Slot& slot = t.actions[Slot97];
        vt_slot_function<Slot97>(slot)(slot.renderer, &rendition, &start, &end, 12, image.data(), 256, nullptr);
        return below->log.size() - before;
    };
    struct Case {
        const char* option;
        std::int32_t kind;
        std::function<void(CTarnwick&)> set_in_options;
        std::function<bool(CTarnwick&)> took_effect;
    };
    const Case cases[] = {
        {"Intercept Textures", Full_Color,
         [](CTarnwick& t) { tarnwick_test::set_option(t.options, u"Intercept Textures", true); },
         [](CTarnwick& t) { return t.actions[30].function == vt_action(&VX_Standard_Draw_2D_Textured_Polytriangle); }},
        {"Use Mask", Full_Color, [](CTarnwick& t) { tarnwick_test::set_option(t.options, u"Use Mask", true); },
         [](CTarnwick& t) { return static_cast<bool>(t.mask_cache); }},
        {"Magic Color", Indexed, [](CTarnwick& t) { tarnwick_test::set_option(t.options, u"Magic Color", 7); },
         [](CTarnwick& t) { return t.magic_color == 7; }},
        {"Magic Color out of range", Indexed,
         [](CTarnwick& t) { tarnwick_test::set_option(t.options, u"Magic Color", 300); },
         [](CTarnwick& t) { return t.magic_color == 300; }},
        {"As Opaque", Full_Color, [](CTarnwick& t) { tarnwick_test::set_option(t.options, u"As Opaque", true); },
         [&](CTarnwick& t) { return forwarded_calls(t) == 1; }},
        // With "Use Mask" current: a cache published in `options` alone is
        // not adopted.
        {"Mask Cache", Full_Color,
         [&](CTarnwick& t) {
             // "Use Mask" goes into both tables, so it is already current and the published cache
             // is the one thing still pending.
             for (VT_Option_Table* table : {&t.options, &t.current_options})
                 tarnwick_test::set_option(*table, u"Use Mask", true);
             t.option_set.mask_cache_option->set(VT_Option_Value(shared.get()));
         },
         [&](CTarnwick& t) { return t.mask_cache.get() == shared.get(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        CTarnwick& t = build(c.kind, Buffer::absent);
        // A known function in slot 30 lets the "Intercept Textures" case see whether the texture
        // functions went in.
        t.set_action(30, &placeholder_action, Placeholder_Extra);
        c.set_in_options(t);
        EXPECT_EQ(t.establish(), 0);
        EXPECT_FALSE(c.took_effect(t)) << "took effect from `options`";
        // Set again: an establish may publish into `options` itself.
        c.set_in_options(t);
        // In the "Mask Cache" case the first establish finds no current cache, makes its own and
        // publishes it over `shared`. Only because `shared` was set again does this update make it
        // current.
        t.update_current_options();
        EXPECT_EQ(t.establish(), 0);
        EXPECT_TRUE(c.took_effect(t)) << "no effect once current";
    }
}

// ---- The colour buffer ---------------------------------------------------

TEST_F(Establish, TakesAReferenceOnTheColourBufferOnlyWhenItInstallsABufferHandler) {
    struct Case {
        std::int32_t kind;
        std::int32_t magic;
        std::int32_t references_taken;
    };
    // Full colour ignores 999 and takes the buffer, indexed 12 is valid and takes it too, and
    // indexed 999 stops before the buffer is reached, so no reference is taken.
    for (const Case& c : {Case{Full_Color, 999, 1}, Case{Indexed, 12, 1}, Case{Indexed, 999, 0}}) {
        SCOPED_TRACE(testing::Message() << system_name(c.kind) << ", \"Magic Color\" " << c.magic);
        CTarnwick& t = build(c.kind, Buffer::present);
        set(u"Magic Color", c.magic);
        // Counted after `build`, so the references of the fixture and of the published option are
        // already in the baseline.
        const std::int32_t published = image->reference_count.load();
        t.establish();
        EXPECT_EQ(image->reference_count.load(), published + c.references_taken);
        // The same image is published again; a second establish must not add a second reference,
        // or the count would not return to the baseline once the renderer is gone.
        t.establish();
        EXPECT_EQ(image->reference_count.load(), published + c.references_taken);
        r.reset();
        EXPECT_EQ(image->reference_count.load(), published);
    }
}

TEST_F(Establish, KeepsTheColourBufferWhenItIsNoLongerPublished) {
    CTarnwick& t = build(Indexed, Buffer::present);
    t.establish();
    const std::int32_t held = image->reference_count.load();
    below->publish_color_buffer(nullptr);  // the option's value lets go of the image
    EXPECT_EQ(t.establish(), 0);
    // The handler follows what is published now, not what the renderer holds: slot 101 goes back
    // to drawing to the next renderer although `color_buffer` still refers to the image.
    expect_installed(t, Slot101, vt_action(&Draw_DCI_Index8_To_Next));
    EXPECT_EQ(t.color_buffer.get(), image.get());
    // The one reference that went is the option's; the renderer keeps its own.
    EXPECT_EQ(image->reference_count.load(), held - 1);
}

// ---- Textures and the highlight palette ----------------------------------

TEST_F(Establish, InterceptTexturesInstallsTheTextureFunctionsWhichThenStay) {
    CTarnwick& t = build(Full_Color, Buffer::absent);
    set(u"Intercept Textures", true);
    t.establish();
    for (const auto& [index, function] : standard_texture_functions) expect_installed(t, index, function);
    set(u"Intercept Textures", false);
    t.establish();
    // Turning the option off only stops further installing. It does not put back what the slots
    // held before.
    for (const auto& [index, function] : standard_texture_functions) expect_installed(t, index, function);
}

TEST_F(Establish, BuildsTheHighlightPaletteEveryTimeTheDriversColorSystemIsZero) {
    tarnwick_test::Palette_Colors one_colour{};
    one_colour.fill(VT_RGB32{9, 9, 9, 255});
    struct Case {
        std::optional<std::int32_t> driver_color_system;
        bool builds;
    };
    // Only a value of 0 builds the palette. 1 and a driver without the value both leave it
    // unbuilt; the trace shows the latter as -1.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{std::nullopt, false}}) {
        SCOPED_TRACE(c.driver_color_system ? *c.driver_color_system : -1);
        driver = tarnwick_test::make_driver(tarnwick_test::grey_ramp(), c.driver_color_system);
        CTarnwick& t = build(Full_Color, Buffer::absent);
        t.establish();
        EXPECT_EQ(t.highlight_palette_ready, c.builds);
        if (!c.builds) continue;
        // On the grey ramp each entry maps to its opposite: 0 to 255, 100 to 155, 255 to 0.
        for (int i = 0; i < 256; ++i) ASSERT_EQ(t.highlight_palette[i], 255 - i) << "entry " << i;
        tarnwick_test::set_driver_palette(*driver, one_colour);
        t.establish();
        // `highlight_palette_ready` was already true here, so the zeros show that the flag does
        // not keep a later establish from building again.
        for (int i = 0; i < 256; ++i) ASSERT_EQ(t.highlight_palette[i], 0) << "entry " << i;
    }
}

// ---- The mask cache ------------------------------------------------------

TEST_F(Establish, MakesPublishesAdoptsAndEmptiesTheMaskCache) {
    CTarnwick& t = build(Full_Color, Buffer::absent);
    set(u"Use Mask", true);
    // Set but not yet current: only update_current_options makes it so.
    tarnwick_test::set_option(t.options, u"As Opaque", true);
    t.establish();
    ASSERT_TRUE(t.mask_cache);
    Mask_Cache_Data* const cache = t.mask_cache.get();
    EXPECT_EQ(option_pointer(t.option_set.mask_cache_option), cache);
    EXPECT_EQ(option_pointer(t.current_option_set.mask_cache_option), cache);
    // The test has not run `update_current_options` since setting this. Publishing a new cache
    // makes the whole of `options` current, so a pending "As Opaque" comes into effect with it.
    EXPECT_TRUE(t.current_option_set.as_opaque_option->value().as_bool());
    const std::int32_t references = cache->reference_count.load();

    ASSERT_TRUE(select(t, square_contours()));
    ASSERT_EQ(cache->mask_count, 1);
    t.establish();
    EXPECT_EQ(t.mask_cache.get(), cache);
    // The second establish finds its own cache through the option and keeps it: same object, same
    // count, but the masks are gone.
    EXPECT_EQ(cache->reference_count.load(), references);
    EXPECT_EQ(cache->mask_count, 0);
    EXPECT_EQ(cache->head, nullptr);
}

TEST_F(Establish, UseMaskFalseDropsTheCacheButLeavesTheOption) {
    const VT_Counted_Pointer<Mask_Cache_Data> cache = build_with_cache(Indexed, Buffer::present);
    ASSERT_TRUE(cache);
    CTarnwick& t = *r;
    const std::int32_t references = cache->reference_count.load();
    set(u"Use Mask", false);
    t.establish();
    EXPECT_FALSE(t.mask_cache);
    // Only the renderer's reference goes. Both option tables still point to the cache, so a later
    // establish with "Use Mask" on can find it there.
    EXPECT_EQ(cache->reference_count.load(), references - 1);
    EXPECT_EQ(option_pointer(t.option_set.mask_cache_option), cache.get());
    EXPECT_EQ(option_pointer(t.current_option_set.mask_cache_option), cache.get());
}

TEST_F(Establish, RenderersBuiltFromOneRenderersDataShareItsCache) {
    const VT_Counted_Pointer<Mask_Cache_Data> cache = build_with_cache(Full_Color, Buffer::absent);
    ASSERT_TRUE(cache);
    CTarnwick& first = *r;
    const std::int32_t references = cache->reference_count.load();

    VT_Renderer_Data* first_data = &first;
    CTarnwick a(&first_data), b(&first_data);
    for (CTarnwick* t : {&a, &b}) {
        tarnwick_test::set_option(t->options, u"Use Mask", true);
        // Besides "Use Mask", the cache pointer that came with the first renderer's data has to be
        // current for establish to adopt it instead of making a new one.
        t->update_current_options();
        t->establish();
        EXPECT_EQ(t->mask_cache.get(), cache.get());
    }
    // One reference for each new renderer's `mask_cache`. Finding the cache through the option
    // adds none.
    EXPECT_EQ(cache->reference_count.load(), references + 2);

    // A mask one of them builds serves the other.
    const VT_Contour_Set contours = square_contours();
    ASSERT_TRUE(select(a, contours));
    // Read after `a` has built the mask, so any growth would mean that `b` rasterized the same
    // contours again. Both renderers were established before this, since a repeated establish
    // empties the cache.
    const std::int64_t rasterized = Frame_Buffer_Mask::rasterization_count();
    ASSERT_TRUE(select(b, contours));
    EXPECT_EQ(Frame_Buffer_Mask::rasterization_count(), rasterized);
    EXPECT_EQ(cache->mask_count, 1);
}

TEST_F(Establish, WithoutStorageForANewCacheNoneIsUsedAndNullIsPublished) {
    const VT_Counted_Pointer<Mask_Cache_Data> old_cache = build_with_cache(Full_Color, Buffer::absent);
    ASSERT_TRUE(old_cache);
    CTarnwick& t = *r;
    const std::int32_t references = old_cache->reference_count.load();
    // Nothing published: the next establish makes a cache of its own.
    t.option_set.publish_mask_cache(nullptr);
    // Makes the null current; otherwise establish would find the old cache and have nothing to
    // allocate.
    t.update_current_options();
    tarnwick_test::set_option(t.options, u"As Opaque", true);

    const std::int64_t failures = VX_Allocation_Statistics().failures;
    VX_Fail_Allocations(0, 1);
    // The result is kept and checked later, so that failing allocations are switched off again
    // directly after the one call they are meant for.
    const int result = t.establish();
    VX_Fail_Allocations(0, 0);

    EXPECT_EQ(result, 0);
    // Exactly one more failure shows that the missing cache comes from the refused allocation and
    // not from an establish that never tried.
    EXPECT_EQ(VX_Allocation_Statistics().failures, failures + 1);
    EXPECT_FALSE(t.mask_cache);
    EXPECT_EQ(old_cache->reference_count.load(), references - 2);  // the renderer and the option let go
    // The option keeps its pointer kind and holds null, so it can still be read with `as_pointer`.
    EXPECT_EQ(t.option_set.mask_cache_option->value().kind(), VT_Option_Kind::Pointer);
    EXPECT_EQ(option_pointer(t.option_set.mask_cache_option), nullptr);
    EXPECT_EQ(option_pointer(t.current_option_set.mask_cache_option), nullptr);
    // Publishing null makes `options` current just as publishing a cache does, so the pending "As
    // Opaque" took effect here too.
    EXPECT_TRUE(t.current_option_set.as_opaque_option->value().as_bool());
    // "Use Mask" asked for a cache that could not be made: an image with clip
    // contours is not drawn rather than drawn unclipped; one without is.
    EXPECT_TRUE(t.mask_cache_missing);
    const VT_Shared_Image buffer(VT_Image::create(4, 2, 32));
    // This renderer was built without a "Color Buffer", so the test hands it one directly for
    // `write_image` to draw into.
    t.color_buffer = buffer;
    const VT_RGB32 pixel{1, 2, 3, 255};
    const tarnwick::Host_Image<VT_RGB32> image{{1, 1}, {1, 1}, 4, &pixel};
    VT_Rendition clipped;
    clipped.clip_contours = square_contours();
    t.write_image(clipped, image, false);
    // The image is the single pixel (1, 1). In a 32-bit row it starts at byte 1 * 4 = 4, and its
    // first component is 1, so 0 means that nothing was drawn.
    EXPECT_EQ(buffer->rows[1][4], 0) << "drawn without its clip";
    t.write_image(VT_Rendition(), image, false);
    EXPECT_EQ(buffer->rows[1][4], 1);
}

}  // namespace
