#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vexa_draw/file_identity.h"
#include "vexa_draw/scene.h"
#include "vexa_draw/scene_limits.h"

namespace vexa_draw {

// The PNG files of a scene, each decoded once however often and however
// spelt the scene names it: files are told apart by identity (device and
// inode), so every draw of one file, on every read of the scene, shares one
// set of pixels. The pixels of all the files together stay within
// `pixel_limit`, the limit of one image.
class Png_Images {
public:
    explicit Png_Images(std::int64_t pixel_limit = png_pixel_limit) noexcept : pixel_limit_(pixel_limit) {}

    // The pixels of the regular file at `path` as an image of `kind`; null
    // with one line in `problem` when it cannot be read or decoded. A file
    // decoded here for the first time leaves the warnings on it in
    // warnings(), with `place`.
    std::shared_ptr<const Png_Pixels> find(const std::string& path, Image_Kind kind, const std::string& place,
                                           std::string& problem);

    struct Warning {
        std::string place;  // where the scene first names the file
        std::string text;  // the file and what is wrong with it
    };
    // Every warning so far, each once per file.
    const std::vector<Warning>& warnings() const noexcept { return warnings_; }

private:
    std::int64_t pixel_limit_;
    std::int64_t pixels_ = 0;  // of every file decoded
    std::map<std::pair<File_Identity, Image_Kind>, std::shared_ptr<const Png_Pixels>> decoded_;
    std::set<std::pair<File_Identity, std::string>> warned_;
    std::vector<Warning> warnings_;
};

}  // namespace vexa_draw
