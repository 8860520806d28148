#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "vexa/color.h"
#include "vexa/image.h"

// SDL surfaces over pixels the benchmarks own (SDL neither copies nor frees
// them), so SDL reads the same source bytes and writes the same destination
// bytes as the renderer it is compared with.
namespace tarnwick_bench {

struct Surface_Deleter {
    void operator()(SDL_Surface* surface) const noexcept { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, Surface_Deleter>;

// 8-bit indexed, with the one palette every such surface shares, so that a
// blit between two of them maps no colours.
Surface index8_surface(const void* pixels, int width, int height, int pitch);
// 32-bit, bytes r, g, b, a in memory like VT_RGB32.
Surface rgb32_surface(const void* pixels, int width, int height, int pitch);
// A colour-buffer image as a destination surface: its highest row, the
// first in memory, is the surface's top row.
Surface buffer_surface(const VT_Image& buffer);

// The surface kept under `key` for the rest of the run, made by `make` the
// first time, so that every repetition blits the same (already encoded)
// surface.
SDL_Surface* kept_surface(const std::string& key, const std::function<Surface()>& make);

// The source of a blit: 8-bit with the colour key Magic, or 32-bit with
// SDL_BLENDMODE_BLEND; with `rle`, SDL's run-length acceleration, which
// encodes the surface at its first blit.
Surface color_key_source(const std::uint8_t* pixels, int width, int height, bool rle);
Surface blend_source(const VT_RGB32* pixels, int width, int height, bool rle);

}  // namespace tarnwick_bench
