#pragma once

#include <string>
#include <vector>

#include "image_job.h"
#include "targets.h"
#include "test_images.h"

namespace tarnwick_bench {

// One colour-buffer writer as the benchmarks time it: its rule, and the
// data layouts it is timed on.
struct Writer {
    const char* name;
    Pixel_Kind kind;
    bool masked;
    bool highlighted;
    std::vector<Layout> layouts;
};

// The eight writers, and one of them by name (which must be one of them).
const std::vector<Writer>& writers();
const Writer& writer_named(const std::string& name);

// Draws `job` through the target's renderer as a handler does: CTarnwick's
// write_image, the masked writers with a rendition whose clip mask is the
// one at the head of the target's cache.
void draw(const Writer& writer, Buffer_Target& target, const Image_Job& job);

}  // namespace tarnwick_bench
