#include "vexa_draw/file_identity.h"

#include <sys/stat.h>

#include <filesystem>

namespace vexa_draw {

std::optional<File_Identity> identity_of_path(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return File_Identity{status.st_dev, status.st_ino, {}};
    // A dangling link names the file it would create.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return std::nullopt;
    std::filesystem::path target = std::filesystem::weakly_canonical(absolute, error);
    if (error) target = absolute.lexically_normal();
    if (!target.has_filename()) return std::nullopt;
    const std::filesystem::path folder = target.parent_path();
    if (::stat(folder.c_str(), &status) != 0) return std::nullopt;
    return File_Identity{status.st_dev, status.st_ino, target.filename().string()};
}

std::optional<File_Identity> identity_of_descriptor(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    return File_Identity{status.st_dev, status.st_ino, {}};
}

}  // namespace vexa_draw
