#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "vexa_draw/png_images.h"
#include "vexa_draw/scene.h"

namespace vexa_draw {

// What is wrong with a scene, and where.
struct Scene_Error {
    std::string place;  // a path such as draws[3].rgb32[2], or "(top level)"
    std::string problem;
};

// The one line that reports `error` in the scene read from `source`.
std::string error_line(std::string_view source, const Scene_Error& error);

// Reads and checks a whole scene document into `scene`, handing each draw to
// `sink` (when given) as soon as it has been read and checked. The keys of
// the scene may follow its draws in the document, so the scene is good only
// when the whole document has been read without error: read a document once
// without a sink to check it, then again with one to draw it.
//
// `checked`, the scene of an earlier read of the same document, makes the
// reader check clip names against its clips as each draw is read, so the
// sink never sees an unknown clip even if the document changed in between.
//
// Memory stays proportional to the largest image read from the document
// (only while a sink is given), the PNG files' pixels (at most as many as
// one image may have, for all of them together), the clips and the palette;
// every limit is checked before the data it bounds is stored.
//
// The file names of "png" and "png_index8" draws are relative to
// `image_folder` (the current folder when empty). Each file is decoded when
// the first draw naming it is read, through `images` (when given, so that
// two reads of one document decode each file once; else through a store of
// this read's own), so a missing or damaged file is a scene error.
//
// Nothing but white space may follow the document.
std::optional<Scene_Error> read_scene(std::string_view text, Scene& scene, Draw_Sink* sink = nullptr,
                                      const Scene* checked = nullptr, const std::string& image_folder = {},
                                      Png_Images* images = nullptr);
std::optional<Scene_Error> read_scene(std::istream& in, Scene& scene, Draw_Sink* sink = nullptr,
                                      const Scene* checked = nullptr, const std::string& image_folder = {},
                                      Png_Images* images = nullptr);

}  // namespace vexa_draw
