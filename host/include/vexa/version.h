#pragma once

// The version of the host library. The build reads the three numbers below
// for the project's version, the library's soname and the packages'
// versions, so these lines are the one place to change it.
#define VEXA_VERSION_MAJOR 10
#define VEXA_VERSION_MINOR 0
#define VEXA_VERSION_PATCH 0

// One number that grows with every release: 10.0.0 is 100000.
#define VEXA_VERSION (VEXA_VERSION_MAJOR * 10000 + VEXA_VERSION_MINOR * 100 + VEXA_VERSION_PATCH)

#define VEXA_VERSION_TEXT_(major, minor, patch) #major "." #minor "." #patch
#define VEXA_VERSION_TEXT(major, minor, patch) VEXA_VERSION_TEXT_(major, minor, patch)
// "10.0.0"
#define VEXA_VERSION_STRING VEXA_VERSION_TEXT(VEXA_VERSION_MAJOR, VEXA_VERSION_MINOR, VEXA_VERSION_PATCH)
