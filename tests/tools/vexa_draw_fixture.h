#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "tools/png_file.h"

namespace tarnwick_test {

// Runs the built vexa-draw in a folder of its own, removed afterwards.
class Vexa_Draw_Test : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexa-draw-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // In a cross build "$0" of shell() is a script beside the folder that
        // runs vexa-draw through the emulator.
        program_ = VEXA_DRAW_PATH;
        if (const char* runner = target_runner()) {
            program_ = folder_.string() + "-vexa-draw";
            std::ofstream(program_) << "#!/bin/sh\nexec '" << runner << "' '" << VEXA_DRAW_PATH << "' \"$@\"\n";
            std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
        }
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        if (program_ != VEXA_DRAW_PATH) std::filesystem::remove(program_, ignored);
    }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    std::string write_scene(const std::string& text, const std::string& name = "scene.json") const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    Program_Result vexa_draw(const std::vector<std::string>& arguments) const {
        return run_program(VEXA_DRAW_PATH, arguments, folder_.string());
    }

    // Runs `command` with /bin/sh in the folder, "$0" naming vexa-draw: for
    // pipes, redirections and environment settings.
    Program_Result shell(const std::string& command) const {
        return run_build_machine_program("/bin/sh", {"-c", command, program_}, folder_.string());
    }

    // Draws `scene` with a trace, expecting success.
    Program_Result draw_with_trace(const std::string& scene) const {
        Program_Result result = vexa_draw({write_scene(scene), "-o", path("out.png"), "--trace", path("calls.jsonl")});
        EXPECT_EQ(result.exit_code, 0) << result.standard_error;
        return result;
    }

    Png_File output_png() const {
        Png_File png;
        EXPECT_TRUE(read_png_file(path("out.png"), png));
        return png;
    }

    std::vector<std::string> trace_lines() const {
        std::ifstream in(path("calls.jsonl"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path folder_;
    std::string program_;  // what "$0" of shell() names
};

}  // namespace tarnwick_test
