/*
 * Wraps pixel memory in SDL surfaces of two formats and builds the blit sources and the
 * destination on those two makers. A surface SDL fails to create ends the process with code 2, so
 * callers get no null one. Kept surfaces last until the process exits, so the pixels under them
 * must stay in place as long as they are blitted.
 */
#include "sdl_surfaces.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "test_images.h"

namespace tarnwick_bench {
namespace {

Surface checked(SDL_Surface* surface) {
    if (!surface) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        std::exit(2);
    }
    return Surface(surface);
}

// Filled on the first call, before any surface holds it, so the colours can go straight into the
// array. A surface adds its own reference, so freeing one leaves the palette alive.
SDL_Palette* shared_palette() {
    static SDL_Palette* const palette = [] {
        SDL_Palette* p = SDL_AllocPalette(256);
        for (int i = 0; i < 256; ++i) {
            const VT_RGB32 c = palette_entries()[i].color;
            p->colors[i] = SDL_Color{c.r, c.g, c.b, 255};
        }
        return p;
    }();
    return palette;
}

}  // namespace

Surface index8_surface(const void* pixels, int width, int height, int pitch) {
    Surface surface = checked(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 8, pitch, SDL_PIXELFORMAT_INDEX8));
    SDL_SetSurfacePalette(surface.get(), shared_palette());
    return surface;
}

Surface rgb32_surface(const void* pixels, int width, int height, int pitch) {
    return checked(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 32, pitch,
                                                      SDL_PIXELFORMAT_RGBA32));
}

Surface buffer_surface(const VT_Image& buffer) {
    // Rows count upwards: of 1080, rows[1079] has the lowest address, and a positive pitch from
    // there walks down the screen.
    const void* top = buffer.rows[buffer.height - 1];
    if (buffer.bits_per_pixel == 8) return index8_surface(top, buffer.width, buffer.height, buffer.row_bytes);
    return rgb32_surface(top, buffer.width, buffer.height, buffer.row_bytes);
}

SDL_Surface* kept_surface(const std::string& key, const std::function<Surface()>& make) {
    static std::map<std::string, Surface> kept;
    // A key already filled ignores `make`, so the key must name everything that sets one surface
    // apart.
    Surface& surface = kept[key];
    if (!surface) surface = make();
    return surface.get();
}

Surface color_key_source(const std::uint8_t* pixels, int width, int height, bool rle) {
    Surface surface = index8_surface(pixels, width, height, width);
    SDL_SetColorKey(surface.get(), SDL_TRUE, static_cast<Uint32>(Magic));
    SDL_SetSurfaceRLE(surface.get(), rle ? 1 : 0);
    return surface;
}

Surface blend_source(const VT_RGB32* pixels, int width, int height, bool rle) {
    Surface surface = rgb32_surface(pixels, width, height, 4 * width);
    SDL_SetSurfaceBlendMode(surface.get(), SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceRLE(surface.get(), rle ? 1 : 0);
    return surface;
}

}  // namespace tarnwick_bench
