// vexa-draw's outputs: written whole or not at all, never over the scene, the
// module or each other, never into a descriptor that standard output or error
// should have held, through symbolic links as a shell writes, and devices and
// pipes written in place, never removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tools/vexa_draw_fixture.h"

namespace {

using tarnwick_test::Png_File;
using tarnwick_test::Program_Result;

const std::string small_scene = R"({"window": [2, 1], "draws": [{"at": [0, 0], "index8": [[1, 2]]}]})";

class VexaDrawOutputs : public tarnwick_test::Vexa_Draw_Test {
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

TEST_F(VexaDrawOutputs, ADeviceThatFailsIsReportedAndKept) {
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

TEST_F(VexaDrawOutputs, APipeAndStandardOutputTakeThePngAsItIsWritten) {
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

class VexaDrawRefusedOutputs : public tarnwick_test::Vexa_Draw_Test,
                               public ::testing::WithParamInterface<Refused_Outputs> {};

TEST_P(VexaDrawRefusedOutputs, AreRefusedBeforeAnythingIsWritten) {
    const std::string scene = write_scene(small_scene);
    ASSERT_EQ(::symlink("scene.json", path("link.json").c_str()), 0);
    ASSERT_EQ(::symlink("new.png", path("dangling.png").c_str()), 0);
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
    EXPECT_EQ(files(), (std::vector<std::string>{"dangling.png", "link.json", "scene.json"}));
}

INSTANTIATE_TEST_SUITE_P(
    ByFileIdentity, VexaDrawRefusedOutputs,
    ::testing::Values(
        Refused_Outputs{"TraceIsTheScene", {"-o", "@out.png", "--trace", "@scene.json"}, "the trace"},
        Refused_Outputs{"PngIsTheSceneByALink", {"-o", "@link.json"}, "the PNG"},
        Refused_Outputs{"PngIsTheSceneByAnotherSpelling", {"-o", "@./scene.json"}, "the PNG"},
        Refused_Outputs{"TraceIsTheNewPng", {"-o", "@x", "--trace", "@./x"}, "the trace"},
        Refused_Outputs{"PngIsTheModule", {"-o", TARNWICK_MODULE_PATH}, "the PNG"},
        // The link names the file a write through it would create.
        Refused_Outputs{"TraceIsWhereADanglingLinkPoints", {"-o", "@dangling.png", "--trace", "@new.png"}, "the trace"},
        Refused_Outputs{"BothOnStandardOutput", {"-o", "-", "--trace", "-"}, "the trace"}),
    [](const ::testing::TestParamInfo<Refused_Outputs>& info) { return std::string(info.param.name); });

struct Closed_Descriptor {
    const char* name;
    const char* command;  // run by the shell in the test's folder, "$0" naming vexa-draw
    int exit_code;
    const char* message;  // how standard error ends, when it is open
    std::vector<std::string> files;  // the folder afterwards
};

void PrintTo(const Closed_Descriptor& closed, std::ostream* out) { *out << closed.name; }

class VexaDrawClosedDescriptors : public tarnwick_test::Vexa_Draw_Test,
                                  public ::testing::WithParamInterface<Closed_Descriptor> {};

// A descriptor of 0, 1 or 2 that the program was started without is never
// taken by a file it opens: what was meant for it fails there, as it would
// have, and no output holds what another should.
TEST_P(VexaDrawClosedDescriptors, TakeNoOutputInTheirPlace) {
    // An establish while drawing rejects "Magic Color": a message once the
    // outputs are open.
    write_scene(R"({"window": [3, 1], "color_system": "indexed",
        "draws": [{"establish": {"Magic Color": 300}}, {"at": [0, 0], "index8": [[1, 2, 3]]}]})");
    const Program_Result result = shell(GetParam().command);
    EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.standard_error;
    const std::string& message = result.standard_error;
    const std::string ending = GetParam().message;
    EXPECT_TRUE(message.size() >= ending.size() &&
                message.compare(message.size() - ending.size(), ending.size(), ending) == 0)
        << message;
    EXPECT_EQ(files(), GetParam().files);
    // Whatever was written is whole: the PNG a PNG, the trace its lines.
    if (std::filesystem::exists(path("out.png"))) {
        Png_File png;
        EXPECT_TRUE(tarnwick_test::read_png_file(path("out.png"), png)) << contents(path("out.png")).substr(0, 80);
    }
    for (const std::string& line : trace_lines()) EXPECT_EQ(line.rfind("{\"slot\": ", 0), 0u) << line;
}

INSTANTIATE_TEST_SUITE_P(
    ZeroOneTwo, VexaDrawClosedDescriptors,
    // The first uses the built-in scene, so that the trace is the first file opened.
    ::testing::Values(Closed_Descriptor{"StandardOutputForThePng",
                                        R"("$0" -o - --trace calls.jsonl >&-)",
                                        3,
                                        "vexa-draw: standard output: Bad file descriptor\n",
                                        {"scene.json"}},
                      Closed_Descriptor{"StandardOutputForVersion",
                                        R"("$0" --version >&-)",
                                        3,
                                        "vexa-draw: standard output: Bad file descriptor\n",
                                        {"scene.json"}},
                      Closed_Descriptor{"StandardErrorWithAMessageWhileDrawing",
                                        R"("$0" - -o out.png --trace calls.jsonl < scene.json 2>&-)",
                                        0,
                                        "",
                                        {"calls.jsonl", "out.png", "scene.json"}},
                      Closed_Descriptor{"StandardInputForTheScene",
                                        R"("$0" - -o out.png <&-)",
                                        2,
                                        "vexa-draw: standard input: the scene cannot be read: Bad file descriptor\n",
                                        {"scene.json"}},
                      Closed_Descriptor{"AllThree",
                                        R"("$0" scene.json -o out.png --trace calls.jsonl <&- >&- 2>&-)",
                                        0,
                                        "",
                                        {"calls.jsonl", "out.png", "scene.json"}}),
    [](const ::testing::TestParamInfo<Closed_Descriptor>& info) { return std::string(info.param.name); });

TEST_F(VexaDrawOutputs, ASymbolicLinkThatPointsNowhereIsWrittenThroughAsAShellDoes) {
    const std::string scene = write_scene(small_scene);
    std::filesystem::create_directory(path("pictures"));
    ASSERT_EQ(::symlink("pictures/new.png", path("link.png").c_str()), 0);
    ASSERT_EQ(::symlink("link.png", path("link-to-link.png").c_str()), 0);
    ASSERT_EQ(::symlink("no-folder/new.png", path("into-nothing.png").c_str()), 0);
    auto is_link = [&](const std::string& name) {
        struct stat status {};
        return ::lstat(path(name).c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    };

    // Through two links to a file that does not exist yet: the file is made.
    Program_Result result = vexa_draw({scene, "-o", path("link-to-link.png"), "--trace", path("link.png")});
    EXPECT_EQ(result.exit_code, 3) << "the trace and the PNG are one file";
    result = vexa_draw({scene, "-o", path("link-to-link.png")});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    Png_File png;
    EXPECT_TRUE(tarnwick_test::read_png_file(path("pictures/new.png"), png));
    EXPECT_TRUE(is_link("link.png") && is_link("link-to-link.png"));

    // Into a folder that does not exist: refused as a shell refuses it.
    result = vexa_draw({scene, "-o", path("into-nothing.png")});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.standard_error, "vexa-draw: " + path("into-nothing.png") + ": No such file or directory\n");
    EXPECT_TRUE(is_link("into-nothing.png"));
    EXPECT_EQ(files(),
              (std::vector<std::string>{"into-nothing.png", "link-to-link.png", "link.png", "pictures", "scene.json"}));
}

// The outputs' temporary files, unnamed where the file system has them and
// named where it has not, which VEXA_DRAW_NAMED_TEMPORARIES=1 stands in for.
struct Temporaries {
    const char* name;
    bool named;
};

void PrintTo(const Temporaries& temporaries, std::ostream* out) { *out << temporaries.name; }

class VexaDrawTemporaries : public VexaDrawOutputs, public ::testing::WithParamInterface<Temporaries> {
protected:
    void SetUp() override {
        VexaDrawOutputs::SetUp();
        if (GetParam().named)
            ::setenv("VEXA_DRAW_NAMED_TEMPORARIES", "1", 1);
        else
            ::unsetenv("VEXA_DRAW_NAMED_TEMPORARIES");
    }
    void TearDown() override {
        ::unsetenv("VEXA_DRAW_NAMED_TEMPORARIES");
        VexaDrawOutputs::TearDown();
    }

    // The hidden temporary files in `folder`.
    std::vector<std::string> temporary_files(const std::string& folder = "") const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path(folder))) {
            const std::string name = entry.path().filename();
            if (name.front() == '.' && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
                names.push_back(name);
        }
        return names;
    }

