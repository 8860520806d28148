/*
 * Turns a finished device buffer into a PNG on an open descriptor. The entry function checks the
 * buffer and scale, prepares the palette and a scratch row, then hands them to a helper that
 * drives libpng row by row. Encoded bytes go back through a callback into a buffered stream, which
 * is flushed after libpng is done. Failures come back as a stream error or as a message in the
 * shared failure record.
 */
#include "vexa_draw/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vexa_draw/fd_streams.h"
#include "vexa_draw/png_failure.h"

namespace vexa_draw {
namespace {

// A short write ends in png_error, which doesn't return: control jumps to the setjmp branch in
// write_png_stream.
void write_to_output(png_structp png, png_bytep bytes, png_size_t count) {
    auto* out = static_cast<Fd_Output_Buffer*>(png_get_io_ptr(png));
    if (out->sputn(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count)) !=
        static_cast<std::streamsize>(count))
        png_error(png, "the file could not be written");
}

// With a null pointer in its place libpng would use its default flush, which takes the io pointer
// for a FILE*. write_png flushes the stream itself.
void flush_nothing(png_structp) {}

// Pixel x of `row` repeated `scale` times, for every x.
void enlarge_row(const std::uint8_t* row, std::int32_t width, std::size_t pixel_bytes, int scale, std::uint8_t* out) {
    // Pixels A B at scale 3 become AAABBB, so `out` needs width * scale * pixel_bytes bytes.
    for (std::int32_t x = 0; x < width; ++x)
        for (int k = 0; k < scale; ++k, out += pixel_bytes)
            std::memcpy(out, row + pixel_bytes * std::size_t(x), pixel_bytes);
}

// libpng leaves by longjmp on error, so nothing here needs a destructor:
// `wide_row` is the caller's storage for one enlarged row.
bool write_png_stream(Fd_Output_Buffer& out, const VT_Image& buffer, bool indexed, const png_color* colors, int scale,
                      std::uint8_t* wide_row, Png_Failure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "libpng could not start");
        return false;
    }
    // Errors in the libpng calls below land here. `png` and `info` are set before setjmp and not
    // changed until cleanup, so both are still valid to destroy.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, write_to_output, flush_nothing);
    const auto scaled = [scale](std::int32_t size) { return static_cast<png_uint_32>(size) * png_uint_32(scale); };
    png_set_IHDR(png, info, scaled(buffer.width), scaled(buffer.height), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the chunks that precede the
    // pixels.
    if (indexed) png_set_PLTE(png, info, colors, 256);
    png_write_info(png, info);
    // PNG rows run top down, device rows bottom up.
    const std::size_t pixel_bytes = indexed ? 1 : 4;
    for (std::int32_t r = 0; r < buffer.height; ++r) {
        const std::uint8_t* row = buffer.rows[buffer.height - 1 - r];
        if (scale > 1) {
            enlarge_row(row, buffer.width, pixel_bytes, scale, wide_row);
            row = wide_row;
        }
        // With height 2 and scale 3, rows[1] goes out three times, then rows[0] three times: the
        // six rows the header declares.
        for (int k = 0; k < scale; ++k) png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(int fd, const std::string& name, const VT_Image& buffer, Color_System color_system,
               const std::array<VT_RGB32, 256>& palette, int scale, std::string& error) {
    const bool indexed = color_system == Color_System::indexed;
    // Positive sizes also keep the unsigned casts for the header meaningful.
    if (buffer.bits_per_pixel != (indexed ? 8 : 32) || buffer.width <= 0 || buffer.height <= 0) {
        error = name + ": the output buffer is not a picture of this colour system";
        return false;
    }
    if (scale < 1 || scale > max_png_scale) {
        error = name + ": the scale is not 1.." + std::to_string(max_png_scale);
        return false;
    }
    std::vector<std::uint8_t> wide_row;
    // A 100-pixel rgb32 row at scale 3 takes 1200 bytes; at scale 1 the device row is written
    // directly.
    if (scale > 1) wide_row.resize(std::size_t(buffer.width) * std::size_t(scale) * (indexed ? 1 : 4));
    png_color colors[256];
    for (int i = 0; i < 256; ++i) colors[i] = {palette[i].r, palette[i].g, palette[i].b};

    Fd_Output_Buffer out(fd);
    Png_Failure failure{};
    const bool encoded = write_png_stream(out, buffer, indexed, colors, scale, wide_row.data(), failure);
    const bool flushed = out.flush();
    // Checked first because the stream's errno text says more than the general message
    // write_to_output gives libpng.
    if (out.write_error()) {
        error = name + ": " + std::strerror(out.write_error());
        return false;
    }
    if (!encoded || !flushed) {
        error = name + ": " + failure.message;
        return false;
    }
    return true;
}

}  // namespace vexa_draw
