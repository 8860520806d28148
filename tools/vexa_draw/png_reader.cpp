#include "vexa_draw/png_reader.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "vexa_draw/scene_limits.h"

namespace vexa_draw {
namespace {

// libpng's name of the tRNS chunk, as png_get_io_chunk_type gives it.
constexpr png_uint_32 transparency_chunk = 0x74524E53;

// Deflate makes at most 1032 bytes of one (a 258-byte match in two bits),
// so no valid file inflates to more than this many times its size.
constexpr std::int64_t deflate_most_expansion = 1032;

// The most that any chunk may make libpng allocate: as much as the largest
// image a scene may hold.
constexpr png_alloc_size_t chunk_allocation_limit = static_cast<png_alloc_size_t>(png_pixel_limit) * 4;

// What libpng's callbacks share with decode(): plain data, since libpng
// leaves by longjmp.
struct Png_Reading {
    int fd;
    std::size_t start;  // the unread part of `buffer`
    std::size_t end;
    unsigned char buffer[1 << 16];
    char error[256];
    static constexpr int most_warnings = 8;
    char warnings[most_warnings][256];
    int warning_count;
    char transparency_warning[256];  // what libpng said while it read tRNS, if anything
};

[[noreturn]] void on_read_error(png_structp png, png_const_charp message) {
    auto* reading = static_cast<Png_Reading*>(png_get_error_ptr(png));
    std::snprintf(reading->error, sizeof reading->error, "%s", message);
    png_longjmp(png, 1);
}

// Each distinct warning is kept once.
void on_read_warning(png_structp png, png_const_charp message) {
    auto* reading = static_cast<Png_Reading*>(png_get_error_ptr(png));
    char text[sizeof reading->warnings[0]];
    std::snprintf(text, sizeof text, "%s", message);
    if (png_get_io_chunk_type(png) == transparency_chunk && !reading->transparency_warning[0])
        std::memcpy(reading->transparency_warning, text, sizeof text);
    for (int i = 0; i < reading->warning_count; ++i) {
        if (std::strcmp(reading->warnings[i], text) == 0) return;
    }
    if (reading->warning_count < Png_Reading::most_warnings)
        std::memcpy(reading->warnings[reading->warning_count++], text, sizeof text);
}

void read_from_file(png_structp png, png_bytep out, png_size_t count) {
    auto* reading = static_cast<Png_Reading*>(png_get_io_ptr(png));
    while (count > 0) {
        if (reading->start == reading->end) {
            const ssize_t got = ::read(reading->fd, reading->buffer, sizeof reading->buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) png_error(png, std::strerror(errno));
            if (got == 0) png_error(png, "the file ends before its last chunk");
            reading->start = 0;
            reading->end = static_cast<std::size_t>(got);
        }
        const std::size_t taken = std::min(count, reading->end - reading->start);
        std::memcpy(out, reading->buffer + reading->start, taken);
        reading->start += taken;
        out += taken;
        count -= taken;
    }
}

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

// Replaces the `count` palette indices at `indices`, which lie in the last
// quarter of the storage of `pixels`, by their colours, with the alpha of
// the tRNS chunk (255 past its end). Each index is read before the pixel
// written over it, and every index has a PLTE entry.
void expand_palette(const std::uint8_t* indices, std::size_t count, const png_color* colors, const png_byte* alpha,
                    int alpha_count, VT_RGB32* pixels) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t index = indices[i];
        const png_color& color = colors[index];
        pixels[i] = {color.red, color.green, color.blue, index < alpha_count ? alpha[index] : std::uint8_t{255}};
    }
}

// What decode() found besides libpng's own errors.
enum class Refusal {
    none,
    not_paletted,
    too_large,
    scene_too_large,
    cannot_hold,
    transparency_dropped,
    index_past_palette,
    no_memory
};

// What the file's header says, for messages.
struct Header {
    png_uint_32 width;
    png_uint_32 height;
    int color_type;
    int palette_entries;
    int largest_index;  // the largest palette index the pixels use (palette images)
};

