#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa_draw {

// Places in a JSON document are written as a path from the top-level object:
// draws[3].rgb32[2], options["Use Mask"]. Keys that are not plain names are
// quoted, and very long keys shortened.
void append_place_key(std::string& place, std::string_view key);
void append_place_index(std::string& place, std::int64_t index);

// `text` as a JSON string literal, shortened when long, for messages.
std::string quoted_for_message(std::string_view text);

}  // namespace vexa_draw
