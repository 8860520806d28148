// The scalar level: the plain loops, which every build holds and every CPU
// runs.
#include "raster/image_loops.h"
#include "raster/level_tables.h"
#include "raster/scalar_pixel_loops.h"

namespace tarnwick {
namespace {

using Scalar_Images = Image_Loops<scalar::Index8_Row_Rule, scalar::Rgb32_Row_Rule>;

}  // namespace

extern constinit const Level_Tables scalar_level_tables = {
    {
        Scalar_Images::index8_images(),
        Scalar_Images::rgb32_images(),
        scalar::index8_run_edges,
        scalar::rgb32_run_edges,
        scalar::rgb32_find_transparent,
        scalar::index8_row_substitute,
        scalar::rgb32_row_substitute,
        scalar::nearest_entry,
    },
    Scalar_Images::row_loops(),
    0,
};

}  // namespace tarnwick
