// The renderer object: its construction, its five options, its virtual
// operations and the references it holds.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "mask/select_mask.h"
#include "module/renderer.h"
#include "support/recording_renderer.h"

using tarnwick::CTarnwick;
using tarnwick::Mask_Cache_Data;
using tarnwick::Option_Set;

namespace {

using tarnwick_test::Recording_Renderer;

// A renderer on top of a recording renderer that stands for the rest of the
// chain.
struct Chain {
    Chain() {
        // Renderer options the new renderer must override in its own copy.
        bottom.current_renderer_options.set_alpha_blending(false);
        // FreshRendererHasItsDefaultsAndSitsOnTheGivenRenderer expects alpha blending on and a
        // depth of 0 in the new renderer's own options. Both values here differ from those, so a
        // constructor that just copied the options below it would fail there.
        bottom.current_renderer_options.set_buffer_depth(32);
    }
    // The constructor gets the address of a pointer to the next renderer. That pointer is a local
    // here and is gone on return, so it has to be read during the call. The result keeps pointing
    // at `bottom`, so the chain must outlive it.
    std::unique_ptr<CTarnwick> make_renderer() {
        VT_Renderer_Data* from = &bottom;
        return std::unique_ptr<CTarnwick>(new CTarnwick(&from));
    }

    // Declared before `bottom` because members are initialised in declaration order and `bottom`
    // takes this pointer in its initialiser.
    VT_Counted_Pointer<VT_Driver_Data> driver{new VT_Driver_Data};
    Recording_Renderer bottom{driver.get(), VT_Int_XY{16, 8}, VT_Color_System{1}};
};

std::string name_of(const VT_Option& option) { return VT_String(option.name()).to_utf8(); }

int count_named(const VT_Option_Table& table, std::u16string_view name) {
    int count = 0;
    for (const VT_Option& option : table) count += option.name().text() == name;
    return count;
}

// The renderer's two option tables, each with the record that points into it.
std::array<std::tuple<const char*, VT_Option_Table*, Option_Set*>, 2> tables_of(CTarnwick& renderer) {
    // The entries are pointers into the renderer passed in, so the array is usable only while that
    // renderer lives. Pairing each table with its own record lets one loop catch a record that
    // points into the other table.
    return {{{"options", &renderer.options, &renderer.option_set},
             {"current_options", &renderer.current_options, &renderer.current_option_set}}};
}

struct Expected_Option {
    const char16_t* name;
    // A pointer to member, so the same row serves `option_set`, `current_option_set` and a
    // free-standing Option_Set: `set->*field` picks the option in whichever record is at hand.
    VT_Option* Option_Set::*field;
    VT_Option_Kind kind;
    VT_Option_Enum::Scope scope;
    std::int32_t int_value;  // read with as_int; 0 for false and null
};

// Registration order within one table, with the definitions and defaults.
const Expected_Option registered_options[] = {
    {u"Magic Color", &Option_Set::magic_color_option, VT_Option_Kind::Int, VT_Option_Enum::Renderer, 245},
    {u"Use Mask", &Option_Set::use_mask_option, VT_Option_Kind::Bool, VT_Option_Enum::Renderer, 0},
    {u"Intercept Textures", &Option_Set::intercept_textures_option, VT_Option_Kind::Bool, VT_Option_Enum::Renderer, 0},
    {u"As Opaque", &Option_Set::as_opaque_option, VT_Option_Kind::Bool, VT_Option_Enum::Renderer, 0},
    {u"Mask Cache", &Option_Set::mask_cache_option, VT_Option_Kind::Pointer, VT_Option_Enum::Chain, 0},
};

TEST(Renderer, FreshRendererHasItsDefaultsAndSitsOnTheGivenRenderer) {
    Chain chain;
    const auto renderer = chain.make_renderer();
    EXPECT_EQ(renderer->magic_color, 245);
    EXPECT_FALSE(renderer->highlight_palette_ready);
    EXPECT_FALSE(renderer->mask_cache);
    EXPECT_FALSE(renderer->color_buffer);
    EXPECT_EQ(renderer->window_width, 0);
    EXPECT_EQ(renderer->window_height, 0);
    EXPECT_EQ(renderer->next_renderer, &chain.bottom);
    EXPECT_EQ(renderer->driver_data, chain.driver.get());
    EXPECT_TRUE(renderer->renderer_options.alpha_blending());
    EXPECT_EQ(renderer->renderer_options.buffer_depth(), 0);
    EXPECT_EQ(renderer->reference_count.load(), 0);
}

TEST(Renderer, BothTablesHoldTheFiveOptionsInRegistrationOrder) {
    Chain chain;
    const auto renderer = chain.make_renderer();
    for (const auto& [label, table, set] : tables_of(*renderer)) {
        SCOPED_TRACE(label);
        ASSERT_EQ(table->size(), std::size(registered_options));
        for (std::size_t i = 0; i < std::size(registered_options); ++i) {
            const Expected_Option& expected = registered_options[i];
            const VT_Option& option = (*table)[i];
            SCOPED_TRACE(VT_String(expected.name).to_utf8());
            EXPECT_EQ(name_of(option), VT_String(expected.name).to_utf8());
            EXPECT_EQ(option.kind(), expected.kind);
            EXPECT_EQ(option.scope(), expected.scope);
            EXPECT_EQ(option.value().kind(), expected.kind);
            EXPECT_EQ(option.value().as_int(), expected.int_value);
            EXPECT_EQ(set->*expected.field, &option) << "the record points at the table's own option";
        }
        EXPECT_EQ(set->mask_cache_option->value().as_pointer(), nullptr);
    }
}

TEST(Renderer, RegisteringKeepsAMaskCacheTheTableAlreadyHolds) {
    // A "Mask Cache" of another definition (an int of scope 1) shows that the
    // option is kept as it was, not redefined.
    VT_Option_Table table;
    // `existing` is compared again after four more options have been added, so the test also
    // requires that growing the table leaves the address of an option already in it unchanged.
    VT_Option* existing = table.add(VT_Option(u"Mask Cache", VT_Option_Enum::Chain, std::int32_t{7}));
    Option_Set set;
    set.register_options(table);

    EXPECT_EQ(set.mask_cache_option, existing);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(&table[0], existing);
    EXPECT_EQ(count_named(table, u"Mask Cache"), 1);
    EXPECT_EQ(existing->kind(), VT_Option_Kind::Int);
    EXPECT_EQ(existing->scope(), VT_Option_Enum::Chain);
    EXPECT_EQ(existing->value().as_int(), 7);
    // The four other options follow in their order.
    for (std::size_t i = 0; i < 4; ++i) {
        // Expected rows 0 to 3 are the options other than the mask cache, which is row 4. The kept
        // option takes position 0, so row i is found at i + 1: Magic Color, row 0, is at 1.
        EXPECT_EQ(name_of(table[i + 1]), VT_String(registered_options[i].name).to_utf8());
        EXPECT_EQ(set.*registered_options[i].field, &table[i + 1]);
    }
}

TEST(Renderer, RendererBuiltOnARendererSharesItsPublishedMaskCache) {
    Chain chain;
    const auto lower = chain.make_renderer();
    VT_Counted_Pointer<Mask_Cache_Data> cache(new Mask_Cache_Data);
    lower->option_set.publish_mask_cache(cache.get());
    // Publishing writes the table `options` alone, so the current table is brought up to date as
    // well before a renderer is built on this one.
    lower->update_current_options();

    VT_Renderer_Data* from = lower.get();
    const auto upper = std::make_unique<CTarnwick>(&from);
    for (const auto& [label, table, set] : tables_of(*upper)) {
        SCOPED_TRACE(label);
        EXPECT_EQ(count_named(*table, u"Mask Cache"), 1);
        // In a freshly registered table the mask cache comes last, at index 4. Here it is expected
        // at index 0 of five: the lower renderer's option of scope Chain was carried over, its
        // four of scope Renderer were not, and the upper renderer registered its own four
        // afterwards.
        ASSERT_EQ(table->size(), 5u);
        // The copied option came with the base, ahead of the four added ones.
        EXPECT_EQ(set->mask_cache_option, &(*table)[0]);
        EXPECT_EQ(set->mask_cache_option->scope(), VT_Option_Enum::Chain);
        EXPECT_EQ(set->mask_cache_option->value().as_pointer(), cache.get());
    }
    EXPECT_FALSE(upper->mask_cache) << "construction adopts no cache";
    EXPECT_EQ(lower->option_set.mask_cache_option->value().as_pointer(), cache.get());
}

TEST(Renderer, PublishMaskCacheSetsTheCacheThenNull) {
    Chain chain;
    const auto renderer = chain.make_renderer();
    VT_Counted_Pointer<Mask_Cache_Data> cache(new Mask_Cache_Data);
    VT_Option* const option = renderer->option_set.mask_cache_option;

    renderer->option_set.publish_mask_cache(cache.get());
    EXPECT_EQ(option->value().kind(), VT_Option_Kind::Pointer);
    EXPECT_EQ(option->value().as_pointer(), cache.get());
    // The value object has a reference count of its own, apart from the cache's; 1 means that the
    // option is its single holder.
    EXPECT_EQ(option->value().data()->reference_count.load(), 1) << "the temporary value handle is released";
    EXPECT_EQ(cache->reference_count.load(), 2) << "ours and the value's";
    EXPECT_FALSE(renderer->mask_cache) << "the renderer's own reference is not touched";
    EXPECT_EQ(renderer->current_option_set.mask_cache_option->value().as_pointer(), nullptr)
        << "only the table `options` is written";

    // Publishing null must also let go of the old value, which held a reference to the cache, so
    // the cache's count falls from 2 to 1. The option keeps its Pointer kind.
    renderer->option_set.publish_mask_cache(nullptr);
    EXPECT_EQ(option->value().kind(), VT_Option_Kind::Pointer);
    EXPECT_EQ(option->value().as_pointer(), nullptr);
    EXPECT_EQ(cache->reference_count.load(), 1);
}

TEST(Renderer, CloneIsNull) {
    Chain chain;
    const auto renderer = chain.make_renderer();
    // A null result alone would not show whether a copy was built and thrown away, so the
    // allocation counter is compared too.
    const VT_Allocation_Statistics before = VX_Allocation_Statistics();
    EXPECT_EQ(renderer->clone(), nullptr);
    EXPECT_EQ(VX_Allocation_Statistics().allocations, before.allocations);
}

// Everything of a renderer base that an operation could change.
struct Base_State {
    using Option_Entry = std::tuple<std::string, int, int, int, const void*, std::int32_t, void*>;
    using Slot_Entry = std::tuple<const void*, VT_Action_Function, std::int32_t, std::int32_t>;
    using Options_Entry = std::tuple<int, int, int, bool, int>;

