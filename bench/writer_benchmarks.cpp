// The eight colour-buffer writers, each job timed through CTarnwick's
// write_image at every instruction-set level this CPU offers, that level
// selected for the process while it runs, and at the level chosen at run
// time ("renderer", the level recorded as the benchmark's label).
#include "writer_jobs.h"

#include <cstdlib>

#include "image_job.h"
#include "targets.h"
#include "timing.h"

namespace tarnwick_bench {

const std::vector<Writer>& writers() {
    const std::vector<Layout> index8_layouts{Layout::scattered, Layout::sprite_runs};
    // Built on the first call and never changed, so the benchmarks can hold references to its
    // elements long after registration.
    static const std::vector<Writer> all{
        {"write_index8", Pixel_Kind::index8, false, false, index8_layouts},
        {"write_index8_highlighted", Pixel_Kind::index8, false, true, index8_layouts},
        {"write_index8_masked", Pixel_Kind::index8, true, false, index8_layouts},
        {"write_index8_masked_highlighted", Pixel_Kind::index8, true, true, index8_layouts},
        {"write_rgb32", Pixel_Kind::rgb32, false, false, {Layout::mixed, Layout::opaque}},
        {"write_rgb32_highlighted", Pixel_Kind::rgb32, false, true, {Layout::mixed}},
        {"write_rgb32_masked", Pixel_Kind::rgb32, true, false, {Layout::mixed}},
        {"write_rgb32_masked_highlighted", Pixel_Kind::rgb32, true, true, {Layout::mixed}},
    };
    return all;
}

// The job's pixels and the target must both be of writer.kind, because that alone selects the
// pixel type read here. Masking comes in solely through the choice of rendition, highlighting
// through the last argument.
void draw(const Writer& writer, Buffer_Target& target, const Image_Job& job) {
    const VT_Rendition& rendition = writer.masked ? target.clipped : job.rendition;
    if (writer.kind == Pixel_Kind::index8) {
        target.renderer->write_image(rendition, job.host_image<std::uint8_t>(), writer.highlighted);
    } else {
        target.renderer->write_image(rendition, job.host_image<VT_RGB32>(), writer.highlighted);
    }
}

const Writer& writer_named(const std::string& name) {
    for (const Writer& writer : writers())
        if (name == writer.name) return writer;
    // There is no writer to return a reference to, so an unknown name ends the program;
    // register_thread_benchmarks looks its names up while registering.
    std::abort();
}

void register_writer_benchmarks() {
    for (const Image_Size size : Image_Sizes) {
        for (const Writer& writer : writers()) {
            for (const Layout layout : writer.layouts) {
                // Captures size and layout by value because the loop variables are gone when the
                // benchmark runs; writer refers to an element of the static list.
                const auto time = [&writer, size, layout](benchmark::State& state, Level_Choice level) {
                    // Image and target are fetched when the benchmark runs, not at registration,
                    // and ahead of the timed loop. At 1920 x 1080 an RGB32 drawing counts 2073600
                    // pixels and 8294400 bytes, clipped or transparent pixels included.
                    const Image_Job job = whole_image(writer.kind, size, layout);
                    Buffer_Target& target = buffer_target(size, writer.kind);
                    const std::int64_t pixels = size.pixels();
                    time_at_level(state, level, pixels, pixels * pixel_bytes(writer.kind),
                                  [&] { draw(writer, target, job); });
                };
                add_at_every_level(writer.name, layout_name(layout), size.name(), time);
            }
        }
    }
}

}  // namespace tarnwick_bench
