#pragma once

#include <string>

namespace vexa_draw {

// One output of the program, written so that a failure destroys nothing the
// program did not make. A regular file (new or existing) is written to a
// temporary file in the same folder, unnamed where the file system allows,
// and renamed over the target only by commit(); a device, a pipe or "-"
// (standard output) is written directly and never removed.
class Output_File {
public:
    Output_File() = default;
    // Removes the temporary file unless it was committed.
    ~Output_File();
    Output_File(const Output_File&) = delete;
    Output_File& operator=(const Output_File&) = delete;

    // Opens `path` for writing; false with the reason in `error`.
    bool open(const std::string& path, std::string& error);
    int descriptor() const noexcept { return fd_; }
    const std::string& path() const noexcept { return path_; }

    // Puts the written file in place (or just closes a direct output);
    // false with the reason in `error`, the target then left as it was.
    bool commit(std::string& error);

private:
    bool open_temporary(std::string& error);
    void discard() noexcept;

    std::string path_;  // as given
    std::string target_;  // the file a temporary file replaces, links followed
    std::string temporary_;  // the temporary file's name, empty while it has none
    int fd_ = -1;
    int cleanup_slot_ = -1;
    bool direct_ = false;
    bool unnamed_ = false;
    bool done_ = false;
};

}  // namespace vexa_draw
