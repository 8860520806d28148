// Where the time of one 32 x 32 sprite goes: the sprite benchmarks' job
// (the same sprite at the same 4096 places on a 1920 x 1080 screen) taken
// apart, each part timed alone per image, named sprite_<kind>/disc/32x32/<part>:
//   writer_member      CTarnwick's write_image called directly (no action
//                      slot, no handler), on an in-process renderer with a
//                      mask cache and a rendition without clip contours
//   row_loops          the 32 row-loop calls alone, through the selected
//                      level's row loops, into the module chain's colour
//                      buffer
//   counted_reference  the writer's counted reference on the colour buffer,
//                      taken and dropped
//   select_mask        the renderer's test for a clip mask: a rendition
//                      without contours
//   visible_part       the visible-part maths of the image against the buffer
//   loop_table         the fetch of the selected image loop
//   option_read        (Index8) the "ZOLT Magic color" lookup and read that
//                      the handler into the next renderer makes per image
// The module's fixed cost per image is the module's time less row_loops.
#include <benchmark/benchmark.h>

#include <string>

#include "raster/image_rows.h"
#include "targets.h"
#include "timing.h"

namespace tarnwick_bench {
namespace {

// Times `part(start point)` once per image at the next place.
template <class Part> void time_part(benchmark::State& state, Pixel_Kind kind, Part part) {
    const std::vector<VT_DCI_Point>& places = sprite_positions();
    std::size_t next = 0;
    time_drawing(state, 1, pixel_bytes(kind) * Sprite_Side * Sprite_Side,
                 [&] { part(places[next++ & Sprite_Place_Mask]); });
}

CTarnwick& screen_renderer(Pixel_Kind kind) { return *buffer_target(Screen_Size, kind).renderer; }

void time_writer_member(benchmark::State& state, Pixel_Kind kind) {
    CTarnwick& self = screen_renderer(kind);
    const VT_Rendition rendition;
    time_part(state, kind, [&](const VT_DCI_Point& start) {
        const VT_DCI_Point end = sprite_end(start);
        if (kind == Pixel_Kind::index8) {
            self.write_image(
                rendition, tarnwick::Host_Image<std::uint8_t>{start, end, Sprite_Side, index8_sprite().data()}, false);
        } else {
            self.write_image(rendition,
                             tarnwick::Host_Image<VT_RGB32>{start, end, 4 * Sprite_Side, rgb32_sprite().data()}, false);
        }
    });
}

void time_row_loops(benchmark::State& state, Pixel_Kind kind) {
    const VT_Image& buffer = module_chain(kind).device->buffer();
    const tarnwick::Row_Loops& rows = *tarnwick::row_loops_for(tarnwick::selected_instruction_set());
    time_part(state, kind, [&](const VT_DCI_Point& start) {
        if (kind == Pixel_Kind::index8) {
            const auto row_loop = rows.index8[0][0];
            const std::uint8_t* sprite = index8_sprite().data();
            for (std::int32_t k = 0; k < Sprite_Side; ++k)
                row_loop(sprite + k * Sprite_Side, buffer.rows[start.y - k] + start.x, Sprite_Side, Magic, 0, 0,
                         nullptr, nullptr, 0);
        } else {
            const auto row_loop = rows.rgb32[0][0];
            const VT_RGB32* sprite = rgb32_sprite().data();
            for (std::int32_t k = 0; k < Sprite_Side; ++k)
                row_loop(sprite + k * Sprite_Side, reinterpret_cast<VT_RGB32*>(buffer.rows[start.y - k]) + start.x,
                         Sprite_Side, 0, 0, nullptr, 0);
        }
    });
}

void time_counted_reference(benchmark::State& state, Pixel_Kind kind) {
    const CTarnwick& self = screen_renderer(kind);
    time_part(state, kind, [&](const VT_DCI_Point&) {
        const VT_Shared_Image buffer = self.color_buffer;
        benchmark::DoNotOptimize(buffer.get());
    });
}

void time_select_mask(benchmark::State& state, Pixel_Kind kind) {
    const VT_Rendition rendition;
    time_part(state, kind, [&](const VT_DCI_Point&) {
        bool masked = rendition.clip_contours.data() != nullptr;
        benchmark::DoNotOptimize(masked);
    });
}

void time_visible_part(benchmark::State& state, Pixel_Kind kind) {
    const VT_Image& buffer = *screen_renderer(kind).color_buffer;
    time_part(state, kind, [&](const VT_DCI_Point& start) {
        const VT_DCI_Point end = sprite_end(start);
        tarnwick::Visible_Part part =
            tarnwick::visible_part(start, end, tarnwick::pixel_columns(buffer, pixel_bytes(kind)), buffer.height);
        benchmark::DoNotOptimize(part);
    });
}

void time_loop_table(benchmark::State& state, Pixel_Kind kind) {
    time_part(state, kind, [&](const VT_DCI_Point&) {
        const tarnwick::Pixel_Loops& loops = tarnwick::pixel_loops();
        if (kind == Pixel_Kind::index8) {
            auto loop = loops.index8_image[0][0];
            benchmark::DoNotOptimize(loop);
        } else {
            auto loop = loops.rgb32_image[0][0];
            benchmark::DoNotOptimize(loop);
        }
    });
}

void time_option_read(benchmark::State& state) {
    const CTarnwick& self = screen_renderer(Pixel_Kind::index8);
    time_part(state, Pixel_Kind::index8, [&](const VT_DCI_Point&) {
        const VT_Option* zolt = self.options.find(u"ZOLT Magic color");
        bool transparent = zolt ? zolt->value().as_bool() : true;
        benchmark::DoNotOptimize(transparent);
    });
}

}  // namespace

void register_sprite_cost_benchmarks() {
    const std::string sprite_size = std::to_string(Sprite_Side) + "x" + std::to_string(Sprite_Side);
    using Time = void (*)(benchmark::State&, Pixel_Kind);
    const std::pair<const char*, Time> parts[] = {
        {"writer_member", time_writer_member},         {"row_loops", time_row_loops},
        {"counted_reference", time_counted_reference}, {"select_mask", time_select_mask},
        {"visible_part", time_visible_part},           {"loop_table", time_loop_table},
    };
    for (const Pixel_Kind kind : {Pixel_Kind::index8, Pixel_Kind::rgb32}) {
        const std::string job = kind == Pixel_Kind::index8 ? "sprite_index8" : "sprite_rgb32";
        for (const auto& [name, time] : parts)
            add_benchmark(job, "disc", sprite_size, name,
                          [kind, time = time](benchmark::State& state) { time(state, kind); });
    }
    add_benchmark("sprite_index8", "disc", sprite_size, "option_read",
                  [](benchmark::State& state) { time_option_read(state); });
}

}  // namespace tarnwick_bench
