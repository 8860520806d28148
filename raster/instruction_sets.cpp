/*
 * Decides which level's loop tables the drawing code runs on. Level_List, indexed by the level's
 * number, supplies the candidates; a level counts as offered when it has tables and the CPU has
 * the features they need. The first request picks the highest offered level not above the cap from
 * TARNWICK_ISA and keeps it in two atomics, which later requests just read.
 */
#include "raster/instruction_sets.h"

#include <atomic>
#include <cstdlib>
#include <iterator>

#include "raster/level_list.h"

namespace tarnwick {
namespace {

constexpr int level_count = static_cast<int>(std::size(Level_List));

// Does no range check, so a level that reaches this must be a place in Level_List.
const Level_Entry& entry_of(Instruction_Set level) noexcept { return Level_List[static_cast<int>(level)]; }

// The tables of a level when this build holds it and this CPU offers every
// feature its files are built for.
const Level_Tables* offered_tables(Instruction_Set level) noexcept {
    const Level_Tables* tables = entry_of(level).tables;
    if (!tables) return nullptr;
    // Every needed bit must be present: needs 0b110 against features 0b010 leaves 0b010, so the
    // level is refused. Tables that need nothing are accepted without asking the CPU.
    if (tables->needs != 0 && (cpu_features() & tables->needs) != tables->needs) return nullptr;
    return tables;
}

// Chosen on first use; constant-initialised atomics, so loading the module
// runs no constructor. The table is kept beside its level because asking the
// CPU again (CPUID traps to the hypervisor in a virtual machine) would cost
// more than drawing a small image.
std::atomic<int> chosen_level{-1};
// Null until a level is chosen. Stored before chosen_level, so a thread that reads a level of 0 or
// more there also finds the table here.
std::atomic<const Pixel_Loops*> chosen_table{nullptr};

}  // namespace

std::vector<Instruction_Set> all_instruction_sets() {
    std::vector<Instruction_Set> levels;
    for (int place = 0; place < level_count; ++place) levels.push_back(Instruction_Set{place});
    return levels;
}

// Tells only what the build holds; a level listed here may still be one this CPU cannot run, so
// take runnable ones from offered_instruction_sets.
std::vector<Instruction_Set> built_instruction_sets() {
    std::vector<Instruction_Set> levels;
    for (const Instruction_Set level : all_instruction_sets())
        if (entry_of(level).tables) levels.push_back(level);
    return levels;
}

std::vector<Instruction_Set> offered_instruction_sets() {
    std::vector<Instruction_Set> levels;
    for (const Instruction_Set level : all_instruction_sets())
        if (offered_tables(level)) levels.push_back(level);
    return levels;
}

const char* instruction_set_name(Instruction_Set level) noexcept {
    const int place = static_cast<int>(level);
    return place >= 0 && place < level_count ? Level_List[place].name : "?";
}

std::optional<Instruction_Set> instruction_set_named(std::string_view name) noexcept {
    for (int place = 0; place < level_count; ++place)
        if (name == Level_List[place].name) return Instruction_Set{place};
    return std::nullopt;
}

// A null or unrecognised setting gives the last level, which amounts to no cap.
Instruction_Set instruction_set_cap(const char* setting) noexcept {
    const std::optional<Instruction_Set> named = setting ? instruction_set_named(setting) : std::nullopt;
    return named ? *named : Instruction_Set{level_count - 1};
}

// Null counts as known, which lets a caller tell a misspelt setting from one that is not set,
// though instruction_set_cap treats both alike.
bool instruction_set_setting_known(const char* setting) noexcept {
    return !setting || instruction_set_named(setting).has_value();
}

// Searches downwards from the cap: with cap 3 and only places 0 and 1 offered, it rejects 3 and 2
// and returns 1. Place 0 is not tested; running out of places gives the scalar level.
Instruction_Set best_instruction_set(Instruction_Set cap) noexcept {
    for (int place = static_cast<int>(cap); place > 0; --place)
        if (offered_tables(Instruction_Set{place})) return Instruction_Set{place};
    return scalar_instruction_set;
}

const Pixel_Loops* pixel_loops_for(Instruction_Set level) noexcept {
    const Level_Tables* tables = offered_tables(level);
    return tables ? &tables->loops : nullptr;
}

const Row_Loops* row_loops_for(Instruction_Set level) noexcept {
    const Level_Tables* tables = offered_tables(level);
    return tables ? &tables->rows : nullptr;
}

Instruction_Set selected_instruction_set() noexcept {
    int level = chosen_level.load(std::memory_order_acquire);
    if (level < 0) {
        const Instruction_Set best = best_instruction_set(instruction_set_cap(std::getenv("TARNWICK_ISA")));
        // Threads that arrive here together may each make the choice, without a lock; from the
        // same setting and CPU they store the same values.
        chosen_table.store(pixel_loops_for(best), std::memory_order_release);
        level = static_cast<int>(best);
        chosen_level.store(level, std::memory_order_release);
    }
    return Instruction_Set{level};
}

// Replaces the choice whatever the cap says; a level that is not offered changes nothing.
// References already taken from pixel_loops still point to the earlier table.
bool select_instruction_set_for_testing(Instruction_Set level) noexcept {
    const Pixel_Loops* table = pixel_loops_for(level);
    if (!table) return false;
    chosen_table.store(table, std::memory_order_release);
    chosen_level.store(static_cast<int>(level), std::memory_order_release);
    return true;
}

const Pixel_Loops& pixel_loops() noexcept {
    const Pixel_Loops* table = chosen_table.load(std::memory_order_acquire);
    if (!table) {
        selected_instruction_set();
        table = chosen_table.load(std::memory_order_acquire);
    }
    // Non-null after the call above only because the scalar level, the last resort, has tables
    // that are offered.
    return *table;
}

}  // namespace tarnwick
