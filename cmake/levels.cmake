# The instruction-set levels of the pixel loops, one line each, in the order
# TARNWICK_ISA caps by (a cap names a place in this list): the level's name,
# which TARNWICK_ISA takes and which its files end in (raster/*_NAME.cpp, the
# only files built with its flags), the architecture whose builds hold it,
# and those flags. A new level is a line here, its lane struct
# (raster/lanes_NAME.h) and its level file (raster/pixel_loops_NAME.cpp,
# which also says what the CPU must offer to run it).
#
# AVX2's loops start on 32-byte boundaries (-falign-loops=32): where they
# start otherwise moves with the size of unrelated code, and one place of the
# highlighted Index8 loop cost a tenth of its time (bench/README.md).
set(TARNWICK_LEVELS
  "scalar any"
  "sse2 x86_64"
  "sse41 x86_64 -msse4.1 -mpopcnt"
  "avx2 x86_64 -falign-loops=32 -mavx2 -mbmi -mbmi2 -mpopcnt -mlzcnt"
  "avx512 x86_64 -mavx2 -mbmi -mbmi2 -mpopcnt -mlzcnt -mfma -mf16c -mavx512f -mavx512bw -mavx512vl -mavx512vbmi -mavx512bitalg"
  "neon aarch64")

# The architectures the levels belong to, and the one this build is for
# (the target's, never the build machine's): any other gets the scalar
# loops alone. Each has a CPU query, raster/cpu_features_ARCH.cpp.
set(TARNWICK_ARCHITECTURES x86_64 aarch64 portable)
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" tarnwick_processor)
if(tarnwick_processor MATCHES "^(x86_64|amd64)$")
  set(TARNWICK_TARGET_ARCHITECTURE x86_64)
elseif(tarnwick_processor MATCHES "^(aarch64|arm64)$")
  set(TARNWICK_TARGET_ARCHITECTURE aarch64)
else()
  set(TARNWICK_TARGET_ARCHITECTURE portable)
endif()

# The levels this build holds, lowest first, and their flags.
set(TARNWICK_TARGET_LEVELS)
set(tarnwick_level_names)
foreach(entry IN LISTS TARNWICK_LEVELS)
  string(REPLACE " " ";" fields "${entry}")
  list(POP_FRONT fields name architecture)
  list(APPEND tarnwick_level_names ${name})
  if(architecture STREQUAL "any" OR architecture STREQUAL TARNWICK_TARGET_ARCHITECTURE)
    list(APPEND TARNWICK_TARGET_LEVELS ${name})
    set(tarnwick_level_flags_${name} "${fields}")
  endif()
endforeach()
# What the target asks of all the renderer's code.
add_library(tarnwick_target_options INTERFACE)
if(TARNWICK_TARGET_ARCHITECTURE STREQUAL "aarch64")
  # Atomics inline (the ARMv8.0 instructions every aarch64 CPU runs): the
  # out-of-line ones of libgcc choose their instructions in a load-time
  # constructor, and the module runs none.
  target_compile_options(tarnwick_target_options INTERFACE -mno-outline-atomics)
endif()
message(STATUS "Tarnwick pixel loops for ${CMAKE_SYSTEM_PROCESSOR}: ${TARNWICK_TARGET_LEVELS}")

# Keeps of SOURCES_VAR the files this build holds: a file ending in _NAME.cpp
# for a level or an architecture only when the build is for it. The level
# files get their level's flags (source properties: call it in the folder
# whose target compiles the files).
function(tarnwick_select_level_sources sources_var)
  set(kept)
  foreach(source IN LISTS ${sources_var})
    get_filename_component(stem "${source}" NAME_WE)
    set(keep TRUE)
    foreach(name IN LISTS tarnwick_level_names TARNWICK_ARCHITECTURES)
      if(stem MATCHES "_${name}$")
        if(NOT name IN_LIST TARNWICK_TARGET_LEVELS AND NOT name STREQUAL TARNWICK_TARGET_ARCHITECTURE)
          set(keep FALSE)
        elseif(tarnwick_level_flags_${name})
          set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${tarnwick_level_flags_${name}}")
        endif()
      endif()
    endforeach()
    if(keep)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${sources_var} ${kept} PARENT_SCOPE)
endfunction()

# The header that lists the levels for the code: every level's name in the
# list's order, and the tables of those this build holds, each defined in
# its level file.
set(tarnwick_level_declarations "")
set(tarnwick_level_entries "")
foreach(name IN LISTS tarnwick_level_names)
  string(APPEND tarnwick_level_entries "    {\"${name}\", ")
  if(name IN_LIST TARNWICK_TARGET_LEVELS)
    string(APPEND tarnwick_level_declarations "extern const Level_Tables ${name}_level_tables;\n")
    string(APPEND tarnwick_level_entries "&${name}_level_tables},\n")
  else()
    string(APPEND tarnwick_level_entries "nullptr},\n")
  endif()
endforeach()
set(TARNWICK_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${TARNWICK_GENERATED_DIR}/raster/level_list.h CONTENT [[
#pragma once

// Made by cmake/levels.cmake from its list of levels: do not edit.

#include "raster/level_tables.h"

namespace tarnwick {

@tarnwick_level_declarations@
// Every level, in the order a TARNWICK_ISA cap counts, with its tables
// where this build holds it.
inline constexpr Level_Entry Level_List[] = {
@tarnwick_level_entries@};

}  // namespace tarnwick
]] @ONLY)
