#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace vexa_draw {

struct Run_Options {
    std::optional<std::string> scene_path;  // none: the built-in scene; "-": standard input
    std::string output_path = "vexa-draw.png";  // "-": standard output
    int scale = 1;  // each pixel as a square of scale x scale in the PNG
    std::optional<std::string> trace_path;  // "-": standard output
    std::string module_path;
};

// The program's exit codes.
enum Exit_Code : int {
    exit_success = 0,
    exit_module_failure = 1,  // the module cannot be loaded, lacks its export or makes no renderer
    exit_bad_scene = 2,  // the scene cannot be read, or is not a good scene
    exit_output_failure = 3,  // an output cannot be written, is refused, or memory ran out while drawing
    exit_usage = 64,  // the command line is not understood
};

// Begins a line on `messages` in the one form of every message of the
// program: "vexa-draw: ", then the paths concerned, each once, and what
// happened.
std::ostream& message(std::ostream& messages);

// Reads and checks the scene, loads the module, draws the scene through it
// and writes the PNG (and the trace when asked for). Every failure is one
// line on `messages`, and leaves every existing file as it was.
int run(const Run_Options& options, std::ostream& messages);

// Prints the program's version, the module file `options` would load, its
// version and the instruction-set level its renderer chose.
int print_version(const Run_Options& options, std::ostream& out, std::ostream& messages);

}  // namespace vexa_draw
