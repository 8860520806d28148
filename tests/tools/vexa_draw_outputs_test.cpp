// vexa-draw's outputs: written whole or not at all, never over the scene, the
// module or each other, and devices and pipes written in place, never removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tools/vexa_draw_fixture.h"

extern char** environ;

namespace {

using tarnwick_test::Png_File;
using tarnwick_test::Program_Result;

const std::string small_scene = R"({"window": [2, 1], "draws": [{"at": [0, 0], "index8": [[1, 2]]}]})";

class Vexa_Draw_Outputs : public tarnwick_test::Vexa_Draw_Test {
protected:
    // A character device node in the test's folder, as the kernel's null
    // (1, 3) or full (1, 7) device.
    std::string device(const std::string& name, unsigned minor) const {
        const std::string node = path(name);
        if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return {};
        return node;
    }
    static bool is_character_device(const std::string& node) {
        struct stat status {};
        return ::lstat(node.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
    }
};

TEST_F(Vexa_Draw_Outputs, a_device_that_fails_is_reported_and_kept) {
    const std::string scene = write_scene(small_scene);
    const std::string full = device("full", 7);
    const std::string null = device("null", 3);
    if (full.empty() || null.empty()) GTEST_SKIP() << "mknod is not permitted here";

    // -o on a device that refuses the bytes.
    Program_Result result = vexa_draw({scene, "-o", full});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.standard_error, "vexa-draw: " + full + ": No space left on device\n");
    EXPECT_TRUE(is_character_device(full));

    // A trace on a device, and a PNG that cannot be written.
    result = vexa_draw({scene, "--trace", null, "-o", path("no-folder/out.png")});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_TRUE(is_character_device(null));

