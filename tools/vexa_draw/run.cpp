#include "vexa_draw/run.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "vexa/loader.h"
#include "vexa_draw/build_report.h"
#include "vexa_draw/demo_scene.h"
#include "vexa_draw/fd_streams.h"
#include "vexa_draw/file_identity.h"
#include "vexa_draw/host_chain.h"
#include "vexa_draw/interrupt_cleanup.h"
#include "vexa_draw/module_path.h"
#include "vexa_draw/output_file.h"
#include "vexa_draw/png_images.h"
#include "vexa_draw/png_writer.h"
#include "vexa_draw/scene_input.h"
#include "vexa_draw/scene_limits.h"
#include "vexa_draw/scene_reader.h"
#include "vexa_draw/trace_writer.h"

namespace vexa_draw {
namespace {

// The scene of `options`, from its file or built in.
class Scene_Source {
public:
    bool open(const Run_Options& options, std::ostream& messages) {
        if (!options.scene_path) return true;
        std::string error;
        input_.emplace();
        if (input_->open(*options.scene_path, error)) return true;
        message(messages) << error << '\n';
        return false;
    }
    std::string name() const { return input_ ? input_->name() : "built-in scene"; }
    std::optional<File_Identity> identity() const { return input_ ? input_->identity() : std::nullopt; }

