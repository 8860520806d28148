/// @file
/// The version of the host library: the one a program was compiled against
/// (the macros) and the one it runs with (VX_Version()).
#pragma once

#include <cstdint>

#include "vexa/export.h"

// The build reads the three numbers below for the project's version, the
// library's soname and the packages' versions, so these lines are the one
// place to change it.

/// The major version, 10. It is the soname's number (`libvexa10.so.10`): a
/// program built against one major version runs only with that one.
#define VEXA_VERSION_MAJOR 10
/// The minor version: a release that adds names and changes none.
#define VEXA_VERSION_MINOR 0
/// The patch version: a release that fixes behaviour and adds no name.
#define VEXA_VERSION_PATCH 0

/// One number that grows with every release, major × 10000 + minor × 100 +
/// patch: 10.0.0 is 100000. Compare it with VX_Version() to learn whether
/// the library a program runs with is older than the headers it was built
/// with.
#define VEXA_VERSION (VEXA_VERSION_MAJOR * 10000 + VEXA_VERSION_MINOR * 100 + VEXA_VERSION_PATCH)

/// Helper of VEXA_VERSION_TEXT: the three numbers as one string literal.
#define VEXA_VERSION_TEXT_(major, minor, patch) #major "." #minor "." #patch
/// The string literal "major.minor.patch" of three numbers or macros that
/// expand to numbers.
#define VEXA_VERSION_TEXT(major, minor, patch) VEXA_VERSION_TEXT_(major, minor, patch)
/// The version as a string literal, "10.0.0".
#define VEXA_VERSION_STRING VEXA_VERSION_TEXT(VEXA_VERSION_MAJOR, VEXA_VERSION_MINOR, VEXA_VERSION_PATCH)

/// The version the library that the program runs with was built as, in the
/// form of VEXA_VERSION (10.0.0 is 100000). VEXA_VERSION is the version of
/// the headers a program was compiled against; this is the library's own,
/// which may be a later minor or patch release of the same major version.
/// Never fails; safe from any thread.
VEXA_API std::int32_t VX_Version() noexcept;
