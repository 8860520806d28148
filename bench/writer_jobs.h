#pragma once

#include <string>
#include <vector>

#include "image_job.h"
#include "module/renderer.h"
#include "test_images.h"

namespace tarnwick_bench {

// One colour-buffer writer as the benchmarks call it: the CTarnwick member
// drawing an image job, and the data layouts it is timed on.
using Member_Call = void (*)(tarnwick::CTarnwick&, const Image_Job&);

struct Writer {
    const char* name;
    Pixel_Kind kind;
    std::vector<Layout> layouts;
    Member_Call call;
};

// The eight writers, and one of them by name (which must be one of them).
const std::vector<Writer>& writers();
const Writer& writer_named(const std::string& name);

}  // namespace tarnwick_bench
