// vexa-draw: draws a scene through the renderer module, loaded from its file
// as a host loads it, and writes the output device's buffer as a PNG file.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <string>

#include "vexa_draw/module_path.h"
#include "vexa_draw/png_writer.h"
#include "vexa_draw/run.h"

int main(int argc, char** argv) {
    vexa_draw::Run_Options options;
    options.module_path = vexa_draw::default_module_path();

    CLI::App app("Draws the images of a scene through the renderer module and writes the picture as a PNG file.",
                 "vexa-draw");
    std::string scene_path;
    std::string trace_path;
    app.add_option("SCENE", scene_path, "the scene to draw, a JSON file (default: the built-in scene)");
    app.add_option("-o,--output", options.output_path, "the PNG file to write")->capture_default_str();
    app.add_option("--scale", options.scale, "draw each pixel as a square of N x N pixels in the PNG, unsmoothed")
        ->check(CLI::Range(1, vexa_draw::max_png_scale))
        ->capture_default_str();
    app.add_option("--trace", trace_path,
                   "also write a JSON line for every call that reaches the output device's DCI image actions");
    app.add_option("--module", options.module_path, "the renderer module file to load")->capture_default_str();
    int threads = 0;
    app.add_option("--threads", threads, "the threads the module may draw one large image on (default: its own)")
        ->check(CLI::Range(1, 64));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }
    if (app.count("SCENE")) options.scene_path = scene_path;
    if (app.count("--trace")) options.trace_path = trace_path;
    // The module reads its thread count from the environment when it makes
    // its first renderer, after this.
    if (app.count("--threads")) setenv("TARNWICK_THREADS", std::to_string(threads).c_str(), 1);
    return vexa_draw::run(options, std::cerr);
}
