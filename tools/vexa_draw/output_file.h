#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace vexa_draw {

// One output of the program, written so that a failure destroys nothing the
// program did not make. A regular file (new or existing, or the file that a
// symbolic link points to, whether it exists or not) is written to a
// temporary file in the same folder, unnamed where the file system allows,
// and renamed over the target only by commit_outputs(); a device, a pipe or
// "-" (standard output) is written directly and never removed.
//
// VEXA_DRAW_NAMED_TEMPORARIES=1 in the environment makes every temporary
// file a named one from the start, as on a file system without unnamed
// files, so that this way can be tried anywhere.
class Output_File {
public:
    Output_File() = default;
    // Removes the temporary file unless it was put in place.
    ~Output_File();
    Output_File(const Output_File&) = delete;
    Output_File& operator=(const Output_File&) = delete;

    // Opens `path` for writing, checking first that its name and its
    // temporary file's name can be made; false with the reason in `error`.
    bool open(const std::string& path, std::string& error);
    int descriptor() const noexcept { return fd_; }
    // The output's name in messages: its path, or "standard output".
    const std::string& name() const noexcept { return path_; }

private:
    friend bool commit_outputs(std::initializer_list<Output_File*> outputs, std::string& error);

    // Makes the written file whole on disk under its temporary name beside
    // the target (a direct output is only closed); false with the reason in
    // `error`, the target left as it was.
    bool prepare(std::string& error);
    // Renames the prepared file over its target.
    bool replace(std::string& error);
    bool open_temporary(bool named, std::string& error);
    bool name_temporary(std::string& error);
    // Makes a file of a fresh temporary name beside the target with `make`
    // (0, or the errno of its failure), trying other names while one is
    // taken, and keeps the name for cleanup.
    bool make_named(const std::function<int(const char* name)>& make, std::string& error);
    // 0 while the temporary name still names the file written, else the
    // errno that says why not (its folder removed while the picture was
    // drawn, say), so that the rename would fail.
    int name_lost() const noexcept;
    bool fail(int error_number, std::string& error);
    void discard() noexcept;

    std::string path_;  // as given, or "standard output" for "-"
    int folder_fd_ = -1;  // the folder of the target, links followed
    std::string name_;  // the target's name in that folder
    std::string temporary_;  // the temporary file's name there, empty while it has none
    int fd_ = -1;
    int cleanup_slot_ = -1;
    bool direct_ = false;
    bool done_ = false;
};

// Puts every output in place: each is made whole under its temporary name
// before any target is replaced, so a failure of any of them leaves every
// old file as it was. False with the reason in `error`.
bool commit_outputs(std::initializer_list<Output_File*> outputs, std::string& error);

}  // namespace vexa_draw
