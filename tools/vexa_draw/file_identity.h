#pragma once

#include <sys/types.h>

#include <compare>
#include <optional>
#include <string>

namespace vexa_draw {

// What a path names, compared by the file rather than by spelling: the
// device and inode of an existing file (links followed), or of the folder
// that would hold a new one together with its name. Both the device and the
// inode take part: inode numbers repeat from one file system to the next.
struct File_Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string new_name;  // empty for an existing file

    auto operator<=>(const File_Identity&) const = default;
};

// The identity of `path`, or none when neither it nor its folder can be
// looked at (then nothing can be written there either). A symbolic link
// that points nowhere names the file a write through it would create.
std::optional<File_Identity> identity_of_path(const std::string& path);
// The identity of the file open on `fd`.
std::optional<File_Identity> identity_of_descriptor(int fd);

// Where a file written at `path` lands, as open() with O_CREAT finds it:
// the symbolic links of its last part followed, to a file that may not
// exist yet, and its folder made absolute with every link in it resolved.
// Empty with errno set when the folder cannot be found or the links loop.
struct Written_File {
    std::string folder;
    std::string name;
};
std::optional<Written_File> written_file(const std::string& path);

}  // namespace vexa_draw
