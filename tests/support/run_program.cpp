/*
 * Starts a program with its two output streams redirected into temporary files, waits for it to
 * end, then reads the files back into the result. Both public functions lead to one helper and
 * differ only in the runner they hand it. The files are read after the wait, so they hold all the
 * program itself wrote, and are deleted when the helper returns.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace tarnwick_test {
namespace {

// A file the program's output goes to, removed afterwards. Files rather than
// pipes, so a program that writes much to both streams cannot block.
class Capture_File {
public:
    Capture_File() {
        const char* folder = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkstemp needs the six trailing X's and
        // overwrites them in place with the name it picked, so path_ then names the real file.
        path_ = std::string(folder && *folder ? folder : "/tmp") + "/tarnwick-capture-XXXXXX";
        descriptor_ = mkstemp(path_.data());
        if (descriptor_ < 0) throw std::runtime_error("cannot make a capture file in " + path_);
    }
    ~Capture_File() {
        close(descriptor_);
        unlink(path_.c_str());
    }
    // A copy would close the same descriptor and unlink the same path a second time.
    Capture_File(const Capture_File&) = delete;
    Capture_File& operator=(const Capture_File&) = delete;

    int descriptor() const noexcept { return descriptor_; }
    std::string contents() const {
        // Opened anew by path to read from the start: the child's writes move the offset that
        // descriptor_ shares.
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string path_;
    int descriptor_ = -1;
};

}  // namespace

// The choice is fixed at compile time by the macro.
const char* target_runner() noexcept {
#ifdef TARNWICK_TARGET_RUNNER
    return TARNWICK_TARGET_RUNNER;
#else
    return nullptr;
#endif
}

namespace {

// Runs `program`, through `runner` when it is not null.
Program_Result run_through(const char* runner, const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& working_directory) {
    Capture_File output;
    Capture_File errors;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output.descriptor(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.descriptor(), STDERR_FILENO);
    // The change of directory happens in the child before the program is started, so a relative
    // program path is resolved from there.
    if (!working_directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());

    // The entries point into `started`, `program` and `arguments`, which must outlive the spawn.
    // Runner "/r", program "/p" and argument "a" give {"/r", "/p", "a", null}; without a runner
    // the list starts at "/p".
    std::vector<char*> argv;
    const std::string started = runner ? runner : program;
    if (runner) argv.push_back(const_cast<char*>(started.c_str()));
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, started.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {}
    Program_Result result;
    // Exit status 3 gives 3; an end by signal 9 gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.standard_output = output.contents();
    result.standard_error = errors.contents();
    return result;
}

}  // namespace

Program_Result run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& working_directory) {
    return run_through(target_runner(), program, arguments, working_directory);
}

Program_Result run_build_machine_program(const std::string& program, const std::vector<std::string>& arguments,
                                         const std::string& working_directory) {
    return run_through(nullptr, program, arguments, working_directory);
}

}  // namespace tarnwick_test
