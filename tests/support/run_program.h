#pragma once

#include <string>
#include <vector>

namespace tarnwick_test {

struct Program_Result {
    int exit_code = -1;  // the exit status, or 128 + the signal that ended the program
    std::string standard_output;
    std::string standard_error;
};

// The program that runs the build's programs when they cannot run on this
// machine themselves (an emulator, in a cross build), or null.
const char* target_runner() noexcept;

// Runs `program` with `arguments`, through target_runner() when there is one, in `working_directory` when one is given,
// waits for it and returns what it wrote and how it ended.
Program_Result run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& working_directory = {});
// The same for a program of the build machine (a shell), never through the
// emulator.
Program_Result run_build_machine_program(const std::string& program, const std::vector<std::string>& arguments,
                                         const std::string& working_directory = {});

}  // namespace tarnwick_test