    // Copies the values out instead of keeping references to the renderer, so a snapshot taken
    // before an operation still holds the earlier state afterwards. Pointers are stored for their
    // address and are not followed when two snapshots are compared.
    explicit Base_State(const VT_Renderer_Data& r) : next(r.next_renderer), driver(r.driver_data) {
        for (const VT_Option_Table* table : {&r.options, &r.current_options}) {
            auto& entries = options.emplace_back();
            // Besides the kind and the int and pointer readings, the address of the value's data
            // is recorded, so a value replaced by an equal one counts as a change.
            for (const VT_Option& o : *table)
                entries.emplace_back(name_of(o), o.scope(), static_cast<int>(o.kind()),
                                     static_cast<int>(o.value().kind()), o.value().data(), o.value().as_int(),
                                     o.value().as_pointer());
        }
        for (const Action_Slot& slot : r.actions)
            slots.emplace_back(slot.renderer, slot.function, slot.extra, slot.enabled);
        for (const VT_Renderer_Options* o : {&r.renderer_options, &r.current_renderer_options})
            renderer_options.emplace_back(o->window_size().x, o->window_size().y, o->color_system().kind,
                                          o->alpha_blending(), o->buffer_depth());
    }
    bool operator==(const Base_State&) const = default;

    const void* next;
    const void* driver;
    std::vector<std::vector<Option_Entry>> options;
    std::vector<Slot_Entry> slots;
    std::vector<Options_Entry> renderer_options;
};

// The same, with the renderer's own members.
struct Renderer_State {
    explicit Renderer_State(const CTarnwick& r)
        : base(r),
          magic_color(r.magic_color),
          palette_ready(r.highlight_palette_ready),
          color_buffer(r.color_buffer.get()),
          mask_cache(r.mask_cache.get()),
          window(r.window_width, r.window_height) {
        std::memcpy(palette, r.highlight_palette, sizeof palette);
        // Without a cache the tuple keeps its null and zero start values, so that part of two such
        // snapshots is equal. With a cache, the ends of its list and its counts are recorded, not
        // the masks in between.
        if (r.mask_cache)
            cache_list = {r.mask_cache->head, r.mask_cache->tail, r.mask_cache->mask_count, r.mask_cache->capacity};
    }
    bool operator==(const Renderer_State&) const = default;

