/*
 * Turns each of the two image callbacks into one line of JSON on the writer's stream. A callback
 * writes the opening fields with write_head, then the pixels with write_rows, and closes the
 * object itself, so the helpers must run in that order. write_rows does the bounds and row
 * addressing for both formats, while a lambda from the callback prints one pixel. Nothing is kept
 * between calls but the stream reference.
 */
#include "vexa_draw/trace_writer.h"

#include <charconv>
#include <cstdint>

namespace vexa_draw {
namespace {

// Taking 64 bits makes a byte print as a number, where streaming a std::uint8_t would print a
// character. std::to_chars also ignores the stream's locale and format flags.
void write_number(std::ostream& out, std::int64_t value) {
    // The longest value, -9223372036854775808, needs 20 characters, so the conversion can't run
    // out of room.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.write(text, result.ptr - text);
}

void write_point(std::ostream& out, const char* name, const VT_DCI_Point& point) {
    out << '"' << name << "\": [";
    write_number(out, point.x);
    out << ", ";
    write_number(out, point.y);
    out << ']';
}

// Four bytes as [b0, b1, b2, b3]: an RGB32 pixel or a packing.
void write_four_bytes(std::ostream& out, const std::uint8_t* bytes) {
    out << '[';
    for (int b = 0; b < 4; ++b) {
        if (b) out << ", ";
        write_number(out, bytes[b]);
    }
    out << ']';
}

// Leaves the object open: the caller adds the remaining fields and the closing brace.
void write_head(std::ostream& out, int slot, const VT_DCI_Point& start, const VT_DCI_Point& end,
                std::int32_t row_step) {
    out << "{\"slot\": " << slot << ", ";
    write_point(out, "start", start);
    out << ", ";
    write_point(out, "end", end);
    out << ", \"row_step\": ";
    write_number(out, row_step);
}

// Writes "rows": [...], calling write_pixel(row, i) for pixel i of every row,
// `row` being the row's first byte. Each row is reached as the device reaches
// it, at pixels + k x row step: |k| < 2^32 and |row step| < 2^31, so the
// offset fits in 64 bits.
template <class Write_Pixel> void write_rows(std::ostream& out, const VT_DCI_Point& start, const VT_DCI_Point& end,
                                             std::int32_t row_step, const std::uint8_t* pixels,
                                             Write_Pixel write_pixel) {
    // Both corners are inclusive and y falls from start to end: start (10, 20) and end (12, 19)
    // give width 3 and height 2. Widening before subtracting avoids 32-bit overflow.
    const std::int64_t width = std::int64_t{end.x} - start.x + 1;
    const std::int64_t height = std::int64_t{start.y} - end.y + 1;
    out << ", \"rows\": [";
    // Without the width test, a positive height would yield a list of empty rows instead of [].
    if (width > 0 && height > 0) {
        for (std::int64_t k = 0; k < height; ++k) {
            // The step counts bytes and may be negative: with -16, row 2 starts 32 bytes before
            // `pixels`.
            const std::uint8_t* row = pixels + k * row_step;
            out << (k ? ", [" : "[");
            for (std::int64_t i = 0; i < width; ++i) {
                if (i) out << ", ";
                write_pixel(row, i);
            }
            out << ']';
        }
    }
    out << ']';
}

}  // namespace

void Trace_Writer::on_index8_image(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step,
                                   const std::uint8_t* pixels) {
    write_head(out_, 101, start, end, row_step);
    write_rows(out_, start, end, row_step, pixels,
               [&](const std::uint8_t* row, std::int64_t i) { write_number(out_, row[i]); });
    out_ << "}\n";
}

void Trace_Writer::on_rgb32_image(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step,
                                  const VT_RGB32* pixels, std::int32_t count, const VT_Packing* packing) {
    write_head(out_, 97, start, end, row_step);
    // Viewed as bytes because the row step is in bytes; pixel 2 of a row then starts at byte 8.
    write_rows(out_, start, end, row_step, reinterpret_cast<const std::uint8_t*>(pixels),
               [&](const std::uint8_t* row, std::int64_t i) { write_four_bytes(out_, row + 4 * i); });
    out_ << ", \"count\": ";
    write_number(out_, count);
    out_ << ", \"packing\": ";
    if (packing)
        write_four_bytes(out_, packing->bytes);
    else
        out_ << "null";
    out_ << "}\n";
}

}  // namespace vexa_draw