    // Reads the whole scene once; false after reporting what went wrong.
    // Warnings on the scene's PNG files are reported once, on the read that
    // decodes them.
    bool read(Scene& scene, Draw_Sink* sink, const Scene* checked, std::ostream& messages) {
        std::optional<Scene_Error> error;
        if (input_) {
            std::string problem;
            std::istream* in = input_->rewind(problem);
            if (!in) {
                message(messages) << problem << '\n';
                return false;
            }
            error = read_scene(*in, scene, sink, checked, input_->folder(), &images_);
            // A failed read explains whatever the reader made of the rest.
            if (input_->read_error()) {
                message(messages) << name() << ": the scene cannot be read: " << std::strerror(input_->read_error())
                                  << '\n';
                return false;
            }
        } else {
            error = read_scene(demo_scene_text(), scene, sink, checked, {}, &images_);
        }
        const auto& warnings = images_.warnings();
        for (; warnings_reported_ < warnings.size(); ++warnings_reported_) {
            const Png_Images::Warning& warning = warnings[warnings_reported_];
            message(messages) << "warning: " << name() << ": " << warning.place << ": " << warning.text << '\n';
        }
        if (error) message(messages) << error_line(name(), *error) << '\n';
        return !error;
    }

private:
    std::optional<Scene_Input> input_;
    Png_Images images_;  // shared by both reads, so each PNG file is decoded once
    std::size_t warnings_reported_ = 0;
};

// The identity an output path names, standard output for "-".
std::optional<File_Identity> output_identity(const std::string& path) {
    return path == "-" ? identity_of_descriptor(STDOUT_FILENO) : identity_of_path(path);
}

// Refuses outputs that would overwrite the scene, the module or each other,
// before anything is written. False after reporting the first such output.
bool outputs_are_apart(const Run_Options& options, const Scene_Source& scene, std::ostream& messages) {
    struct Named {
        std::string what;
        std::string path;  // as the user gave it; "-" for standard output
        std::optional<File_Identity> identity;
    };
    // "the PNG out.png", or just "the PNG" where the path is named already.
    const auto described = [](const Named& named, const std::string& named_already) {
        if (named.path == named_already) return named.what;
        return named.what + (named.path == "-" ? " on standard output" : " " + named.path);
    };
    std::vector<Named> inputs;
    if (const auto identity = scene.identity()) inputs.push_back({"the scene", scene.name(), identity});
    if (const auto identity = identity_of_path(loadable_module_path(options.module_path)))
        inputs.push_back({"the module", options.module_path, identity});

    std::vector<std::pair<std::string, std::string>> outputs{{"the PNG", options.output_path}};
    if (options.trace_path) outputs.push_back({"the trace", *options.trace_path});
    for (const auto& [what, path] : outputs) {
        const std::optional<File_Identity> identity = output_identity(path);
        if (!identity) continue;  // opening it reports why
        for (const Named& input : inputs) {
            if (input.identity == identity) {
                message(messages) << (path == "-" ? "standard output" : path) << ": " << what << " would overwrite "
                                  << described(input, path) << "; nothing was written\n";
                return false;
            }
        }
        inputs.push_back({what, path, identity});
    }
    return true;
}

// Refuses a --scale that would make the PNG wider or higher than the largest
// window, before any work is done; false after saying so.
bool scale_is_bounded(const Run_Options& options, const Scene& scene, std::ostream& messages) {
    const std::int64_t width = std::int64_t{scene.width} * options.scale;
    const std::int64_t height = std::int64_t{scene.height} * options.scale;
    if (width <= window_limit && height <= window_limit) return true;
    message(messages) << "--scale " << options.scale << " would make the " << scene.width << " x " << scene.height
                      << " window a PNG of " << width << " x " << height << " pixels, over the limit of "
                      << window_limit << " a side; see vexa-draw --help\n";
    return false;
}

// Opens the module, as the user named it; null after reporting why not.
std::unique_ptr<VT_Module> open_module(const std::string& path, std::ostream& messages) {
    const std::string loaded = loadable_module_path(path);
    std::string error;
    std::unique_ptr<VT_Module> module = VT_Module::open(loaded, error);
    if (!module) message(messages) << module_failure_line(path, loaded, error) << '\n';
    return module;
}

void warn_about_instruction_set(const std::string& report, std::ostream& messages) {
    const Build_Report build = parse_build_report(report);
    if (build.setting_unknown) message(messages) << "warning: " << unknown_setting_line(build) << '\n';
}

int draw(const Run_Options& options, std::ostream& messages) {
    Scene_Source source;
    if (!source.open(options, messages)) return exit_bad_scene;
    if (!outputs_are_apart(options, source, messages)) return exit_output_failure;

    Scene scene;
    if (!source.read(scene, nullptr, nullptr, messages)) return exit_bad_scene;
    if (!scale_is_bounded(options, scene, messages)) return exit_usage;

    std::string error;
    std::unique_ptr<VT_Module> module = open_module(options.module_path, messages);
    if (!module) return exit_module_failure;
    Host_Chain::Failure failure{};
    std::unique_ptr<Host_Chain> chain =
        Host_Chain::create(std::move(module), scene, source.name(), messages, error, failure);
    if (!chain) {
        message(messages) << error << '\n';
        return failure == Host_Chain::Failure::module ? exit_module_failure : exit_output_failure;
    }
    warn_about_instruction_set(chain->build_report(), messages);

    // Nothing is created before this point; from here a failure removes only
    // the temporary files.
    Output_File picture;
    if (!picture.open(options.output_path, error)) {
        message(messages) << error << '\n';
        return exit_output_failure;
    }
    Output_File trace_file;
    std::optional<Fd_Output_Buffer> trace_buffer;
    std::optional<std::ostream> trace_stream;
    std::optional<Trace_Writer> trace;
    if (options.trace_path) {
        if (!trace_file.open(*options.trace_path, error)) {
            message(messages) << error << '\n';
            return exit_output_failure;
        }
        trace_buffer.emplace(trace_file.descriptor());
        trace_stream.emplace(&*trace_buffer);
        trace.emplace(*trace_stream);
        chain->device().set_observer(&*trace);
    }

    // The chain holds its own contours now; the first read's clips are kept
    // for their names, which the second read checks its draws against.
    for (auto& clip : scene.clips) Clip_Contours().swap(clip.second);
    Scene drawn;
    const bool drawn_whole = source.read(drawn, chain.get(), &scene, messages);
    chain->device().set_observer(nullptr);
    if (!drawn_whole) return exit_bad_scene;
    if (const std::string loss = chain->drawing_loss(); !loss.empty()) {
        message(messages) << loss << "; nothing was written\n";
        return exit_output_failure;
    }

    if (trace_buffer && !trace_buffer->flush()) {
        message(messages) << trace_file.name() << ": " << std::strerror(trace_buffer->write_error()) << '\n';
        return exit_output_failure;
    }
    if (!write_png(picture.descriptor(), picture.name(), chain->device().buffer(), scene.color_system, scene.palette,
                   options.scale, error)) {
        message(messages) << error << '\n';
        return exit_output_failure;
    }
    const bool committed =
        options.trace_path ? commit_outputs({&picture, &trace_file}, error) : commit_outputs({&picture}, error);
    if (!committed) {
        message(messages) << error << '\n';
        return exit_output_failure;
    }
    return exit_success;
}

}  // namespace

std::ostream& message(std::ostream& messages) { return messages << "vexa-draw: "; }

int run(const Run_Options& options, std::ostream& messages) {
    install_interrupt_cleanup();
    try {
        return draw(options, messages);
    } catch (const std::bad_alloc&) {
        message(messages) << "not enough memory; nothing was written\n";
        return exit_output_failure;
    } catch (const std::exception& failure) {
        // The library's own failures (a file system error, say) are one line too.
        message(messages) << failure.what() << "; nothing was written\n";
        return exit_output_failure;
    }
}

int print_version(const Run_Options& options, std::ostream& out, std::ostream& messages) {
    out << "vexa-draw " << VEXA_DRAW_VERSION << '\n';
    std::unique_ptr<VT_Module> module = open_module(options.module_path, messages);
    if (!module) return exit_module_failure;
    std::string error;
    Scene scene;
    scene.width = 1;
    scene.height = 1;
    Host_Chain::Failure failure{};
    std::unique_ptr<Host_Chain> chain = Host_Chain::create(std::move(module), scene, "", messages, error, failure);
    if (!chain) {
        message(messages) << error << '\n';
        return failure == Host_Chain::Failure::module ? exit_module_failure : exit_output_failure;
    }
    const Build_Report build = parse_build_report(chain->build_report());
    out << "module " << options.module_path << ' ' << (build.version.empty() ? "(version not given)" : build.version)
        << '\n';
    out << "instruction set " << (build.instruction_set.empty() ? "(not given)" : build.instruction_set) << '\n';
    out << "threads " << (build.threads.empty() ? "(not given)" : build.threads) << '\n';
    if (build.setting_unknown) out << "warning: " << unknown_setting_line(build) << '\n';
    return exit_success;
}

}  // namespace vexa_draw
