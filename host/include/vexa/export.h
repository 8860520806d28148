/// @file
/// The export mark of the host library.
#pragma once

/// Marks what the host library offers to renderer modules and host programs.
/// The library is built with hidden visibility otherwise, and its version
/// script exports only the names of these headers.
#define VEXA_API __attribute__((visibility("default")))
