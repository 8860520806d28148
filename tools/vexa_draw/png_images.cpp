/*
 * Identifies a PNG file through its open descriptor, then returns the pixels already held for it
 * or has them decoded from that same descriptor. The running pixel total goes to the decoder as
 * the part of the limit already used, and grows only after a success, so a failed file costs
 * nothing and is tried again when next asked for.
 */
#include "vexa_draw/png_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vexa_draw/png_reader.h"

namespace vexa_draw {

std::shared_ptr<const Png_Pixels> Png_Images::find(const std::string& path, Image_Kind kind, const std::string& place,
                                                   std::string& problem) {
    // Only a regular file: a pipe or a device could block or never end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        problem = "the PNG file " + path + " cannot be read: " + std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        problem = "the PNG file " + path + " is not a regular file";
        return nullptr;
    }
    const File_Identity identity{status.st_dev, status.st_ino, {}};
    // A file asked for as both kinds is decoded for each, and its pixels count each time.
    const auto key = std::make_pair(identity, kind);
    if (const auto known = decoded_.find(key); known != decoded_.end()) {
        ::close(fd);
        return known->second;
    }
    Png_Decoding decoding = decode_png(fd, status.st_size, path, kind, pixels_, pixel_limit_);
    ::close(fd);
    if (!decoding.pixels) {
        problem = std::move(decoding.problem);
        return nullptr;
    }
    for (const std::string& warning : decoding.warnings) {
        // The kind is left out here, so decoding the file as its other kind does not repeat a
        // warning.
        if (warned_.insert({identity, warning}).second)
            warnings_.push_back({place, "the PNG file " + path + ": " + warning});
    }
    pixels_ += decoding.pixels->width * decoding.pixels->height;
    return decoded_.emplace(key, std::move(decoding.pixels)).first->second;
}

}  // namespace vexa_draw
