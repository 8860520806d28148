#pragma once

#include "raster/cpu_features.h"
#include "raster/pixel_loops.h"
#include "raster/row_loops.h"

namespace tarnwick {

// What one level's file defines: its loops, and the CPU features its files
// are built to use, every one of which the CPU must offer before anything
// of the level runs.
struct Level_Tables {
    Pixel_Loops loops;
    Row_Loops rows;
    Cpu_Features needs;
};

// A level of the list of levels (cmake/levels.cmake, which makes
// raster/level_list.h): its name, and its tables where this build holds it.
struct Level_Entry {
    const char* name;
    const Level_Tables* tables;
};

}  // namespace tarnwick
