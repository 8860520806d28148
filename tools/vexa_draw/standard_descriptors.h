#pragma once

namespace vexa_draw {

// Makes sure descriptors 0, 1 and 2 are open before the program opens
// anything, so that no file it opens can take the place of standard input,
// output or error (a PNG written into the trace, messages into the PNG).
// Each one found closed is opened on /dev/null in the direction that fails:
// standard input for writing only, standard output and error for reading
// only, so that the program's use of a closed one fails as it would have
// (EBADF) instead of vanishing. False when /dev/null cannot be opened.
bool open_closed_standard_descriptors() noexcept;

}  // namespace vexa_draw
