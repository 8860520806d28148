#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vexa_draw {

// What a path names, compared by the file rather than by spelling: the
// device and inode of an existing file (links followed), or of the folder
// that would hold a new one together with its name.
struct File_Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string new_name;  // empty for an existing file

    bool operator==(const File_Identity&) const = default;
};

// The identity of `path`, or none when neither it nor its folder can be
// looked at (then nothing can be written there either).
std::optional<File_Identity> identity_of_path(const std::string& path);
// The identity of the file open on `fd`.
std::optional<File_Identity> identity_of_descriptor(int fd);

}  // namespace vexa_draw
