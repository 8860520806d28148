// 32 x 32 sprites drawn one at a time at 4096 places on a 1920 x 1080
// screen, counted in images: through the action slot of the module file's
// renderer, called as the host calls it ("module"), through the same slot
// of a renderer of this process at every level offered (named by the
// level), and as SDL2 blits of a 32 x 32 surface onto a screen surface over
// the same colour buffer.
#include <string>

#include "sdl_surfaces.h"
#include "targets.h"
#include "timing.h"

namespace tarnwick_bench {
namespace {

// Times `time` with `draw(start, end)` drawing the sprite at the next place
// through the renderer's action slot of its kind.
template <class Time> void time_slot_sprites(const VT_Renderer_Data& renderer, Pixel_Kind kind, Time time) {
    const VT_Rendition rendition;
    const std::vector<VT_DCI_Point>& places = sprite_positions();
    std::size_t next = 0;
    if (kind == Pixel_Kind::index8) {
        const Action_Slot& slot = renderer.actions[VT_Action::Draw_DCI_Index8_Image];
        const auto draw = vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(slot);
        const std::uint8_t* sprite = index8_sprite().data();
        time(Sprite_Side * Sprite_Side, [&] {
            const VT_DCI_Point& start = places[next++ & Sprite_Place_Mask];
            const VT_DCI_Point end = sprite_end(start);
            draw(slot.renderer, &rendition, &start, &end, Sprite_Side, sprite);
        });
    } else {
        const Action_Slot& slot = renderer.actions[VT_Action::Draw_DCI_RGB32_Image];
        const auto draw = vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot);
        const VT_RGB32* sprite = rgb32_sprite().data();
        const VT_Packing packing{{0, 1, 2, 3}};
        time(4 * Sprite_Side * Sprite_Side, [&] {
            const VT_DCI_Point& start = places[next++ & Sprite_Place_Mask];
            const VT_DCI_Point end = sprite_end(start);
            draw(slot.renderer, &rendition, &start, &end, 4 * Sprite_Side, sprite, 256, &packing);
        });
    }
}

// The module file's own copy of the loops chooses its level alone, so the
// label is this process's choice, which TARNWICK_ISA caps the same way.
void time_module_sprites(benchmark::State& state, Pixel_Kind kind) {
    state.SetLabel(tarnwick::instruction_set_name(tarnwick::selected_instruction_set()));
    time_slot_sprites(*module_chain(kind).renderer, kind,
                      [&](std::int64_t bytes, const auto& draw) { time_drawing(state, 1, bytes, draw); });
}

void time_level_sprites(benchmark::State& state, Pixel_Kind kind, tarnwick::Instruction_Set level) {
    time_slot_sprites(*buffer_target(Screen_Size, kind).renderer, kind,
                      [&](std::int64_t bytes, const auto& draw) { time_at_level(state, level, 1, bytes, draw); });
}

void time_sdl_sprites(benchmark::State& state, Pixel_Kind kind, bool rle) {
    const std::string key = std::string("sprite") + (kind == Pixel_Kind::index8 ? "8" : "32") + (rle ? "rle" : "");
    SDL_Surface* sprite = kept_surface(key, [&] {
        return kind == Pixel_Kind::index8 ? color_key_source(index8_sprite().data(), Sprite_Side, Sprite_Side, rle)
                                          : blend_source(rgb32_sprite().data(), Sprite_Side, Sprite_Side, rle);
    });
    SDL_Surface* screen =
        kept_surface("screen" + key, [&] { return buffer_surface(module_chain(kind).device->buffer()); });
    const std::vector<VT_DCI_Point>& places = sprite_positions();
    std::size_t next = 0;
    time_drawing(state, 1, pixel_bytes(kind) * Sprite_Side * Sprite_Side, [&] {
        const VT_DCI_Point& start = places[next++ & Sprite_Place_Mask];
        // The surface's top row is device row height - 1.
        SDL_Rect place{start.x, Screen_Size.height - 1 - start.y, Sprite_Side, Sprite_Side};
        SDL_BlitSurface(sprite, nullptr, screen, &place);
    });
}

}  // namespace

void register_sprite_benchmarks() {
    const std::string sprite_size = std::to_string(Sprite_Side) + "x" + std::to_string(Sprite_Side);
    add_benchmark("sprite_index8", "disc", sprite_size, "module",
                  [](benchmark::State& state) { time_module_sprites(state, Pixel_Kind::index8); });
    add_benchmark("sprite_rgb32", "disc", sprite_size, "module",
                  [](benchmark::State& state) { time_module_sprites(state, Pixel_Kind::rgb32); });
    for (const tarnwick::Instruction_Set level : tarnwick::offered_instruction_sets()) {
        for (const Pixel_Kind kind : {Pixel_Kind::index8, Pixel_Kind::rgb32}) {
            add_benchmark(kind == Pixel_Kind::index8 ? "sprite_index8" : "sprite_rgb32", "disc", sprite_size,
                          tarnwick::instruction_set_name(level),
                          [kind, level](benchmark::State& state) { time_level_sprites(state, kind, level); });
        }
    }
    for (const bool rle : {false, true}) {
        add_benchmark("sprite_index8", "disc", sprite_size, rle ? "sdl_colorkey_rle" : "sdl_colorkey",
                      [rle](benchmark::State& state) { time_sdl_sprites(state, Pixel_Kind::index8, rle); });
        add_benchmark("sprite_rgb32", "disc", sprite_size, rle ? "sdl_blend_rle" : "sdl_blend",
                      [rle](benchmark::State& state) { time_sdl_sprites(state, Pixel_Kind::rgb32, rle); });
    }
}

}  // namespace tarnwick_bench
