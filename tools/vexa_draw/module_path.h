#pragma once

#include <string>

namespace vexa_draw {

// The module file built beside this program, or installed with it: found
// from the program's own location, so a build tree or an installed prefix
// keeps working when moved.
std::string default_module_path();

// `path` as the loader must be given it to open that very file: a name
// without a slash would have it search the library path instead of the
// current folder.
std::string loadable_module_path(const std::string& path);

// What to report of the loader's `error` on the module `path` (as the user
// gave it, loaded as `loaded`): the path once, then the reason, however
// often the loader's message repeats the path.
std::string module_failure_line(const std::string& path, const std::string& loaded, const std::string& error);

}  // namespace vexa_draw