// libpng leaves by longjmp, so nothing here that it may skip over has a
// destructor; the pixel storage is the caller's, allocated (not cleared)
// once the header is known to fit, then filled row by row.
bool decode(Png_Reading& reading, Image_Kind kind, std::int64_t file_size, std::int64_t scene_pixels,
            std::int64_t pixel_limit, Png_Pixels& pixels, Header& header, Refusal& refusal) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, on_read_error, on_read_warning);
    if (!png) {
        std::snprintf(reading.error, sizeof reading.error, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(reading.error, sizeof reading.error, "libpng could not start");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reading, read_from_file);
    png_set_user_limits(png, static_cast<png_uint_32>(window_limit) * 64, static_cast<png_uint_32>(window_limit) * 64);
    png_set_chunk_malloc_max(png, chunk_allocation_limit);
    // Every chunk that plays no part in the pixels (text, profiles, ...) is
    // skipped unread, so none of them makes libpng store or inflate what it
    // claims to hold.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Indices are checked here, for every depth (libpng checks some).
    png_set_check_for_invalid_index(png, 0);
    png_read_info(png, info);
    int bit_depth = 0;
    png_get_IHDR(png, info, &header.width, &header.height, &bit_depth, &header.color_type, nullptr, nullptr, nullptr);
    png_colorp colors = nullptr;
    png_get_PLTE(png, info, &colors, &header.palette_entries);
    const bool index8 = kind == Image_Kind::index8;
    const bool paletted = header.color_type == PNG_COLOR_TYPE_PALETTE;
    const std::int64_t pixel_count = std::int64_t{header.width} * header.height;
    const std::int64_t stored_bytes = pixel_count * png_get_channels(png, info) * bit_depth / 8;
    if (index8 && !paletted)
        refusal = Refusal::not_paletted;
    else if (pixel_count > pixel_limit)
        refusal = Refusal::too_large;
    else if (scene_pixels + pixel_count > pixel_limit)
        refusal = Refusal::scene_too_large;
    else if (stored_bytes > deflate_most_expansion * file_size)
        refusal = Refusal::cannot_hold;
    else if (!index8 && reading.transparency_warning[0] && !(header.color_type & PNG_COLOR_MASK_ALPHA) &&
             !png_get_valid(png, info, PNG_INFO_tRNS))
        refusal = Refusal::transparency_dropped;
    if (refusal != Refusal::none) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // A palette image is read as its indices, one byte each, and through
    // rgb32 turned into colours here, once every index is known to have one
    // (libpng would make an index past the PLTE black, and say nothing).
    const bool indices = index8 || paletted;
    if (indices) {
        png_set_packing(png);
    } else {
        png_set_expand(png);  // small greys to 8 bits, tRNS to alpha
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    if (row_bytes != std::size_t{header.width} * (indices ? 1 : 4)) {
        std::snprintf(reading.error, sizeof reading.error, "unexpected row layout after decoding");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const auto count = static_cast<std::size_t>(pixel_count);
    std::uint8_t* first = nullptr;  // where libpng writes the first row
    try {
        if (index8) {
            pixels.index8 = std::make_unique_for_overwrite<std::uint8_t[]>(count);
            first = pixels.index8.get();
        } else {
            pixels.rgb32 = std::make_unique_for_overwrite<VT_RGB32[]>(count);
            // Indices go into the last quarter, from where they expand
            // forward into colours without overtaking themselves.
            first = reinterpret_cast<std::uint8_t*>(pixels.rgb32.get()) + (paletted ? 3 * count : 0);
        }
    } catch (const std::bad_alloc&) {
        refusal = Refusal::no_memory;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 r = 0; r < header.height; ++r) png_read_row(png, first + r * row_bytes, nullptr);
    }
    if (paletted) {
        header.largest_index = *std::max_element(first, first + count);
        if (!index8) {
            if (header.largest_index >= header.palette_entries) {
                refusal = Refusal::index_past_palette;
                png_destroy_read_struct(&png, &info, nullptr);
                return false;
            }
            png_bytep alpha = nullptr;
            int alpha_count = 0;
            png_get_tRNS(png, info, &alpha, &alpha_count, nullptr);
            expand_palette(first, count, colors, alpha, alpha_count, pixels.rgb32.get());
        }
    }
    // The chunks after the pixels, through IEND and its CRC: a file cut
    // short or damaged there is no good PNG either.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    pixels.width = header.width;
    pixels.height = header.height;
    return true;
}

}  // namespace

Png_Decoding decode_png(int fd, std::int64_t file_size, const std::string& path, Image_Kind kind,
                        std::int64_t scene_pixels, std::int64_t pixel_limit) {
    const auto reading = std::make_unique<Png_Reading>();
    reading->fd = fd;
    auto pixels = std::make_shared<Png_Pixels>();
    Header header{};
    Refusal refusal = Refusal::none;
    const bool decoded = decode(*reading, kind, file_size, scene_pixels, pixel_limit, *pixels, header, refusal);
    Png_Decoding result;
    if (decoded) {
        for (int i = 0; i < reading->warning_count; ++i)
            result.warnings.push_back(std::string("libpng: ") + reading->warnings[i]);
        if (kind == Image_Kind::index8 && header.largest_index >= header.palette_entries)
            result.warnings.push_back("its pixels use palette index " + std::to_string(header.largest_index) +
                                      ", past the " + std::to_string(header.palette_entries) +
                                      " entries of its PLTE; \"png_index8\" draws the indices as they are");
        result.pixels = std::move(pixels);
        return result;
    }
    const std::string file = "the PNG file " + path;
    const std::string size = std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels";
    const std::string limit = std::to_string(pixel_limit) + " pixels";
    switch (refusal) {
    case Refusal::not_paletted:
        result.problem = file + " is of colour type " + color_type_name(header.color_type) +
                         "; \"png_index8\" takes a palette image";
        break;
    case Refusal::too_large: result.problem = file + " is " + size + ", over the limit of " + limit; break;
    case Refusal::scene_too_large:
        result.problem = file + " is " + size + ", which brings the PNG files of the scene to " +
                         std::to_string(scene_pixels + std::int64_t{header.width} * header.height) +
                         " pixels, over the limit of " + limit + " for all of them";
        break;
    case Refusal::cannot_hold:
        result.problem = file + " is not a good PNG: it declares " + size + ", more than its " +
                         std::to_string(file_size) + " bytes can hold";
        break;
    case Refusal::transparency_dropped:
        result.problem = file + " is not a good PNG: libpng drops its tRNS chunk (\"" + reading->transparency_warning +
                         "\"), and with it the image's transparency" +
                         (header.color_type == PNG_COLOR_TYPE_PALETTE
                              ? "; a palette image's tRNS holds at most one alpha value per PLTE entry, here " +
                                    std::to_string(header.palette_entries)
                              : std::string());
        break;
    case Refusal::index_past_palette:
        result.problem = file + " is not a good PNG: its pixels use palette index " +
                         std::to_string(header.largest_index) + ", past the " + std::to_string(header.palette_entries) +
                         " entries of its PLTE";
        break;
    case Refusal::no_memory: result.problem = "not enough memory for the pixels of the PNG file " + path; break;
    case Refusal::none: result.problem = file + " is not a good PNG: " + reading->error; break;
    }
    return result;
}

}  // namespace vexa_draw
