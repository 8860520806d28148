/*
 * Checks option values, single options and the table that stores them. A value pairs a kind with
 * reference-counted stored data that its copies share; an option adds a name and a scope; a table
 * hands out pointers to the options it keeps. Some tests read the allocation counters or make an
 * allocation fail. Those arm the refusal directly before the construction they target and disarm
 * it directly after, so nothing else is hit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "vexa/color.h"
#include "vexa/option.h"

namespace {

TEST(OptionValue, ReadsAsTheKindItWasMadeFrom) {
    const VT_Option_Value empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.kind(), VT_Option_Kind::Empty);
    // Reads on an empty value answer zero, false and null instead of failing, so a caller that
    // must tell a stored 0 from nothing has to ask kind() or empty().
    EXPECT_EQ(empty.as_int(), 0);
    EXPECT_FALSE(empty.as_bool());
    EXPECT_EQ(empty.as_pointer(), nullptr);

    const VT_Option_Value number(std::int32_t{-245});
    EXPECT_EQ(number.kind(), VT_Option_Kind::Int);
    EXPECT_EQ(number.as_int(), -245);

    const VT_Option_Value yes(true);
    const VT_Option_Value no(false);
    EXPECT_EQ(yes.kind(), VT_Option_Kind::Bool);
    EXPECT_TRUE(yes.as_bool());
    EXPECT_FALSE(no.as_bool());
    // A stored false is still a value; only the kind tells it from an empty one.
    EXPECT_FALSE(no.empty());

    int target = 0;
    const VT_Option_Value pointer(static_cast<void*>(&target));
    EXPECT_EQ(pointer.kind(), VT_Option_Kind::Pointer);
    EXPECT_EQ(pointer.as_pointer(), &target);
    // A plain void* is stored without any reference, so whoever made the value must keep the
    // target alive.
    EXPECT_FALSE(pointer.data()->held);
}

TEST(OptionValue, CopiesShareOneStoredValue) {
    const VT_Option_Value a(std::int32_t{7});
    const VT_Option_Value b = a;
    EXPECT_EQ(a.data(), b.data());
    // One reference for `a` and one for `b`; the copy makes no second stored value.
    EXPECT_EQ(a.data()->reference_count.load(), 2);
}

TEST(OptionValue, PointerToACountedObjectHoldsAReference) {
    // The counters are running totals, so the test compares differences from this snapshot.
    const auto before = VX_Allocation_Statistics();
    {
        auto* palette = new VT_Palette_Data;
        VT_Palette hold(palette);
        const VT_Option_Value value(palette);
        EXPECT_EQ(value.as_pointer(), palette);
        // One reference belongs to `hold`, the other to `value`.
        EXPECT_EQ(palette->reference_count.load(), 2);
        hold.reset();  // the value alone keeps the palette alive
        EXPECT_EQ(palette->reference_count.load(), 1);
        EXPECT_EQ(value.data()->held.get(), palette);
        EXPECT_EQ(VX_Allocation_Statistics().frees, before.frees);
    }
    // The palette went away with the value's stored data.
    const auto after = VX_Allocation_Statistics();
    // The two are the palette itself and the value's stored data.
    EXPECT_EQ(after.allocations - before.allocations, 2);
    EXPECT_EQ(after.frees - before.frees, 2);
}

// A value made while storage is refused is a refused value, whatever it was
// made from: it reads as nothing, its copies are refused too, and an option
// given it refuses it and keeps what it held.
TEST(OptionValue, AValueWithoutStorageIsRefusedAndNoOptionTakesIt) {
    VT_Palette palette(new VT_Palette_Data);
    int target = 0;
    const struct {
        const char* made_from;
        // A factory instead of a ready value, because the construction has to run while the
        // refusal is armed.
        std::function<VT_Option_Value()> make;
    } cases[] = {
        {"an integer", [] { return VT_Option_Value(std::int32_t{3}); }},
        {"a boolean", [] { return VT_Option_Value(true); }},
        {"a pointer", [&] { return VT_Option_Value(static_cast<void*>(&target)); }},
        {"a counted object", [&] { return VT_Option_Value(palette.get()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made_from);
        // Lets 0 allocations through and then refuses 1, which is the one that would store the
        // value.
        VX_Fail_Allocations(0, 1);
        const VT_Option_Value value = c.make();
        VX_Fail_Allocations(0, 0);
        // Storage is available again here, so the copy is refused because its source is, not for
        // want of memory.
        const VT_Option_Value copy = value;
        for (const VT_Option_Value* v : {&value, &copy}) {
            EXPECT_TRUE(v->refused());
            EXPECT_TRUE(v->empty());
            EXPECT_EQ(v->kind(), VT_Option_Kind::Empty);
            EXPECT_EQ(v->data(), nullptr);
            EXPECT_EQ(v->as_int(), 0);
            EXPECT_FALSE(v->as_bool());
            EXPECT_EQ(v->as_pointer(), nullptr);
            EXPECT_EQ(v->as_counted<VT_Palette_Data>(), nullptr);
        }
        // The 1 is the test's own `palette`; even the counted-object case must not have kept a
        // reference.
        EXPECT_EQ(palette->reference_count.load(), 1) << "a refused value holds nothing";

        VT_Option option(u"Magic Color", VT_Option_Enum::Renderer, std::int32_t{245});
        EXPECT_FALSE(option.set(value));
        EXPECT_EQ(option.value().as_int(), 245);
        // An earlier refusal does not lock the option: 245 survived it, and a good value now
        // replaces it with 7.
        EXPECT_TRUE(option.set(VT_Option_Value(std::int32_t{7})));
        EXPECT_EQ(option.value().as_int(), 7);
    }
    // An empty value is no refused one: setting it empties the option.
    VT_Option option(u"Use Mask", VT_Option_Enum::Renderer, true);
    EXPECT_FALSE(VT_Option_Value().refused());
    EXPECT_TRUE(option.set(VT_Option_Value()));
    EXPECT_TRUE(option.value().empty());
}

TEST(Option, ADefaultWithoutStorageIsRefusedAndSaysSoInTheTable) {
    VX_Fail_Allocations(0, 1);
    const VT_Option option(u"Magic Color", VT_Option_Enum::Renderer, std::int32_t{245});
    VX_Fail_Allocations(0, 0);
    EXPECT_TRUE(option.value().refused());
    VT_Option_Table table;
    const VT_Option* added = table.add(option);
    // The table takes the option all the same, and its value then reads as 0, so only refused()
    // tells this from a real default of 0.
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->value().refused());
    EXPECT_EQ(added->value().as_int(), 0);
}

TEST(Option, HoldsNameScopeKindAndDefault) {
    const VT_Option number(u"Magic Color", VT_Option_Enum::Chain, std::int32_t{245});
    EXPECT_EQ(number.name(), VT_String(u"Magic Color"));
    EXPECT_EQ(number.scope(), VT_Option_Enum::Chain);
    EXPECT_EQ(number.kind(), VT_Option_Kind::Int);
    EXPECT_EQ(number.value().as_int(), 245);

    VT_Option flag(u"Use Mask", VT_Option_Enum::Renderer, false);
    EXPECT_EQ(flag.kind(), VT_Option_Kind::Bool);
    flag.set(VT_Option_Value(true));
    EXPECT_TRUE(flag.value().as_bool());

    // A null pointer is a value of kind Pointer, not an empty one; the cast selects that kind.
    const VT_Option pointer(u"Mask Cache", VT_Option_Enum::Chain, static_cast<void*>(nullptr));
    EXPECT_EQ(pointer.kind(), VT_Option_Kind::Pointer);
    EXPECT_EQ(pointer.value().as_pointer(), nullptr);
}

TEST(OptionTable, AddReturnsAPointerThatStaysValid) {
    VT_Option_Table table;
    // Taken before the 1000 adds below, so a table that moved its options while growing would
    // leave this pointer dangling.
    VT_Option* first = table.add(VT_Option(u"First", VT_Option_Enum::Renderer, std::int32_t{1}));
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 1000; ++i)
        table.add(VT_Option(VT_String::from_utf8("Option " + std::to_string(i)), VT_Option_Enum::Renderer, i));
    EXPECT_EQ(table.find(u"First"), first);
    EXPECT_EQ(first->value().as_int(), 1);
    EXPECT_EQ(table.size(), 1001u);
    EXPECT_EQ(table[0].name(), VT_String(u"First"));
    // Options keep the order they were added in: First is at 0, so "Option i" is at i + 1.
    EXPECT_EQ(table[1000].name(), VT_String(u"Option 999"));
}

TEST(OptionTable, DuplicateNameKeepsTheExistingOptionAndItsValue) {
    VT_Option_Table table;
    VT_Option* existing = table.add(VT_Option(u"Mask Cache", VT_Option_Enum::Chain, static_cast<void*>(nullptr)));
    int cache = 0;
    existing->set(VT_Option_Value(static_cast<void*>(&cache)));
    // This one differs in scope, kind and default, and all three are dropped: the caller gets the
    // first option back, still Chain and still holding &cache.
    VT_Option* again = table.add(VT_Option(u"Mask Cache", VT_Option_Enum::Renderer, std::int32_t{5}));
    EXPECT_EQ(again, existing);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(again->value().as_pointer(), &cache);
    EXPECT_EQ(again->scope(), VT_Option_Enum::Chain);
}

TEST(OptionTable, FindAnswersNullForAMissingName) {
    VT_Option_Table table;
    EXPECT_EQ(table.find(u"Palette"), nullptr);
    table.add(VT_Option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr)));
    EXPECT_NE(table.find(u"Palette"), nullptr);
    // Names match exactly; a change of case or a trailing space makes a different name.
    EXPECT_EQ(table.find(u"palette"), nullptr);
    EXPECT_EQ(table.find(u"Palette "), nullptr);
}

}  // namespace
