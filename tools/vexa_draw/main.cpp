// vexa-draw: draws a scene through the renderer module, loaded from its file
// as a host loads it, and writes the output device's buffer as a PNG file.
#include <CLI/CLI.hpp>
#include <algorithm>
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
    app.add_option("SCENE", scene_path,
                   "the scene to draw, a JSON file, or - for standard input (default: the built-in scene)");
    app.add_option("-o,--output", options.output_path, "the PNG file to write, or - for standard output")
        ->capture_default_str();
    app.add_option("--scale", options.scale, "draw each pixel as a square of N x N pixels in the PNG, unsmoothed")
        ->check(CLI::Range(1, vexa_draw::max_png_scale))
        ->capture_default_str();
    app.add_option("--trace", trace_path,
                   "also write a JSON line for every call that reaches the output device's DCI image actions");
    app.add_option("--module", options.module_path, "the renderer module file to load")->capture_default_str();
    int threads = 0;
    app.add_option("--threads", threads, "the threads the module may draw one large image on (default: its own)")
        ->check(CLI::Range(1, 64));
    bool version = false;
    app.add_flag("--version", version, "print the program's version, the module's and its instruction-set level");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // One line, whatever the parser's message holds.
        std::string message = error.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        std::cerr << "vexa-draw: " << message << "; see vexa-draw --help\n";
        return vexa_draw::exit_usage;
    }
    // The module reads its thread count from the environment when it makes
    // its first renderer, after this.
    if (app.count("--threads")) setenv("TARNWICK_THREADS", std::to_string(threads).c_str(), 1);
    if (version) return vexa_draw::print_version(options, std::cout, std::cerr);
    if (app.count("SCENE")) options.scene_path = scene_path;
    if (app.count("--trace")) options.trace_path = trace_path;
    return vexa_draw::run(options, std::cerr);
}
