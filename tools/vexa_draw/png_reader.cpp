#include "vexa_draw/png_reader.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "vexa_draw/png_failure.h"
#include "vexa_draw/scene_limits.h"

namespace vexa_draw {
namespace {

struct File_Closer {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

const char* color_type_name(int color_type) {
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY: return "grey";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "grey with alpha";
    case PNG_COLOR_TYPE_RGB: return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "RGBA";
    case PNG_COLOR_TYPE_PALETTE: return "palette";
    }
    return "unknown";
}

// What decode() found besides libpng's own errors.
enum class Refusal { none, not_paletted, too_large, no_memory };

// libpng leaves by longjmp, so everything here that it may skip over is plain
// data; the pixel storage is sized before setjmp and only written after.
bool decode(std::FILE* file, Image_Draw& image, Png_Failure& failure, Refusal& refusal, int& color_type) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "libpng could not start");
        return false;
    }
    std::uint8_t* pixels = nullptr;
    std::size_t row_bytes = 0;
    png_uint_32 height = 0;
    png_bytep* volatile row_pointers = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        delete[] row_pointers;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_user_limits(png, static_cast<png_uint_32>(window_limit) * 64, static_cast<png_uint_32>(window_limit) * 64);
    png_read_info(png, info);
    png_uint_32 width = 0;
    int bit_depth = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
    const bool index8 = image.kind == Image_Kind::index8;
    if (index8 && color_type != PNG_COLOR_TYPE_PALETTE) {
        refusal = Refusal::not_paletted;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (std::int64_t{width} * height > png_pixel_limit) {
        refusal = Refusal::too_large;
        image.width = width;
        image.height = height;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (index8) {
        png_set_packing(png);  // 1, 2 and 4-bit indices to one byte each
    } else {
        png_set_expand(png);  // palette to RGB, small greys to 8 bits, tRNS to alpha
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row_bytes = png_get_rowbytes(png, info);
    const std::size_t pixel_bytes = index8 ? 1 : 4;
    if (row_bytes != std::size_t{width} * pixel_bytes) {
        std::snprintf(failure.message, sizeof failure.message, "unexpected row layout after decoding");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    try {
        if (index8) {
            image.index8.resize(std::size_t{width} * height);
            pixels = image.index8.data();
        } else {
            image.rgb32.resize(std::size_t{width} * height);
            pixels = reinterpret_cast<std::uint8_t*>(image.rgb32.data());
        }
        row_pointers = new png_bytep[height ? height : 1];
    } catch (const std::bad_alloc&) {
        refusal = Refusal::no_memory;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (png_uint_32 r = 0; r < height; ++r) row_pointers[r] = pixels + r * row_bytes;
    png_read_image(png, row_pointers);
    png_read_end(png, nullptr);
    delete[] row_pointers;
    png_destroy_read_struct(&png, &info, nullptr);
    image.width = width;
    image.height = height;
    return true;
}

}  // namespace

std::optional<std::string> read_png_image(const std::string& path, Image_Draw& image) {
    image.width = 0;
    image.height = 0;
    // Only a regular file: a pipe or a device could block or never end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "the PNG file " + path + " cannot be read: " + std::strerror(errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return "the PNG file " + path + " is not a regular file";
    }
    std::unique_ptr<std::FILE, File_Closer> file(::fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        return "the PNG file " + path + " cannot be read: " + std::strerror(errno);
    }
    Png_Failure failure{};
    Refusal refusal = Refusal::none;
    int color_type = -1;
    const bool decoded = decode(file.get(), image, failure, refusal, color_type);
    if (decoded) return std::nullopt;
    const std::int64_t width = image.width, height = image.height;
    image.width = 0;
    image.height = 0;
    std::vector<std::uint8_t>().swap(image.index8);
    std::vector<VT_RGB32>().swap(image.rgb32);
    switch (refusal) {
    case Refusal::not_paletted:
        return "the PNG file " + path + " is of colour type " + color_type_name(color_type) +
               "; \"png_index8\" takes a palette image";
    case Refusal::too_large:
        return "the PNG file " + path + " is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, over the limit of " + std::to_string(png_pixel_limit) + " pixels";
    case Refusal::no_memory: return "not enough memory for the pixels of the PNG file " + path;
    case Refusal::none: break;
    }
    return "the PNG file " + path + " is not a good PNG: " + failure.message;
}

}  // namespace vexa_draw
