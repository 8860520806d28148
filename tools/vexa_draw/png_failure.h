#pragma once

#include <png.h>

#include <cstdio>

namespace vexa_draw {

// Where libpng's error handler leaves the reason before it longjmps out.
struct Png_Failure {
    char message[256];
};

[[noreturn]] inline void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<Png_Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings change nothing in what is read or written.
inline void on_png_warning(png_structp, png_const_charp) {}

}  // namespace vexa_draw
