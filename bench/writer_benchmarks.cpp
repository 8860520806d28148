// The eight colour-buffer writers, each job timed through the CTarnwick
// member at every instruction-set level this CPU offers, that level selected
// for the process while it runs, and at the level chosen at run time
// ("renderer", the level recorded as the benchmark's label).
#include "writer_jobs.h"

#include <cstdlib>

#include "image_job.h"
#include "targets.h"
#include "timing.h"

namespace tarnwick_bench {

const std::vector<Writer>& writers() {
    using U8 = std::uint8_t;
    using P = VT_RGB32;
    const std::vector<Layout> index8_layouts{Layout::scattered, Layout::sprite_runs};
    static const std::vector<Writer> all{
        {"write_index8", Pixel_Kind::index8, index8_layouts,
         [](tarnwick::CTarnwick& r, const Image_Job& j) {
             r.write_index8(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<U8>());
         }},
        {"write_index8_highlighted", Pixel_Kind::index8, index8_layouts,
         [](tarnwick::CTarnwick& r, const Image_Job& j) {
             r.write_index8_highlighted(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<U8>(), &j.start);
         }},
        {"write_index8_masked", Pixel_Kind::index8, index8_layouts,
         [](tarnwick::CTarnwick& r, const Image_Job& j) {
             r.write_index8_masked(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<U8>());
         }},
        {"write_index8_masked_highlighted", Pixel_Kind::index8, index8_layouts,
         [](tarnwick::CTarnwick& r, const Image_Job& j) {
             r.write_index8_masked_highlighted(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<U8>(),
                                               &j.start);
         }},
        {"write_rgb32",
         Pixel_Kind::rgb32,
         {Layout::mixed, Layout::opaque},
         [](tarnwick::CTarnwick& r, const Image_Job& j) {
             r.write_rgb32(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<P>());
         }},
        {"write_rgb32_highlighted",
         Pixel_Kind::rgb32,
         {Layout::mixed},
         [](tarnwick::CTarnwick& r, const Image_Job& j) {
             r.write_rgb32_highlighted(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<P>(), &j.start);
         }},
        {"write_rgb32_masked",
         Pixel_Kind::rgb32,
         {Layout::mixed},
         [](tarnwick::CTarnwick& r, const Image_Job& j) {
             r.write_rgb32_masked(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<P>());
         }},
        {"write_rgb32_masked_highlighted",
         Pixel_Kind::rgb32,
         {Layout::mixed},
         [](tarnwick::CTarnwick& r, const Image_Job& j) {
             r.write_rgb32_masked_highlighted(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<P>(), &j.start);
         }},
    };
    return all;
}

const Writer& writer_named(const std::string& name) {
    for (const Writer& writer : writers())
        if (name == writer.name) return writer;
    std::abort();
}

void register_writer_benchmarks() {
    for (const Image_Size size : Image_Sizes) {
        for (const Writer& writer : writers()) {
            for (const Layout layout : writer.layouts) {
                const auto time = [&writer, size, layout](benchmark::State& state, Level_Choice level) {
                    const Image_Job job = whole_image(writer.kind, size, layout);
                    CTarnwick& self = *buffer_target(size, writer.kind).renderer;
                    const std::int64_t pixels = size.pixels();
                    time_at_level(state, level, pixels, pixels * pixel_bytes(writer.kind),
                                  [&] { writer.call(self, job); });
                };
                add_at_every_level(writer.name, layout_name(layout), size.name(), time);
            }
        }
    }
}

}  // namespace tarnwick_bench
