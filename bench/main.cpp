// The benchmark program: every writer and forwarder of the renderer, 32 x 32
// sprites through the module file, and the references (memcpy, SDL2,
// pixman, compiler-vectorised loops) side by side in one run. See
// bench/README.md for how to run it and what each benchmark measures.
#include <SDL.h>
#include <pixman.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "timing.h"

namespace {

std::string cpu_model() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
        }
    }
    return "unknown";
}

std::string compiler() {
#if defined(__clang__)
    return "clang " __clang_version__;
#else
    return "g++ " __VERSION__;
#endif
}

std::string sdl_version() {
    SDL_version v;
    SDL_GetVersion(&v);
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The value of --name=value among the arguments, or `otherwise`.
std::string flag_value(int argc, char** argv, const std::string& name, const std::string& otherwise) {
    const std::string prefix = "--" + name + "=";
    std::string value = otherwise;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(prefix, 0) == 0) value = argument.substr(prefix.size());
    }
    return value;
}

// Google Benchmark writes the context before the first benchmark runs; the
// peak memory of the whole run is known only after the last, so it is put
// into the context of the finished JSON file here.
void add_peak_memory(const std::string& path, long kib) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    const std::string key = "\"context\": {";
    const auto at = json.find(key);
    if (at == std::string::npos) {
        std::fprintf(stderr, "%s: no context to add the peak memory to\n", path.c_str());
        return;
    }
    json.insert(at + key.size(), "\n    \"peak_rss_kib\": " + std::to_string(kib) + ",");
    std::ofstream(path) << json;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = flag_value(argc, argv, "benchmark_out", "");
    const std::string out_format = flag_value(argc, argv, "benchmark_out_format", "json");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::string levels;
    for (const tarnwick::Instruction_Set level : tarnwick::offered_instruction_sets())
        levels += std::string(levels.empty() ? "" : ",") + tarnwick::instruction_set_name(level);
    benchmark::AddCustomContext("cpu_model", cpu_model());
    benchmark::AddCustomContext("compiler", compiler());
    benchmark::AddCustomContext("tarnwick_levels", levels);
    benchmark::AddCustomContext("tarnwick_selected_level",
                                tarnwick::instruction_set_name(tarnwick::selected_instruction_set()));
    // A TARNWICK_ISA that names no level caps nothing; the tables must not
    // pass for capped ones.
    if (const char* setting = std::getenv("TARNWICK_ISA"); !tarnwick::instruction_set_setting_known(setting)) {
        std::fprintf(stderr, "warning: TARNWICK_ISA=\"%s\" names no instruction-set level, so it caps nothing\n",
                     setting);
        benchmark::AddCustomContext("tarnwick_isa_setting", std::string("unknown: ") + setting);
    }
    benchmark::AddCustomContext("sdl_version", sdl_version());
    benchmark::AddCustomContext("pixman_version", pixman_version_string());

    tarnwick_bench::register_writer_benchmarks();
    tarnwick_bench::register_forwarder_benchmarks();
    tarnwick_bench::register_sprite_benchmarks();
    tarnwick_bench::register_baseline_benchmarks();
    tarnwick_bench::register_sdl_benchmarks();
    tarnwick_bench::register_pixman_benchmarks();
    tarnwick_bench::register_mask_build_benchmarks();
    tarnwick_bench::register_sprite_cost_benchmarks();
    tarnwick_bench::register_thread_benchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const long peak = peak_rss_kib();
    std::fprintf(stderr, "peak memory (ru_maxrss): %ld KiB\n", peak);
    if (!out.empty() && out_format == "json") add_peak_memory(out, peak);
    return 0;
}
