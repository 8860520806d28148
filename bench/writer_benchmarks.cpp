// The eight colour-buffer writers. Each job is timed twice over:
//   <level>    the writer's row walk driven by the row loops of one
//              instruction-set level, forced through pixel_loops_for, for
//              every level this CPU offers;
//   renderer   the CTarnwick member itself, at the level chosen at run time
//              (recorded as the benchmark's label).
#include <vector>

#include "image_job.h"
#include "mask/masked_rows.h"
#include "targets.h"
#include "timing.h"

namespace tarnwick_bench {
namespace {

using tarnwick::Pixel_Loops;

struct Writer_Case {
    const Image_Job& job;
    Buffer_Target& target;
};

template <class Pixel>
Pixel* buffer_row(const Writer_Case& c, std::int64_t y) noexcept {
    return reinterpret_cast<Pixel*>(c.target.buffer().rows[y]);
}

// The writers' walk over a whole image: image row k into device row
// start.y - k; masked, the mask bits of each row from for_each_masked_row.
template <class Row>
void plain_rows(const Writer_Case& c, Row row) {
    for (std::int64_t k = 0; k < c.job.size.height; ++k) row(k, c.job.start.y - k);
}
template <class Row>
void masked_rows(const Writer_Case& c, Row row) {
    const tarnwick::Visible_Part whole{0, c.job.size.height, 0, c.job.size.width};
    tarnwick::for_each_masked_row(c.target.mask(), whole, c.job.start, row);
}

std::uint32_t row_word(const Writer_Case& c, std::int64_t k) noexcept {
    return tarnwick::row_word_at(c.job.start, k);
}
std::uint32_t column_phase(const Writer_Case& c) noexcept { return tarnwick::column_phase_at(c.job.start.x, 0); }
const std::uint8_t* palette(const Writer_Case& c) noexcept { return c.target.renderer->highlight_palette; }
std::uint32_t bit_of(const Mask_Bit_Cursor& bits) noexcept { return static_cast<std::uint32_t>(bits.bit); }

using Level_Walk = void (*)(const Pixel_Loops&, const Writer_Case&);
using Member_Call = void (*)(CTarnwick&, const Writer_Case&);

struct Writer {
    const char* name;
    Pixel_Kind kind;
    std::vector<Layout> layouts;
    Level_Walk walk;
    Member_Call call;
};

const std::vector<Writer>& writers() {
    using U8 = std::uint8_t;
    using P = VT_RGB32;
    const std::vector<Layout> index8_layouts{Layout::scattered, Layout::sprite_runs};
    static const std::vector<Writer> all{
        {"write_index8", Pixel_Kind::index8, index8_layouts,
         [](const Pixel_Loops& loops, const Writer_Case& c) {
             plain_rows(c, [&](std::int64_t k, std::int64_t y) {
                 loops.index8_row(c.job.row<U8>(k), buffer_row<U8>(c, y), c.job.width(), Magic);
             });
         },
         [](CTarnwick& r, const Writer_Case& c) {
             r.write_index8(&c.job.rendition, &c.job.start, &c.job.end, c.job.row_step, c.job.first_pixel<U8>());
         }},
        {"write_index8_highlighted", Pixel_Kind::index8, index8_layouts,
         [](const Pixel_Loops& loops, const Writer_Case& c) {
             plain_rows(c, [&](std::int64_t k, std::int64_t y) {
                 loops.index8_row_highlighted(c.job.row<U8>(k), buffer_row<U8>(c, y), c.job.width(), Magic,
                                              row_word(c, k), column_phase(c), palette(c));
             });
         },
         [](CTarnwick& r, const Writer_Case& c) {
             r.write_index8_highlighted(&c.job.rendition, &c.job.start, &c.job.end, c.job.row_step,
                                        c.job.first_pixel<U8>(), &c.job.start);
         }},
        {"write_index8_masked", Pixel_Kind::index8, index8_layouts,
         [](const Pixel_Loops& loops, const Writer_Case& c) {
             masked_rows(c, [&](std::int64_t k, std::int64_t y, Mask_Bit_Cursor bits) {
                 loops.index8_row_masked(c.job.row<U8>(k), buffer_row<U8>(c, y), c.job.width(), Magic, bits.byte,
                                         bit_of(bits));
             });
         },
         [](CTarnwick& r, const Writer_Case& c) {
             r.write_index8_masked(&c.job.rendition, &c.job.start, &c.job.end, c.job.row_step,
                                   c.job.first_pixel<U8>());
         }},
        {"write_index8_masked_highlighted", Pixel_Kind::index8, index8_layouts,
         [](const Pixel_Loops& loops, const Writer_Case& c) {
             masked_rows(c, [&](std::int64_t k, std::int64_t y, Mask_Bit_Cursor bits) {
                 loops.index8_row_masked_highlighted(c.job.row<U8>(k), buffer_row<U8>(c, y), c.job.width(), Magic,
                                                     row_word(c, k), column_phase(c), palette(c), bits.byte,
                                                     bit_of(bits));
             });
         },
         [](CTarnwick& r, const Writer_Case& c) {
             r.write_index8_masked_highlighted(&c.job.rendition, &c.job.start, &c.job.end, c.job.row_step,
                                               c.job.first_pixel<U8>(), &c.job.start);
         }},
        {"write_rgb32", Pixel_Kind::rgb32, {Layout::mixed, Layout::opaque},
         [](const Pixel_Loops& loops, const Writer_Case& c) {
             plain_rows(c, [&](std::int64_t k, std::int64_t y) {
                 loops.rgb32_row_blend(c.job.row<P>(k), buffer_row<P>(c, y), c.job.width());
             });
         },
         [](CTarnwick& r, const Writer_Case& c) {
             r.write_rgb32(&c.job.rendition, &c.job.start, &c.job.end, c.job.row_step, c.job.first_pixel<P>());
         }},
        {"write_rgb32_highlighted", Pixel_Kind::rgb32, {Layout::mixed},
         [](const Pixel_Loops& loops, const Writer_Case& c) {
             plain_rows(c, [&](std::int64_t k, std::int64_t y) {
                 loops.rgb32_row_highlighted(c.job.row<P>(k), buffer_row<P>(c, y), c.job.width(), row_word(c, k),
                                             column_phase(c));
             });
         },
         [](CTarnwick& r, const Writer_Case& c) {
             r.write_rgb32_highlighted(&c.job.rendition, &c.job.start, &c.job.end, c.job.row_step,
                                       c.job.first_pixel<P>(), &c.job.start);
         }},
        {"write_rgb32_masked", Pixel_Kind::rgb32, {Layout::mixed},
         [](const Pixel_Loops& loops, const Writer_Case& c) {
             masked_rows(c, [&](std::int64_t k, std::int64_t y, Mask_Bit_Cursor bits) {
                 loops.rgb32_row_masked(c.job.row<P>(k), buffer_row<P>(c, y), c.job.width(), bits.byte, bit_of(bits));
             });
         },
         [](CTarnwick& r, const Writer_Case& c) {
             r.write_rgb32_masked(&c.job.rendition, &c.job.start, &c.job.end, c.job.row_step, c.job.first_pixel<P>());
         }},
        {"write_rgb32_masked_highlighted", Pixel_Kind::rgb32, {Layout::mixed},
         [](const Pixel_Loops& loops, const Writer_Case& c) {
             masked_rows(c, [&](std::int64_t k, std::int64_t y, Mask_Bit_Cursor bits) {
                 loops.rgb32_row_masked_highlighted(c.job.row<P>(k), buffer_row<P>(c, y), c.job.width(),
                                                    row_word(c, k), column_phase(c), bits.byte, bit_of(bits));
             });
         },
         [](CTarnwick& r, const Writer_Case& c) {
             r.write_rgb32_masked_highlighted(&c.job.rendition, &c.job.start, &c.job.end, c.job.row_step,
                                              c.job.first_pixel<P>(), &c.job.start);
         }},
    };
    return all;
}

Image_Job job_for(const Writer& writer, Image_Size size, Layout layout) {
    if (writer.kind == Pixel_Kind::index8) return whole_image(size, index8_image(size, layout).data());
    return whole_image(size, rgb32_image(size, layout).data());
}

std::int64_t pixel_bytes(Pixel_Kind kind) noexcept { return kind == Pixel_Kind::index8 ? 1 : 4; }

}  // namespace

void register_writer_benchmarks() {
    for (const Image_Size size : Image_Sizes) {
        for (const Writer& writer : writers()) {
            for (const Layout layout : writer.layouts) {
                const std::int64_t pixels = size.pixels();
                const std::int64_t bytes = pixels * pixel_bytes(writer.kind);
                for (const tarnwick::Instruction_Set level : offered_levels()) {
                    add_benchmark(writer.name, layout_name(layout), size.name(), tarnwick::instruction_set_name(level),
                                  [&writer, size, layout, level, pixels, bytes](benchmark::State& state) {
                                      const Image_Job job = job_for(writer, size, layout);
                                      const Writer_Case c{job, buffer_target(size, writer.kind)};
                                      const Pixel_Loops& loops = *tarnwick::pixel_loops_for(level);
                                      time_drawing(state, pixels, bytes, [&] { writer.walk(loops, c); });
                                  });
                }
                add_benchmark(writer.name, layout_name(layout), size.name(), "renderer",
                              [&writer, size, layout, pixels, bytes](benchmark::State& state) {
                                  const Image_Job job = job_for(writer, size, layout);
                                  const Writer_Case c{job, buffer_target(size, writer.kind)};
                                  CTarnwick& renderer = *c.target.renderer;
                                  state.SetLabel(tarnwick::instruction_set_name(tarnwick::selected_instruction_set()));
                                  time_drawing(state, pixels, bytes, [&] { writer.call(renderer, c); });
                              });
            }
        }
    }
}

}  // namespace tarnwick_bench