    // Starts vexa-draw on a scene large enough that drawing and writing take
    // a while at any build's speed, and stops it once it holds `outputs`
    // files open in `folder`; -1 when it never did.
    pid_t start_and_stop_while_writing(const std::vector<std::string>& arguments, int outputs,
                                       const std::string& folder) {
        write_scene(R"({"window": [4096, 4096], "clear": [1, 2, 3, 255],
            "draws": [{"at": [0, 0], "rgb32": [[[9, 9, 9, 255]]]}]})");
        const pid_t child = start_vexa_draw(arguments);
        if (child < 0) return -1;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (files_open_in(child, path(folder)) < outputs) {
            int status = 0;
            if (std::chrono::steady_clock::now() > give_up || waitpid(child, &status, WNOHANG) != 0) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(child, SIGSTOP);
        return child;
    }
};

INSTANTIATE_TEST_SUITE_P(Kinds, VexaDrawTemporaries,
                         ::testing::Values(Temporaries{"Unnamed", false}, Temporaries{"Named", true}),
                         [](const ::testing::TestParamInfo<Temporaries>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(VexaDrawTemporaries, AnExistingFileIsReplacedWholeOrLeftAsItWas) {
    const std::string scene = write_scene(small_scene);
    std::ofstream(path("out.png")) << "old picture";
    ASSERT_EQ(::chmod(path("out.png").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("out.png", path("link.png").c_str()), 0);

    // The trace cannot be written: the picture stays as it was.
    Program_Result result = vexa_draw({scene, "-o", path("out.png"), "--trace", path("no-folder/calls.jsonl")});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(contents(path("out.png")), "old picture");
    EXPECT_EQ(files(), (std::vector<std::string>{"link.png", "out.png", "scene.json"}));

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

// Names up to the longest a folder takes are written, their temporary
// names shortened to fit; a longer one is refused before anything is drawn,
// and the other output's old file stays.
TEST_P(VexaDrawTemporaries, NamesUpToTheLongestAreWrittenAndLongerOnesRefusedBeforeDrawing) {
    const std::string scene = write_scene(small_scene);
    const long longest = ::pathconf(path("").c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 20);
    const std::string longest_name(static_cast<std::size_t>(longest), 'a');
    const std::string too_long(static_cast<std::size_t>(longest) + 1, 'b');

    std::ofstream(path("calls.jsonl")) << "old trace";
    Program_Result result = vexa_draw({scene, "-o", path(longest_name), "--trace", path("calls.jsonl")});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    Png_File png;
    EXPECT_TRUE(tarnwick_test::read_png_file(path(longest_name), png));
    EXPECT_NE(contents(path("calls.jsonl")), "old trace");

    std::ofstream(path("calls.jsonl")) << "old trace";
    result = vexa_draw({scene, "-o", path(too_long), "--trace", path("calls.jsonl")});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.standard_error, "vexa-draw: " + path(too_long) + ": File name too long\n");
    EXPECT_EQ(contents(path("calls.jsonl")), "old trace");
    EXPECT_EQ(files(), (std::vector<std::string>{longest_name, "calls.jsonl", "scene.json"}));
}

// Both outputs are whole and named beside their targets before either
// replaces an old file: when one of them can no longer be put in place (its
// folder went away while the picture was drawn), the other's old file stays.
TEST_P(VexaDrawTemporaries, AnOutputThatCannotBePutInPlaceLeavesTheOtherOldFile) {
    for (const bool png_folder_goes : {true, false}) {
        SCOPED_TRACE(png_folder_goes ? "the PNG's folder goes" : "the trace's folder goes");
        std::filesystem::create_directory(path("png"));
        std::filesystem::create_directory(path("trace"));
        std::ofstream(path("png/out.png")) << "old picture";
        std::ofstream(path("trace/calls.jsonl")) << "old trace";
        const pid_t child = start_and_stop_while_writing(
            {"scene.json", "-o", "png/out.png", "--trace", "trace/calls.jsonl"}, 1, path("trace/"));
        ASSERT_GT(child, 0) << "the program never opened its outputs";
        const std::string going = png_folder_goes ? "png" : "trace";
        const std::string staying = png_folder_goes ? "trace/calls.jsonl" : "png/out.png";
        const std::string old_contents = contents(path(staying));
        std::filesystem::remove_all(path(going));
        ::kill(child, SIGCONT);
        const tarnwick_test::Ended_Program ended = wait_for(child);
        ASSERT_TRUE(WIFEXITED(ended.status));
        EXPECT_EQ(WEXITSTATUS(ended.status), 3);
        EXPECT_TRUE(contents(path(staying)) == old_contents) << staying << " was replaced";
        EXPECT_TRUE(temporary_files(png_folder_goes ? "trace" : "png").empty());
        std::filesystem::remove_all(path("png"));
        std::filesystem::remove_all(path("trace"));
    }
}

TEST_P(VexaDrawTemporaries, ARenderInterruptedMidwayLeavesNoPartialOutput) {
    for (const int signal_number : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal_number));
        const pid_t child =
            start_and_stop_while_writing({"scene.json", "-o", "out.png", "--trace", "calls.jsonl"}, 2, path(""));
        ASSERT_GT(child, 0) << "the program never opened its outputs";
        // Named temporary files are there to be seen while it writes.
        EXPECT_EQ(temporary_files().size(), GetParam().named ? 2u : 0u);
        ::kill(child, signal_number);
        ::kill(child, SIGCONT);
        const tarnwick_test::Ended_Program ended = wait_for(child);
        ASSERT_TRUE(WIFSIGNALED(ended.status));
        EXPECT_EQ(WTERMSIG(ended.status), signal_number);
        // Caught signals remove the temporary files, and unnamed ones vanish
        // with the process; only a named one outlives SIGKILL.
        const bool left_behind = GetParam().named && signal_number == SIGKILL;
        EXPECT_EQ(temporary_files().size(), left_behind ? 2u : 0u);
        for (const std::string& name : temporary_files()) std::filesystem::remove(path(name));
        EXPECT_EQ(files(), std::vector<std::string>{"scene.json"});
    }
}

}  // namespace
