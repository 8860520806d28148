// Which instruction-set levels the module offers, checked against what the
// operating system reports for this CPU rather than against the module's own
// CPUID query, and that each level runs loops of its own.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "raster/instruction_sets.h"
#include "white_box/level_printing.h"
#include "white_box/reported_levels.h"

namespace tarnwick_test {
namespace {

using tarnwick::Instruction_Set;

TEST(InstructionSetOffers, EveryLevelTheSystemReportsIsOfferedAndNoOther) {
    for (const Instruction_Set level : tarnwick::all_instruction_sets()) {
        const std::optional<bool> reported = system_reports(level);
        ASSERT_TRUE(reported.has_value()) << missing_level_fault(level);
        EXPECT_EQ(tarnwick::pixel_loops_for(level) != nullptr, *reported)
            << tarnwick::instruction_set_name(level)
            << (*reported ? " is reported but not offered" : " is offered but not reported");
    }
}

// A table as its entries, each a function pointer, in declaration order.
template <class Table> std::vector<std::uintptr_t> entries_of(const Table& table) {
    static_assert(sizeof(Table) % sizeof(std::uintptr_t) == 0);
    static_assert(std::is_trivially_copyable_v<Table>);
    std::vector<std::uintptr_t> entries(sizeof(Table) / sizeof(std::uintptr_t));
    std::memcpy(entries.data(), &table, sizeof table);
    return entries;
}

// The loops of a level, both tables' entries.
std::vector<std::uintptr_t> loops_of(Instruction_Set level) {
    std::vector<std::uintptr_t> entries = entries_of(*tarnwick::pixel_loops_for(level));
    const std::vector<std::uintptr_t> rows = entries_of(*tarnwick::row_loops_for(level));
    entries.insert(entries.end(), rows.begin(), rows.end());
    return entries;
}

// Each level's loops are its own: a level that ran the table, or any loop,
// of the level below it would pass every comparison with the scalar loops.
TEST(InstructionSetOffers, EachOfferedLevelHasATableOfItsOwn) {
    const std::vector<Instruction_Set> offered = tarnwick::offered_instruction_sets();
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), tarnwick::scalar_instruction_set);
    for (std::size_t n = 1; n < offered.size(); ++n) {
        SCOPED_TRACE(tarnwick::instruction_set_name(offered[n]));
        ASSERT_NE(tarnwick::pixel_loops_for(offered[n]), nullptr);
        ASSERT_NE(tarnwick::row_loops_for(offered[n]), nullptr);
        for (std::size_t m = 0; m < n; ++m) {
            EXPECT_NE(tarnwick::pixel_loops_for(offered[n]), tarnwick::pixel_loops_for(offered[m]))
                << "the table of " << tarnwick::instruction_set_name(offered[m]);
            EXPECT_NE(tarnwick::row_loops_for(offered[n]), tarnwick::row_loops_for(offered[m]))
                << "the row loops of " << tarnwick::instruction_set_name(offered[m]);
        }
        const std::vector<std::uintptr_t> entries = loops_of(offered[n]);
        const std::vector<std::uintptr_t> entries_below = loops_of(offered[n - 1]);
        for (std::size_t e = 0; e < entries.size(); ++e) {
            EXPECT_NE(entries[e], 0u) << "entry " << e << " is empty";
            EXPECT_NE(entries[e], entries_below[e])
                << "entry " << e << " is that of " << tarnwick::instruction_set_name(offered[n - 1]);
        }
    }
}

}  // namespace
}  // namespace tarnwick_test
