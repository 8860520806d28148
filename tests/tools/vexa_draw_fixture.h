#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "tools/png_file.h"

extern "C" char** environ;

namespace tarnwick_test {

// How a program started with Vexa_Draw_Test::start_vexa_draw ended.
struct Ended_Program {
    int status = 0;  // as waitpid gives it
    std::int64_t peak_kilobytes = 0;  // its largest resident set
};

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

    // Starts vexa-draw in the folder without waiting for it (through the
    // emulator in a cross build, which runs it in the same process), its
    // standard output and error on /dev/null; -1 when it cannot start.
    pid_t start_vexa_draw(const std::vector<std::string>& arguments) const {
        const char* runner = target_runner();
        std::vector<char*> argv;
        if (runner) argv.push_back(const_cast<char*>(runner));
        argv.push_back(const_cast<char*>(VEXA_DRAW_PATH));
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
        pid_t child = 0;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? child : -1;
    }

    static Ended_Program wait_for(pid_t child) {
        Ended_Program ended;
        struct rusage usage {};
        if (wait4(child, &ended.status, 0, &usage) == child) ended.peak_kilobytes = usage.ru_maxrss;
        return ended;
    }

    // How many files `child` holds open in the folder `under` (its
    // outputs, written or to be renamed there), the scene aside.
    static int files_open_in(pid_t child, const std::string& under) {
        std::error_code error;
        int open = 0;
        const std::string descriptors = "/proc/" + std::to_string(child) + "/fd";
        for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
            const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
            if (!error && target.rfind(under, 0) == 0 && target.find("scene.json") == std::string::npos) ++open;
        }
        return open;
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
