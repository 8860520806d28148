// Which instruction-set levels the module offers, checked against what the
// operating system reports for this CPU rather than against the module's own
// CPUID query, and that each level runs loops of its own.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "raster/pixel_loops.h"
#include "white_box/level_printing.h"
#include "white_box/reported_levels.h"

namespace tarnwick_test {
namespace {

using tarnwick::Instruction_Set;

TEST(InstructionSetOffers, EveryLevelTheSystemReportsIsOfferedAndNoOther) {
    for (const Instruction_Set level : tarnwick::all_instruction_sets) {
        const std::optional<bool> reported = system_reports(level);
        ASSERT_TRUE(reported.has_value()) << "the CPU flags in /proc/cpuinfo cannot be read";
        EXPECT_EQ(tarnwick::pixel_loops_for(level) != nullptr, *reported)
            << tarnwick::instruction_set_name(level)
            << (*reported ? " is reported but not offered" : " is offered but not reported");
    }
}

// A table as its entries, each a function pointer, in declaration order.
using Table_Entries = std::array<std::uintptr_t, sizeof(tarnwick::Pixel_Loops) / sizeof(std::uintptr_t)>;
static_assert(sizeof(tarnwick::Pixel_Loops) % sizeof(std::uintptr_t) == 0);
static_assert(std::is_trivially_copyable_v<tarnwick::Pixel_Loops>);

Table_Entries entries_of(const tarnwick::Pixel_Loops& table) {
    Table_Entries entries;
    std::memcpy(entries.data(), &table, sizeof table);
    return entries;
}

// Each level's loops are its own: a level that ran the table, or any loop,
// of the level below it would pass every comparison with the scalar loops.
TEST(InstructionSetOffers, EachOfferedLevelHasATableOfItsOwn) {
    const std::vector<Instruction_Set> offered = tarnwick::offered_instruction_sets();
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), Instruction_Set::scalar);
    for (std::size_t n = 1; n < offered.size(); ++n) {
        SCOPED_TRACE(tarnwick::instruction_set_name(offered[n]));
        const tarnwick::Pixel_Loops* table = tarnwick::pixel_loops_for(offered[n]);
        const tarnwick::Pixel_Loops* below = tarnwick::pixel_loops_for(offered[n - 1]);
        ASSERT_NE(table, nullptr);
        for (std::size_t m = 0; m < n; ++m)
            EXPECT_NE(table, tarnwick::pixel_loops_for(offered[m]))
                << "the table of " << tarnwick::instruction_set_name(offered[m]);
        const Table_Entries entries = entries_of(*table);
        const Table_Entries entries_below = entries_of(*below);
        for (std::size_t e = 0; e < entries.size(); ++e) {
            EXPECT_NE(entries[e], 0u) << "entry " << e << " is empty";
            EXPECT_NE(entries[e], entries_below[e])
                << "entry " << e << " is that of " << tarnwick::instruction_set_name(offered[n - 1]);
        }
    }
}

}  // namespace
}  // namespace tarnwick_test