    Base_State base;
    std::int32_t magic_color;
    bool palette_ready;
    std::uint8_t palette[256];
    const void* color_buffer;
    const void* mask_cache;
    std::tuple<const void*, const void*, std::int32_t, std::int32_t> cache_list{};
    std::pair<std::int32_t, std::int32_t> window;
};

void draw_nothing(const VT_Renderer_Data*, const VT_Rendition*) {}

TEST(Renderer, PictureAndUpdateOperationsChangeNothing) {
    Chain chain;
    const auto renderer = chain.make_renderer();
    // A renderer in some state other than the fresh one.
    renderer->magic_color = 9;
    for (int i = 0; i < 256; ++i) renderer->highlight_palette[i] = static_cast<std::uint8_t>(255 - i);
    renderer->highlight_palette_ready = true;
    VT_Shared_Image buffer(VT_Image::create(16, 8, 32));
    renderer->color_buffer = buffer;
    renderer->mask_cache.assign(new Mask_Cache_Data);
    VT_Contour_Set contours(new VT_Contour_Data);
    renderer->window_width = 16;
    renderer->window_height = 8;
    ASSERT_NE(tarnwick::select_mask(*renderer->mask_cache, contours, 16, 8), nullptr);
    renderer->set_action(VT_Action::Draw_DCI_Index8_Image, vt_action(&draw_nothing), 0);

    const Renderer_State before(*renderer);
    const Base_State bottom_before(chain.bottom);
    // The counters are read after the setup, which allocates an image and a cache and selects a
    // mask, so its own share is left out of the comparison.
    const VT_Allocation_Statistics allocations = VX_Allocation_Statistics();
    const std::int64_t configurations = Frame_Buffer_Mask::configuration_count();

    VT_Document_Info info{3};
    renderer->begin_picture(nullptr);
    renderer->begin_picture(&info);
    renderer->end_picture();
    // The first rectangle covers the 16 by 8 window with inclusive ends, 0 to 15 and 0 to 7. The
    // second lies outside it and has its ends reversed, -9 after -5 and -100 after 100. Neither
    // may have an effect.
    for (const VT_Int_Rectangle area : {VT_Int_Rectangle{0, 0, 15, 7}, VT_Int_Rectangle{-5, 100, -9, -100}})
        renderer->update(area);

    EXPECT_TRUE(Renderer_State(*renderer) == before);
    EXPECT_TRUE(Base_State(chain.bottom) == bottom_before) << "nothing reached the renderer below";
    EXPECT_EQ(info.page, 3);
    EXPECT_EQ(VX_Allocation_Statistics().allocations, allocations.allocations);
    EXPECT_EQ(Frame_Buffer_Mask::configuration_count(), configurations);
    EXPECT_TRUE(chain.bottom.log.empty());
}

TEST(Renderer, AccessorsAnswerForTheNextRenderer) {
    Chain chain;
    const auto renderer = chain.make_renderer();
    // Both renderer option accessors are expected to give the next renderer's
    // `current_renderer_options`, although the first has no "current" in its name. Comparing
    // addresses rules out a copy.
    EXPECT_EQ(renderer->output_renderer_options(), &chain.bottom.current_renderer_options);
    EXPECT_EQ(renderer->output_current_renderer_options(), &chain.bottom.current_renderer_options);
    EXPECT_EQ(renderer->output_current_options(), &chain.bottom.current_options);

    // The constructor still gets a valid address, but the pointer found there is null: a renderer
    // with nothing below it. Each accessor must then answer null instead of reading through
    // `next_renderer`.
    VT_Renderer_Data* none = nullptr;
    CTarnwick alone(&none);
    EXPECT_EQ(alone.next_renderer, nullptr);
    EXPECT_EQ(alone.output_renderer_options(), nullptr);
    EXPECT_EQ(alone.output_current_renderer_options(), nullptr);
    EXPECT_EQ(alone.output_current_options(), nullptr);
}

TEST(Renderer, DestructorReleasesTheColourBufferAndTheCache) {
    Chain chain;
    VT_Shared_Image buffer(VT_Image::create(4, 4, 8));
    VT_Counted_Pointer<Mask_Cache_Data> cache(new Mask_Cache_Data);
    auto renderer = chain.make_renderer();
    renderer->color_buffer = buffer;
    renderer->mask_cache = cache;
    renderer->option_set.publish_mask_cache(cache.get());
    EXPECT_EQ(buffer->reference_count.load(), 2);
    // Three holders: the local handle, the renderer's `mask_cache` and the value of the published
    // option. Destroying the renderer must drop the last two for the count to come back to 1.
    EXPECT_EQ(cache->reference_count.load(), 3);

    renderer.reset();
    EXPECT_EQ(buffer->reference_count.load(), 1);
    EXPECT_EQ(cache->reference_count.load(), 1);
}

TEST(Renderer, DestroyingTheLastHolderDeletesTheCacheAndItsMasks) {
    Chain chain;
    VT_Contour_Set contours(new VT_Contour_Data);
    auto renderer = chain.make_renderer();
    // No local handle is kept and the cache is not published, so the renderer's member is its sole
    // holder and destroying the renderer has to delete it.
    renderer->mask_cache.assign(new Mask_Cache_Data);
    renderer->window_width = 8;
    renderer->window_height = 8;
    ASSERT_NE(tarnwick::select_mask(*renderer->mask_cache, contours, 8, 8), nullptr);
    // The mask holds the contour data it was rasterised from.
    EXPECT_EQ(contours.data()->reference_count.load(), 2);

    const std::int64_t frees = VX_Allocation_Statistics().frees;
    renderer.reset();
    EXPECT_EQ(contours.data()->reference_count.load(), 1) << "the mask was deleted";
    // The renderer, the cache and the mask, at least (the host may free more
    // objects of its own with the mask).
    EXPECT_GE(VX_Allocation_Statistics().frees - frees, 3);
}

TEST(Renderer, DestroyingANeverEstablishedRendererFreesWhatItMade) {
    Chain chain;
    // Read after the chain exists, so the driver and the recording renderer do not enter the
    // balance.
    const VT_Allocation_Statistics before = VX_Allocation_Statistics();
    chain.make_renderer().reset();
    const VT_Allocation_Statistics after = VX_Allocation_Statistics();
    // Guards the next check: if the counters saw nothing, 0 allocations would equal 0 frees and
    // prove nothing.
    EXPECT_GE(after.allocations - before.allocations, 1);
    EXPECT_EQ(after.allocations - before.allocations, after.frees - before.frees);
}

}  // namespace
