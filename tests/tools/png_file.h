#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tarnwick_test {

// A PNG file as stored, chunk facts included: vexa-draw's output read back,
// or an input made for a scene.
struct Png_File {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int color_type = 0;
    int palette_entries = 0;  // PLTE entries, 0 without PLTE
    std::vector<std::array<std::uint8_t, 3>> palette;
    bool has_transparency_chunk = false;  // tRNS
    bool interlaced = false;  // Adam7, when written
    std::vector<std::vector<std::uint8_t>> rows;  // top row first, as stored

    // Pixel (column c, PNG row r) as its bytes: 4 for RGBA, 1 for a palette index.
    std::vector<std::uint8_t> pixel(std::uint32_t c, std::uint32_t r) const {
        const std::size_t size = color_type == PNG_COLOR_TYPE_PALETTE ? 1 : 4;
        const auto first = rows[r].begin() + static_cast<std::ptrdiff_t>(c * size);
        return {first, first + static_cast<std::ptrdiff_t>(size)};
    }
};

namespace png_file_detail {

// libpng leaves by longjmp, so everything it may skip over is plain data
// declared before setjmp.
inline bool read(std::FILE* file, Png_File& png_file) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
    png_file.width = width;
    png_file.height = height;
    png_file.bit_depth = bit_depth;
    png_file.color_type = color_type;
    png_colorp colors = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &colors, &entries) & PNG_INFO_PLTE) {
        png_file.palette_entries = entries;
        for (int i = 0; i < entries; ++i) png_file.palette.push_back({colors[i].red, colors[i].green, colors[i].blue});
    }
    png_file.has_transparency_chunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_file.rows.assign(height, std::vector<std::uint8_t>(png_get_rowbytes(png, info)));
    for (auto& row : png_file.rows) png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Writes rows already in the PNG's own layout for its colour type and depth.
inline bool write(std::FILE* file, const Png_File& png_file, const std::vector<std::uint8_t>& transparency) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_file.width, png_file.height, png_file.bit_depth, png_file.color_type,
                 png_file.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colors;
    for (const auto& entry : png_file.palette) colors.push_back({entry[0], entry[1], entry[2]});
    if (!colors.empty()) png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (const auto& row : png_file.rows) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace png_file_detail

// Writes `png_file` (size, colour type, depth, palette and rows as stored)
// to `path`, with a tRNS chunk holding `transparency` when it is not empty.
inline bool write_png_file(const std::string& path, const Png_File& png_file,
                           const std::vector<std::uint8_t>& transparency = {}) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = png_file_detail::write(file, png_file, transparency);
    return std::fclose(file) == 0 && written;
}

// Reads the PNG file at `path`; false when it is missing or not a valid PNG.
inline bool read_png_file(const std::string& path, Png_File& png_file) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    const bool read = png_file_detail::read(file, png_file);
    std::fclose(file);
    return read;
}

}  // namespace tarnwick_test
