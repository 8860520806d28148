#pragma once

// Everything the host library offers to renderer modules and host programs is
// marked VEXA_API; the library is built with hidden visibility otherwise.
#define VEXA_API __attribute__((visibility("default")))
