// SDL2's blits on the writers' jobs: an 8-bit colour-keyed image onto an
// 8-bit surface (write_index8: the same rule, index Magic left out), and a
// 32-bit image with SDL_BLENDMODE_BLEND onto a 32-bit surface (write_rgb32:
// SDL blends with its own rounding and keeps a destination alpha, where the
// writer divides exactly and stores alpha 255). Each plain and with SDL's
// run-length acceleration, whose encoding happens before the timed loop.
#include <string>

#include "sdl_surfaces.h"
#include "targets.h"
#include "timing.h"

namespace tarnwick_bench {
namespace {

// Blits the whole image of `layout` onto the colour buffer of the writers'
// target of this size.
void add_blit(const char* job, Pixel_Kind kind, Image_Size size, Layout layout, bool rle) {
    const bool index8 = kind == Pixel_Kind::index8;
    const std::string implementation = std::string(index8 ? "sdl_colorkey" : "sdl_blend") + (rle ? "_rle" : "");
    const std::string key = implementation + size.name() + layout_name(layout);
    add_benchmark(job, layout_name(layout), size.name(), implementation, [=](benchmark::State& state) {
        SDL_Surface* source = kept_surface(key, [&] {
            return index8 ? color_key_source(index8_image(size, layout).data(), size.width, size.height, rle)
                          : blend_source(rgb32_image(size, layout).data(), size.width, size.height, rle);
        });
        SDL_Surface* buffer =
            kept_surface("buffer" + key, [&] { return buffer_surface(buffer_target(size, kind).buffer()); });
        time_drawing(state, size.pixels(), size.pixels() * (index8 ? 1 : 4), [&] {
            SDL_Rect place{0, 0, size.width, size.height};
            SDL_BlitSurface(source, nullptr, buffer, &place);
        });
    });
}

}  // namespace

void register_sdl_benchmarks() {
    for (const Image_Size size : Image_Sizes) {
        for (const bool rle : {false, true}) {
            for (const Layout layout : {Layout::scattered, Layout::sprite_runs})
                add_blit("write_index8", Pixel_Kind::index8, size, layout, rle);
            for (const Layout layout : {Layout::mixed, Layout::opaque})
                add_blit("write_rgb32", Pixel_Kind::rgb32, size, layout, rle);
        }
    }
}

}  // namespace tarnwick_bench
