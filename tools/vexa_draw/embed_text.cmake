# cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DFUNCTION=<name> -P embed_text.cmake
#
# Writes a C++ source defining std::string_view vexa_draw::<name>(), which
# returns the bytes of <file>.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
"// Generated from ${input_name} when the program is built.
#include <string_view>

namespace vexa_draw {
namespace {

const unsigned char bytes[] = {
${bytes}};

}  // namespace

std::string_view ${FUNCTION}() noexcept { return {reinterpret_cast<const char*>(bytes), sizeof bytes}; }

}  // namespace vexa_draw
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