    // A device that takes everything: written in place, still a device.
    result = vexa_draw({scene, "-o", null, "--trace", path("calls.jsonl")});
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_TRUE(is_character_device(null));
    EXPECT_EQ(files(), (std::vector<std::string>{"calls.jsonl", "full", "null", "scene.json"}));
}

TEST_F(Vexa_Draw_Outputs, a_pipe_and_standard_output_take_the_png_as_it_is_written) {
    const std::string scene = write_scene(small_scene);
    ASSERT_EQ(vexa_draw({scene, "-o", path("file.png")}).exit_code, 0);
    const std::string picture = contents(path("file.png"));
    ASSERT_FALSE(picture.empty());

    const Program_Result standard_output = vexa_draw({scene, "-o", "-"});
    EXPECT_EQ(standard_output.exit_code, 0) << standard_output.standard_error;
    EXPECT_EQ(standard_output.standard_output, picture);

    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const Program_Result fifo =
        shell("cat fifo > from-fifo.png & \"$0\" scene.json -o fifo; status=$?; wait; exit $status");
    EXPECT_EQ(fifo.exit_code, 0) << fifo.standard_error;
    EXPECT_EQ(contents(path("from-fifo.png")), picture);
    struct stat status {};
    EXPECT_TRUE(::lstat(path("fifo").c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
}

struct Refused_Outputs {
    const char* name;
    std::vector<std::string> arguments;  // after the scene; "@" is the test's folder
    const char* refused;  // the output named in the message
};

void PrintTo(const Refused_Outputs& outputs, std::ostream* out) { *out << outputs.name; }

class Vexa_Draw_Refused_Outputs : public tarnwick_test::Vexa_Draw_Test,
                                  public ::testing::WithParamInterface<Refused_Outputs> {};

TEST_P(Vexa_Draw_Refused_Outputs, are_refused_before_anything_is_written) {
    const std::string scene = write_scene(small_scene);
    ASSERT_EQ(::symlink("scene.json", path("link.json").c_str()), 0);
    std::vector<std::string> arguments{scene};
    for (std::string argument : GetParam().arguments) {
        if (const auto at = argument.find('@'); at != std::string::npos) argument.replace(at, 1, path(""));
        arguments.push_back(argument);
    }
    const Program_Result result = vexa_draw(arguments);
    EXPECT_EQ(result.exit_code, 3);
    const std::string& message = result.standard_error;
    EXPECT_NE(message.find(std::string(": ") + GetParam().refused + " would overwrite "), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(contents(scene), small_scene);
    EXPECT_EQ(files(), (std::vector<std::string>{"link.json", "scene.json"}));
}

INSTANTIATE_TEST_SUITE_P(
    By_File_Identity, Vexa_Draw_Refused_Outputs,
    ::testing::Values(Refused_Outputs{"trace_is_the_scene", {"-o", "@out.png", "--trace", "@scene.json"}, "the trace"},
                      Refused_Outputs{"png_is_the_scene_by_a_link", {"-o", "@link.json"}, "the PNG"},
                      Refused_Outputs{"png_is_the_scene_by_another_spelling", {"-o", "@./scene.json"}, "the PNG"},
                      Refused_Outputs{"trace_is_the_new_png", {"-o", "@x", "--trace", "@./x"}, "the trace"},
                      Refused_Outputs{"png_is_the_module", {"-o", TARNWICK_MODULE_PATH}, "the PNG"},
                      Refused_Outputs{"both_on_standard_output", {"-o", "-", "--trace", "-"}, "the trace"}),
    [](const ::testing::TestParamInfo<Refused_Outputs>& info) { return std::string(info.param.name); });

TEST_F(Vexa_Draw_Outputs, an_existing_file_is_replaced_whole_or_left_as_it_was) {
    const std::string scene = write_scene(small_scene);
    std::ofstream(path("out.png")) << "old picture";
    ASSERT_EQ(::chmod(path("out.png").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("out.png", path("link.png").c_str()), 0);

    // The trace cannot be written: the picture stays as it was.
    Program_Result result = vexa_draw({scene, "-o", path("out.png"), "--trace", path("no-folder/calls.jsonl")});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(contents(path("out.png")), "old picture");

    // Through a link: the file it points to is replaced, the link stays,
    // and the file keeps its permissions.
    result = vexa_draw({scene, "-o", path("link.png")});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    Png_File png;
    ASSERT_TRUE(tarnwick_test::read_png_file(path("out.png"), png));
    EXPECT_EQ(png.width, 2u);
    struct stat status {};
    ASSERT_EQ(::lstat(path("link.png").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(::stat(path("out.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(files(), (std::vector<std::string>{"link.png", "out.png", "scene.json"}));
}

// Starts vexa-draw without waiting for it (through the emulator in a cross
// build, which runs it in the same process).
pid_t start_vexa_draw(const std::vector<std::string>& arguments) {
    const char* runner = tarnwick_test::target_runner();
    std::vector<char*> argv;
    if (runner) argv.push_back(const_cast<char*>(runner));
    argv.push_back(const_cast<char*>(VEXA_DRAW_PATH));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return child;
}

// Whether `child` holds a file open in `folder` (a temporary output).
bool writes_into(pid_t child, const std::string& folder) {
    std::error_code error;
    const std::string descriptors = "/proc/" + std::to_string(child) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(folder, 0) == 0 && target.find("scene.json") == std::string::npos) return true;
    }
    return false;
}

TEST_F(Vexa_Draw_Outputs, a_render_killed_midway_leaves_no_partial_output) {
    // Large enough that drawing and writing take a while at any build's speed.
    const std::string scene = write_scene(R"({"window": [8192, 8192], "clear": [1, 2, 3, 255],
        "draws": [{"at": [0, 0], "rgb32": [[[9, 9, 9, 255]]]}]})");
    for (const int signal_number : {SIGTERM, SIGKILL}) {
        const pid_t child = start_vexa_draw({scene, "-o", path("out.png"), "--trace", path("calls.jsonl")});
        ASSERT_GT(child, 0);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool writing = false;
        int status = 0;
        while (!(writing = writes_into(child, path(""))) && std::chrono::steady_clock::now() < give_up &&
               waitpid(child, &status, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(writing) << "the program never opened its outputs";
        ::kill(child, signal_number);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!WIFSIGNALED(status)) {
            // It finished first: then both outputs are whole.
            EXPECT_EQ(WEXITSTATUS(status), 0);
            Png_File png;
            EXPECT_TRUE(tarnwick_test::read_png_file(path("out.png"), png));
            continue;
        }
        EXPECT_EQ(WTERMSIG(status), signal_number);
        // No temporary file is left either: caught signals remove it, and an
        // unnamed one vanishes with the process.
        EXPECT_EQ(files(), std::vector<std::string>{"scene.json"}) << strsignal(signal_number);
    }
}

}  // namespace
