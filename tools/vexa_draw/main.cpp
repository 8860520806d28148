// vexa-draw: draws a scene through the renderer module, loaded from its file
// as a host loads it, and writes the output device's buffer as a PNG file.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "vexa_draw/fd_streams.h"
#include "vexa_draw/module_path.h"
#include "vexa_draw/png_writer.h"
#include "vexa_draw/run.h"
#include "vexa_draw/scene_limits.h"
#include "vexa_draw/standard_descriptors.h"

namespace {

// Writes what --help or --version printed to standard output, which the
// program leaves only when it is all written: exit 3 when it is not.
int write_standard_output(const std::string& text, int exit_code) {
    vexa_draw::Fd_Output_Buffer out(STDOUT_FILENO);
    out.sputn(text.data(), static_cast<std::streamsize>(text.size()));
    if (out.flush()) return exit_code;
    vexa_draw::message(std::cerr) << "standard output: " << std::strerror(out.write_error()) << '\n';
    return vexa_draw::exit_output_failure;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened, so that nothing opened takes their place.
    if (!vexa_draw::open_closed_standard_descriptors()) return vexa_draw::exit_output_failure;

    vexa_draw::Run_Options options;
    options.module_path = vexa_draw::default_module_path();

    CLI::App app("Draws the images of a scene through the renderer module and writes the picture as a PNG file.",
                 "vexa-draw");
    std::string scene_path;
    std::string trace_path;
    CLI::Option* scene_option = app.add_option(
        "SCENE", scene_path, "the scene to draw, a JSON file, or - for standard input (default: the built-in scene)");
    CLI::Option* output_option =
        app.add_option("-o,--output", options.output_path, "the PNG file to write, or - for standard output")
            ->capture_default_str();
    CLI::Option* scale_option =
        app.add_option("--scale", options.scale,
                       "draw each pixel as a square of N x N pixels in the PNG, unsmoothed; the PNG may have at most " +
                           std::to_string(vexa_draw::window_limit) + " pixels a side")
            ->check(CLI::Range(1, vexa_draw::max_png_scale))
            ->capture_default_str();
    CLI::Option* trace_option = app.add_option(
        "--trace", trace_path,
        "also write a JSON line for every call that reaches the output device's DCI image actions, to a file or - for "
        "standard output");
    app.add_option("--module", options.module_path, "the renderer module file to load")->capture_default_str();
    int threads = 0;
    app.add_option("--threads", threads, "the threads the module may draw one large image on (default: its own)")
        ->check(CLI::Range(1, 64));
    bool version = false;
    // --version draws nothing, so what only drawing uses has no place beside it.
    app.add_flag("--version", version, "print the program's version, the module's and its instruction-set level")
        ->excludes(scene_option)
        ->excludes(output_option)
        ->excludes(scale_option)
        ->excludes(trace_option);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        std::ostringstream text;
        const int exit_code = app.exit(help, text, std::cerr);
        return write_standard_output(text.str(), exit_code);
    } catch (const CLI::ParseError& error) {
        // One line, whatever the parser's message holds.
        std::string message = error.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        vexa_draw::message(std::cerr) << message << "; see vexa-draw --help\n";
        return vexa_draw::exit_usage;
    }
    // The module reads its thread count from the environment when it makes
    // its first renderer, after this.
    if (app.count("--threads")) setenv("TARNWICK_THREADS", std::to_string(threads).c_str(), 1);
    if (version) {
        std::ostringstream text;
        const int exit_code = vexa_draw::print_version(options, text, std::cerr);
        return write_standard_output(text.str(), exit_code);
    }
    if (app.count("SCENE")) options.scene_path = scene_path;
    if (app.count("--trace")) options.trace_path = trace_path;
    return vexa_draw::run(options, std::cerr);
}
