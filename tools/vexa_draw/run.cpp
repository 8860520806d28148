#include "vexa_draw/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

#include "vexa/loader.h"
#include "vexa_draw/demo_scene.h"
#include "vexa_draw/host_chain.h"
#include "vexa_draw/png_writer.h"
#include "vexa_draw/scene_reader.h"
#include "vexa_draw/trace_writer.h"

namespace vexa_draw {
namespace {

// Reads the scene of `options` once; false after reporting what went wrong.
bool read_scene_source(const Run_Options& options, Scene& scene, Draw_Sink* sink, const Scene* checked,
                       std::ostream& messages) {
    const std::string source = options.scene_path ? *options.scene_path : "built-in scene";
    std::optional<Scene_Error> error;
    if (options.scene_path) {
        std::ifstream in(*options.scene_path, std::ios::binary);
        if (!in) {
            messages << source << ": the scene cannot be read: " << std::strerror(errno) << '\n';
            return false;
        }
        error = read_scene(in, scene, sink, checked);
    } else {
        error = read_scene(demo_scene_text(), scene, sink, checked);
    }
    if (error) messages << error_line(source, *error) << '\n';
    return !error;
}

// Removes the outputs written so far when the run fails.
class Output_Files {
public:
    explicit Output_Files(const Run_Options& options) : options_(options) {}
    ~Output_Files() {
        if (kept_) return;
        if (trace_opened_) std::remove(options_.trace_path->c_str());
    }
    void trace_opened() noexcept { trace_opened_ = true; }
    void keep() noexcept { kept_ = true; }

private:
    const Run_Options& options_;
    bool trace_opened_ = false;
    bool kept_ = false;
};

int draw(const Run_Options& options, std::ostream& messages) {
    Scene scene;
    if (!read_scene_source(options, scene, nullptr, nullptr, messages)) return exit_bad_scene;

    std::string error;
    std::unique_ptr<VT_Module> module = VT_Module::open(options.module_path, error);
    if (!module) {
        messages << error << '\n';
        return exit_module_failure;
    }
    Host_Chain::Failure failure{};
    std::unique_ptr<Host_Chain> chain = Host_Chain::create(std::move(module), scene, error, failure);
    if (!chain) {
        messages << "vexa-draw: " << error << '\n';
        return failure == Host_Chain::Failure::module ? exit_module_failure : exit_output_failure;
    }

    Output_Files outputs(options);
    std::ofstream trace_file;
    std::optional<Trace_Writer> trace;
    if (options.trace_path) {
        trace_file.open(*options.trace_path, std::ios::binary | std::ios::trunc);
        if (!trace_file) {
            messages << *options.trace_path << ": " << std::strerror(errno) << '\n';
            return exit_output_failure;
        }
        outputs.trace_opened();
        trace.emplace(trace_file);
        chain->device().set_observer(&*trace);
    }

    // The chain holds its own contours now; the first read's clips are kept
    // for their names, which the second read checks its draws against.
    for (auto& clip : scene.clips) Clip_Contours().swap(clip.second);
    Scene drawn;
    const bool drawn_whole = read_scene_source(options, drawn, chain.get(), &scene, messages);
    chain->device().set_observer(nullptr);
    if (!drawn_whole) return exit_bad_scene;

    if (options.trace_path) {
        trace_file.close();
        if (!trace_file) {
            messages << *options.trace_path << ": the trace could not be written\n";
            return exit_output_failure;
        }
    }
    if (!write_png(options.output_path, chain->device().buffer(), scene.color_system, scene.palette, options.scale,
                   error)) {
        messages << error << '\n';
        return exit_output_failure;
    }
    outputs.keep();
    return exit_success;
}

}  // namespace

int run(const Run_Options& options, std::ostream& messages) {
    try {
        return draw(options, messages);
    } catch (const std::bad_alloc&) {
        messages << "vexa-draw: not enough memory\n";
        return exit_output_failure;
    }
}

}  // namespace vexa_draw
