#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexa_draw/scene.h"

namespace vexa_draw {

// What decoding one PNG file gave: its pixels, or why there are none.
struct Png_Decoding {
    std::shared_ptr<Png_Pixels> pixels;  // null on failure
    std::string problem;  // on failure, one line naming the file
    // What is wrong with the file but read past: libpng's warnings, each
    // once, and for index8 indices past the PLTE.
    std::vector<std::string> warnings;
};

// Decodes the PNG file open on `fd`, `file_size` bytes long and named
// `path` in messages, into an image of `kind`: rgb32 takes any colour type,
// expanded to 8-bit RGBA (grey to grey colours, a palette to its colours,
// missing alpha as 255); index8 takes a palette PNG and keeps its indices.
//
// What a file can make the program hold is bounded by what it holds: no
// more than `pixel_limit` pixels, counting the `scene_pixels` of the PNG
// files decoded before it; no more than its bytes can hold once inflated
// (checked from the header, before the pixels are stored); no storage for
// the chunks that play no part in the pixels, whatever length they claim.
// A palette image whose colours would come out wrong through rgb32 (an index
// past its PLTE, a transparency table that libpng drops) is refused; what
// only libpng complains of, and reads past, is a warning.
Png_Decoding decode_png(int fd, std::int64_t file_size, const std::string& path, Image_Kind kind,
                        std::int64_t scene_pixels, std::int64_t pixel_limit);

}  // namespace vexa_draw
