/*
 * Works out which file a path stands for, so that two spellings can be compared, and where a new
 * file would land. An existing file is identified by stat alone; otherwise the path is resolved
 * link by link and its folder is identified instead, together with the final name.
 */
#include "vexa_draw/file_identity.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace vexa_draw {

std::optional<File_Identity> identity_of_path(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return File_Identity{status.st_dev, status.st_ino, {}};
    const std::optional<Written_File> file = written_file(path);
    if (!file || ::stat(file->folder.c_str(), &status) != 0) return std::nullopt;
    return File_Identity{status.st_dev, status.st_ino, file->name};
}

std::optional<File_Identity> identity_of_descriptor(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    return File_Identity{status.st_dev, status.st_ino, {}};
}

std::optional<Written_File> written_file(const std::string& path) {
    // As many links as the kernel follows before it gives up with ELOOP.
    constexpr int most_links = 40;
    std::filesystem::path current(path);
    // The 41 turns allow 40 links to be followed and a last look at what the fortieth points to.
    for (int links = 0; links <= most_links; ++links) {
        const std::string name = current.filename().string();
        // A path such as "out/" or ".." ends in no file name, so it can only mean a folder.
        if (name.empty() || name == "." || name == "..") {
            errno = EISDIR;
            return std::nullopt;
        }
        std::error_code error;
        const std::filesystem::path parent = current.parent_path();
        const std::filesystem::path folder = std::filesystem::canonical(parent.empty() ? "." : parent, error);
        if (error) {
            errno = error.value();
            return std::nullopt;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink((folder / name).c_str(), target, sizeof target);
        // Not a link, or nothing there yet: this is the file.
        if (length < 0) return Written_File{folder.string(), name};
        // readlink cuts a long target without saying so, so a full buffer may hold only part of
        // it.
        if (static_cast<std::size_t>(length) == sizeof target) {
            errno = ENAMETOOLONG;
            return std::nullopt;
        }
        const std::filesystem::path link(std::string(target, static_cast<std::size_t>(length)));
        // A relative target counts from the folder holding the link: "../c" found in /a/b becomes
        // /a/b/../c, which the next turn makes canonical.
        current = link.is_absolute() ? link : folder / link;
    }
    errno = ELOOP;
    return std::nullopt;
}

}  // namespace vexa_draw
