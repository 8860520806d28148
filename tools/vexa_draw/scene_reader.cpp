/*
 * Reads a JSON scene in one pass of parser events, filling a Scene and handing each finished draw
 * to an optional sink. The handler keeps a stack of frames, one for each open container: opening
 * pushes a frame, a scalar is checked against the top one, and closing checks the container as a
 * whole before popping it. The first failure is kept with its place in the document, and returning
 * false stops the parser. Without a sink everything is still checked, but inline pixels are
 * counted and not stored. The two read_scene functions differ in their input and in how they
 * locate a NUL byte after the document.
 */
#include "vexa_draw/scene_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <istream>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <streambuf>

#include "vexa_draw/builtin_palette.h"
#include "vexa_draw/json_place.h"
#include "vexa_draw/scene_keys.h"
#include "vexa_draw/scene_limits.h"

namespace vexa_draw {
namespace {

using json = nlohmann::json;

// A JSON value that is not a container.
struct Scalar {
    // Integers above INT64_MAX have a type of their own because they do not fit `integer`.
    // 9223372036854775807 is an integer, and 9223372036854775808 is a big_integer.
    enum class Type { null, boolean, integer, big_integer, number, string };
    Type type = Type::null;
    bool boolean = false;
    std::int64_t integer = 0;  // integer
    std::uint64_t big = 0;  // big_integer: above INT64_MAX
    double number = 0;  // every kind of number
    // This is a view of the parser's own string, so what must outlast the event is copied, as the
    // clip name and the PNG path are.
    std::string_view text;  // number: its literal; string: its contents
};

// Keeps a very long number literal from flooding a message: 64 bytes stay as they are, while 65
// become the first 64 and "...".
std::string shortened(std::string_view text) {
    constexpr std::size_t longest = 64;
    return text.size() > longest ? std::string(text.substr(0, longest)) + "..." : std::string(text);
}

// A number with a fraction or exponent is shown by its literal, as the document spells it, rather
// than by the double it was turned into.
std::string describe(const Scalar& value) {
    switch (value.type) {
    case Scalar::Type::null: return "null";
    case Scalar::Type::boolean: return value.boolean ? "true" : "false";
    case Scalar::Type::integer: return std::to_string(value.integer);
    case Scalar::Type::big_integer: return std::to_string(value.big);
    case Scalar::Type::number: return shortened(value.text);
    case Scalar::Type::string: return "the string " + quoted_for_message(value.text);
    }
    return "a value";
}

std::string describe_container(bool array) { return array ? "an array" : "an object"; }

// Adds an "s" except for a count of 1: "1 pixel", but "0 pixels" and "3 pixels".
std::string count_of(std::int64_t count, std::string_view thing) {
    return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

// What each container is, which decides what its elements may be.
enum class Context {
    scene,
    window,
    palette,
    palette_entry,
    clear,
    options,
    clips,
    clip,
    contour,
    point,
    draws,
    draw,
    rows,
    row,
    pixel,
    at,
};

// Bits of Frame::keys_seen that may not go with "establish". The keys have places 3, 4 and 5, so
// the mask is 8 + 16 + 32 = 56.
constexpr std::uint32_t image_only_keys = 1u << at_key | 1u << highlight_mode_key | 1u << clip_key;

// The index found is compared with the enumerators of the matching key enum, so each enum and its
// array must keep the same order. -1 means that the key is not in the list.
template <std::size_t N> int key_id(const std::array<std::string_view, N>& keys, std::string_view key) {
    for (std::size_t i = 0; i < N; ++i) {
        if (keys[i] == key) return static_cast<int>(i);
    }
    return -1;
}

// Lists the keys for a message with " and " before the last one: "a", "b" and "c".
template <std::size_t N> std::string key_list(const std::array<std::string_view, N>& keys) {
    std::string list;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) list += i + 1 == N ? " and " : ", ";
        list += '"';
        list += keys[i];
        list += '"';
    }
    return list;
}

// One open container. The stack of these serves both to decide what may come next and to spell the
// place of an error.
struct Frame {
    Context context;
    bool array;
    std::string key;  // object: the key whose value is being read
    bool key_read = false;  // object: between a key and the end of its value
    int key_id = -1;  // its place in the object's key list; -1 for clip names
    // Bit i is set once the key with place i has been read, so a list may hold at most 32 keys.
    std::uint32_t keys_seen = 0;
    std::int64_t count = 0;  // array: elements read so far, the index of the next one
};

// The deepest nesting a scene has: scene, draws, draw, rows, row, pixel.
constexpr std::size_t deepest_nesting = 6;

// What the current draw holds, by pixel format and not by source: "png" counts as rgb32 and
// "png_index8" as index8.
enum class Draw_Kind { none, index8, rgb32, establish };
// Which form "clear" took. It is remembered until the scene ends, because "color_system" may come
// after "clear" in the document.
enum class Clear_Kind { none, index, color };

// Follows the document event by event and checks each value where it stands,
// so that no part of the document is held beyond the current image.
class Scene_Handler final : public json::json_sax_t {
public:
    // `scene` is filled in place and must outlive the handler. `sink`, `checked` and `images` may
    // be null; with no `images`, PNG files are looked up through the handler's own store.
    Scene_Handler(Scene& scene, Draw_Sink* sink, const Scene* checked, std::string image_folder, Png_Images* images)
        : scene_(scene),
          sink_(sink),
          checked_(checked),
          image_folder_(std::move(image_folder)),
          images_(images ? images : &own_images_) {
        // Whatever the caller's Scene held is dropped. The built-in palette stays unless the
        // document gives one, and a palette that is given must replace all 256 entries.
        scene_ = Scene{};
        scene_.palette = builtin_palette();
        frames_.reserve(deepest_nesting);
    }

    // A recorded error goes first, as it names a place; the general message is for a parser that
    // stopped without one being recorded.
    std::optional<Scene_Error> result(bool parsed) const {
        if (error_) return error_;
        if (!parsed) return Scene_Error{"(top level)", "the scene could not be read"};
        return std::nullopt;
    }

    // The frames still stand as they were when the allocation failed, so they tell which value was
    // being read.
    std::optional<Scene_Error> out_of_memory() const {
        return Scene_Error{display(place_through(frames_.size())), "not enough memory to hold the scene"};
    }

    bool null() override { return on_scalar(Scalar{}); }

    bool boolean(bool value) override {
        Scalar scalar;
        scalar.type = Scalar::Type::boolean;
        scalar.boolean = value;
        return on_scalar(scalar);
    }

    // The parser sends negative integers here and the others to number_unsigned. `number` is set
    // as well, so that a point can take its coordinate from any kind of number.
    bool number_integer(number_integer_t value) override {
        Scalar scalar;
        scalar.type = Scalar::Type::integer;
        scalar.integer = value;
        scalar.number = static_cast<double>(value);
        return on_scalar(scalar);
    }

    bool number_unsigned(number_unsigned_t value) override {
        Scalar scalar;
        // Values that fit are turned into the signed type, so later range checks deal with one
        // integer type.
        if (value <= static_cast<std::uint64_t>(INT64_MAX)) {
            scalar.type = Scalar::Type::integer;
            scalar.integer = static_cast<std::int64_t>(value);
        } else {
            scalar.type = Scalar::Type::big_integer;
            scalar.big = value;
        }
        scalar.number = static_cast<double>(value);
        return on_scalar(scalar);
    }

    bool number_float(number_float_t value, const string_t& literal) override {
        Scalar scalar;
        // 3.0 arrives here and stays a non-integer, so it is refused wherever an integer is
        // required, even though its value is whole.
        scalar.type = Scalar::Type::number;
        scalar.number = value;
        scalar.text = literal;
        return on_scalar(scalar);
    }

    bool string(string_t& value) override {
        Scalar scalar;
        scalar.type = Scalar::Type::string;
        scalar.text = value;
        return on_scalar(scalar);
    }

    bool binary(binary_t&) override { return fail_here("binary data has no place in a scene"); }
    bool start_object(std::size_t) override { return on_open(false); }
    bool key(string_t& key) override { return on_key(key); }
    bool end_object() override { return on_close(); }
    bool start_array(std::size_t) override { return on_open(true); }
    bool end_array() override { return on_close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) override {
        std::string detail = exception.what();
        // Drop the library's "[json.exception.parse_error.101] " tag.
        if (!detail.empty() && detail.front() == '[') {
            const std::size_t tag_end = detail.find("] ");
            if (tag_end != std::string::npos) detail.erase(0, tag_end + 2);
        }
        constexpr std::size_t longest_detail = 240;
        // The library quotes the text it read last, which can be as long as a string in the
        // document.
        if (detail.size() > longest_detail) detail = detail.substr(0, longest_detail) + "...";
        // Control characters, line breaks among them, become spaces so that the message stays on
        // one line. The cast keeps the bytes of UTF-8 characters, which may be negative as char,
        // from being taken for control characters.
        for (char& c : detail) {
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        }
        // A number too large for a double is well-formed JSON, but out of range.
        constexpr int number_overflow = 406;
        if (exception.id == number_overflow) return fail_here("value out of range: " + detail);
        const std::string_view prefix = "parse error";
        if (detail.compare(0, prefix.size(), prefix) == 0)
            detail.replace(0, prefix.size(), "malformed JSON");
        else
            detail = "malformed JSON: " + detail;
        return fail_here(detail);
    }

private:
    // ----- places and failures -----

    std::string place_through(std::size_t depth) const {
        // Joins the steps of the outermost `depth` frames. An array gives the index of the element
        // being read, and an object gives its key while that key's value is being read. For the
        // second number of "at" in the third draw the steps are draws, 2, at, 1.
        std::string place;
        for (std::size_t i = 0; i < depth; ++i) {
            const Frame& frame = frames_[i];
            if (frame.array)
                append_place_index(place, frame.count);
            else if (frame.key_read)
                append_place_key(place, frame.key);
        }
        return place;
    }
    static std::string display(std::string place) { return place.empty() ? "(top level)" : place; }
    // The value being read, and the container being read.
    std::string element_place() const { return place_through(frames_.size()); }
    // Leaves out the innermost frame, so the place is that of the container itself and not of an
    // element in it. finish relies on this, as the closing container is still on the stack.
    std::string container_place() const { return place_through(frames_.empty() ? 0 : frames_.size() - 1); }

    // Keeps the first error only. The false it returns is handed back through the callers to the
    // parser, which then stops.
    bool fail(std::string place, std::string problem) {
        if (!error_) error_ = Scene_Error{display(std::move(place)), std::move(problem)};
        return false;
    }
    bool fail_here(std::string problem) { return fail(element_place(), std::move(problem)); }
    bool fail_container(std::string problem) { return fail(container_place(), std::move(problem)); }
    // Needs an open container, since expectation looks at the top frame. on_scalar and on_open
    // therefore deal with an empty stack before anything else.
    bool fail_type(const std::string& found) { return fail_here("expected " + expectation() + ", found " + found); }

    // What the value being read must be, for messages.
    std::string expectation() const {
        const Frame& frame = frames_.back();
        // Frames for rows are alike for both pixel formats; the key of the draw decided which one
        // is being read.
        const bool rgb32 = draw_kind_ == Draw_Kind::rgb32;
        switch (frame.context) {
        case Context::scene:
            switch (frame.key_id) {
            case window_key: return "[W, H]";
            case color_system_key: return "\"rgb32\" or \"indexed\"";
            case palette_key: return "a list of 256 entries [r, g, b] or [r, g, b, a]";
            case color_buffer_key: return "true or false";
            case clear_key: return "an index 0..255 or [r, g, b, a]";
            case options_key: return "an object of options";
            case clips_key: return "an object of named clips";
            case draws_key: return "a list of draws";
            }
            break;
        case Context::window: return "an integer 1.." + std::to_string(window_limit);
        case Context::palette: return "an entry [r, g, b] or [r, g, b, a]";
        case Context::palette_entry:
        case Context::clear:
        case Context::pixel: return "an integer 0..255";
        case Context::options: return frame.key_id == magic_color_key ? "a 32-bit integer" : "true or false";
        case Context::clips: return "a list of contours";
        case Context::clip: return "a contour, a list of points [x, y]";
        case Context::contour: return "a point [x, y]";
        case Context::point: return "a number";
        case Context::draws: return "a draw, an object";
        case Context::draw:
            switch (frame.key_id) {
            case index8_key: return "a list of rows of indices 0..255";
            case rgb32_key: return "a list of rows of pixels [r, g, b, a]";
            case establish_key: return "an object of options";
            case at_key: return "[x, y]";
            case highlight_mode_key: return "a 32-bit integer";
            case clip_key: return "the name of a clip";
            case png_key:
            case png_index8_key: return "the path of a PNG file";
            }
            break;
        case Context::rows: return rgb32 ? "a row, a list of pixels [r, g, b, a]" : "a row, a list of indices 0..255";
        case Context::row: return rgb32 ? "a pixel [r, g, b, a]" : "an integer 0..255";
        case Context::at: return "a 32-bit integer";
        }
        return "a value";
    }

    // The integer `value` within lo..hi, or a failure.
    bool take_integer(const Scalar& value, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
        // An integer outside the range and a value of another type get different messages. For a
        // byte, 256 "is out of range 0..255", while 255.0 is answered with "expected an integer
        // 0..255, found 255.0". A big_integer is out of range for every caller, as none allows
        // more than INT32_MAX. On failure `out` is left alone.
        if (value.type == Scalar::Type::big_integer ||
            (value.type == Scalar::Type::integer && (value.integer < lo || value.integer > hi)))
            return fail_here(describe(value) + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
        if (value.type != Scalar::Type::integer) return fail_type(describe(value));
        out = value.integer;
        return true;
    }
    bool take_byte(const Scalar& value, std::uint8_t& out) {
        std::int64_t v = 0;
        if (!take_integer(value, 0, 255, v)) return false;
        out = static_cast<std::uint8_t>(v);
        return true;
    }
    bool take_int32(const Scalar& value, std::int32_t& out) {
        std::int64_t v = 0;
        if (!take_integer(value, INT32_MIN, INT32_MAX, v)) return false;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    bool take_bool(const Scalar& value, bool& out) {
        if (value.type != Scalar::Type::boolean) return fail_type(describe(value));
        out = value.boolean;
        return true;
    }
    // For settings that tell "not given" from false: the optional is set only when a boolean was
    // read.
    bool take_bool(const Scalar& value, std::optional<bool>& out) {
        bool b = false;
        if (!take_bool(value, b)) return false;
        out = b;
        return true;
    }

    // A further element of a fixed-length list, such as a third window value.
    bool check_length(std::int64_t most, const std::string& shape) {
        // `count` is the index of the value now arriving, so with `most` 4 the indices 0 to 3 pass
        // and a fifth value fails. Callers run this before they use the index on bytes_ or point_,
        // which keeps those writes within bounds. Lists that are too short are found in finish.
        if (frames_.back().count < most) return true;
        return fail_here("expected " + shape + ", found more than " + count_of(most, "value"));
    }

    void push(Context context, bool array) { frames_.push_back(Frame{context, array, {}, false, -1, 0, 0}); }
    // Returns true so that the cases of on_open can push and report success in one statement.
    bool enter(Context context, bool array) {
        push(context, array);
        return true;
    }
    // The scene's "options" and a draw's "establish" share one context. The pointer set here tells
    // take_option which settings to fill.
    bool enter_options(Renderer_Settings& settings) {
        settings_target_ = &settings;
        return enter(Context::options, false);
    }

    // ----- values that are not containers -----

    bool on_scalar(const Scalar& value) {
        if (frames_.empty()) return fail("", "a scene is a JSON object, found " + describe(value));
        // The element is counted after it has been accepted, so a failure inside take_scalar still
        // names its own index or key.
        if (!take_scalar(value)) return false;
        value_done(frames_.back());
        return true;
    }

    // Moves the parent on: an array to the index of its next element, an object to the state
    // between two keys.
    static void value_done(Frame& frame) {
        if (frame.array)
            ++frame.count;
        else
            frame.key_read = false;
    }

    // Decides by the innermost container what a scalar means and stores it. Contexts whose
    // elements must be containers end in a type failure.
    bool take_scalar(const Scalar& value) {
        Frame& frame = frames_.back();
        switch (frame.context) {
        case Context::scene:
            if (frame.key_id == color_system_key && value.type == Scalar::Type::string) {
                if (value.text == "rgb32")
                    scene_.color_system = Color_System::rgb32;
                else if (value.text == "indexed")
                    scene_.color_system = Color_System::indexed;
                else
                    return fail_here(quoted_for_message(value.text) +
                                     " is not a colour system; expected \"rgb32\" or \"indexed\"");
                return true;
            }
            if (frame.key_id == color_buffer_key) return take_bool(value, scene_.color_buffer);
            // null, strings and booleans fall through to the message that names both forms of
            // "clear". Numbers go on to take_byte, which reports 256 as out of range.
            if (frame.key_id == clear_key && value.type != Scalar::Type::null && value.type != Scalar::Type::string &&
                value.type != Scalar::Type::boolean) {
                clear_kind_ = Clear_Kind::index;
                return take_byte(value, scene_.clear_index);
            }
            return fail_type(describe(value));
        case Context::window: {
            if (!check_length(2, "[W, H]")) return false;
            // Checked ahead of the range so that too large a window is answered with the limit
            // itself. 0 and negative sides are left to take_integer, which gives the range
            // 1..16384.
            if (value.type == Scalar::Type::big_integer ||
                (value.type == Scalar::Type::integer && value.integer > window_limit))
                return fail_here(describe(value) + " is over the limit of " + std::to_string(window_limit));
            std::int64_t side = 0;
            if (!take_integer(value, 1, window_limit, side)) return false;
            (frame.count == 0 ? scene_.width : scene_.height) = static_cast<std::int32_t>(side);
            return true;
        }
        // These three share bytes_, which works because none of them can be open inside another.
        // Values wait there until finish knows how many came.
        case Context::palette_entry:
        case Context::clear:
        case Context::pixel:
            if (!check_length(4,
                              frame.context == Context::palette_entry ? "[r, g, b] or [r, g, b, a]" : "[r, g, b, a]"))
                return false;
            return take_byte(value, bytes_[frame.count]);
        case Context::options: return take_option(value);
        case Context::point:
            if (!check_length(2, "[x, y]")) return false;
            if (value.type != Scalar::Type::integer && value.type != Scalar::Type::big_integer &&
                value.type != Scalar::Type::number)
                return fail_type(describe(value));
            // `number` is filled for integers too, so this one test and the store below serve
            // every kind of number.
            if (!std::isfinite(value.number)) return fail_here(describe(value) + " is not a finite number");
            point_[frame.count] = value.number;
            return true;
        case Context::draw:
            if (frame.key_id == highlight_mode_key) return take_int32(value, image_.highlight_mode);
            if (frame.key_id == clip_key && value.type == Scalar::Type::string) {
                image_.clip = std::string(value.text);
                return true;
            }
            if ((frame.key_id == png_key || frame.key_id == png_index8_key) && value.type == Scalar::Type::string) {
                // Only the path is kept for now; the file is read in finish_draw, once the whole
                // draw is known.
                png_path_ = std::string(value.text);
                return true;
            }
            return fail_type(describe(value));
        case Context::row:
            if (draw_kind_ == Draw_Kind::index8) {
                std::uint8_t index = 0;
                // Room is checked first, so a surplus pixel is reported as a row that is too long
                // whatever its value is.
                if (!room_for_pixel() || !take_byte(value, index)) return false;
                // Without a sink the index is checked and counted but not stored, so a checking
                // pass needs no memory for inline pixels.
                if (sink_) image_.index8.push_back(index);
                ++row_length_;
                return true;
            }
            return fail_type(describe(value));
        case Context::at: {
            if (!check_length(2, "[x, y]")) return false;
            return take_int32(value, frame.count == 0 ? image_.start.x : image_.start.y);
        }
        case Context::palette:
        case Context::clips:
        case Context::clip:
        case Context::contour:
        case Context::draws:
        case Context::rows: return fail_type(describe(value));
        }
        return fail_type(describe(value));
    }

    // Writes to the settings chosen by enter_options. Keys that are not given keep the value the
    // settings had before.
    bool take_option(const Scalar& value) {
        Renderer_Settings& settings = *settings_target_;
        switch (frames_.back().key_id) {
        case magic_color_key: {
            std::int32_t color = 0;
            if (!take_int32(value, color)) return false;
            settings.magic_color = color;
            return true;
        }
        case use_mask_key: return take_bool(value, settings.use_mask);
        case intercept_textures_key: return take_bool(value, settings.intercept_textures);
        case as_opaque_key: return take_bool(value, settings.as_opaque);
        case zolt_magic_color_key: return take_bool(value, settings.zolt_magic_color);
        }
        return fail_type(describe(value));
    }

    // Before a pixel is stored: the row may not outgrow the first row, nor
    // the row step.
    bool room_for_pixel() {
        // first_row_read_ is needed here because width is still 0 while row 0 is being read. From
        // row 1 on the row is stopped at its first surplus pixel, before that pixel is stored.
        if (first_row_read_ && row_length_ == image_.width)
            return fail_here("this row is longer than row 0, which has " + count_of(image_.width, "pixel"));
        // The limits are 2147483647 indices or 536870911 rgb32 pixels. 536870911 * 4 = 2147483644
        // still fits in a signed 32-bit row step, and one pixel more would not.
        const std::int64_t limit = draw_kind_ == Draw_Kind::rgb32 ? rgb32_row_limit : index8_row_limit;
        if (row_length_ == limit)
            return fail_here("a row has at most " + count_of(limit, "pixel") + ", as its row step is 32 bits");
        return true;
    }

    // ----- containers -----

    bool on_open(bool array) {
        // The first container must be the scene object. Its frame is the only one pushed without a
        // parent.
        if (frames_.empty()) {
            if (array) return fail("", "a scene is a JSON object, found an array");
            push(Context::scene, false);
            return true;
        }
        // This refers into frames_, so it must not be used after a push, which may move the frames
        // if the vector has to grow.
        const Frame& frame = frames_.back();
        const std::string found = describe_container(array);
        switch (frame.context) {
        case Context::scene:
            switch (frame.key_id) {
            case window_key:
                if (array) return enter(Context::window, true);
                break;
            case palette_key:
                if (array) return enter(Context::palette, true);
                break;
            case clear_key:
                if (array) return enter(Context::clear, true);
                break;
            case options_key:
                if (!array) return enter_options(scene_.options);
                break;
            case clips_key:
                if (!array) return enter(Context::clips, false);
                break;
            case draws_key:
                if (array) return enter(Context::draws, true);
                break;
            }
            return fail_type(found);
        case Context::palette:
            if (!array) return fail_type(found);
            // Refusing entry 257 before its frame is pushed keeps the index that finish uses on
            // the palette at 255 or below.
            if (frame.count == 256) return fail_here("a palette has exactly 256 entries, found more");
            push(Context::palette_entry, true);
            return true;
        case Context::clips:
            if (!array) return fail_type(found);
            push(Context::clip, true);
            return true;
        case Context::clip:
            if (!array) return fail_type(found);
            // The contour is added empty, and finish appends each completed point to the last
            // contour of the clip.
            clip_target_->emplace_back();
            push(Context::contour, true);
            return true;
        case Context::contour:
            if (!array) return fail_type(found);
            push(Context::point, true);
            return true;
        case Context::draws:
            if (array) return fail_type(found);
            // Clears what the previous draw left behind before any key of this one is read.
            begin_draw();
            push(Context::draw, false);
            return true;
        case Context::draw:
            switch (frame.key_id) {
            case index8_key:
            case rgb32_key:
                if (array) return enter(Context::rows, true);
                break;
            case establish_key:
                if (!array) return enter_options(establish_settings_);
                break;
            case at_key:
                if (array) return enter(Context::at, true);
                break;
            }
            return fail_type(found);
        case Context::rows:
            if (!array) return fail_type(found);
            // Rows are measured with row_length_ for both formats, since finish compares it with
            // the width of the image.
            row_length_ = 0;
            push(Context::row, true);
            return true;
        case Context::row:
            // An rgb32 row takes arrays and an index8 row takes scalars, so any container in an
            // index8 row is a type failure.
            if (draw_kind_ != Draw_Kind::rgb32 || !array) return fail_type(found);
            if (!room_for_pixel()) return false;
            push(Context::pixel, true);
            return true;
        case Context::window:
        case Context::palette_entry:
        case Context::clear:
        case Context::options:
        case Context::point:
        case Context::pixel:
        case Context::at: return fail_type(found);
        }
        return fail_type(found);
    }

    bool on_key(const std::string& key) {
        Frame& frame = frames_.back();
        // Recorded before the key is checked, so that the failures below name this very key in
        // their place.
        frame.key = key;
        frame.key_read = true;
        switch (frame.context) {
        case Context::scene: return take_key(frame, scene_keys, "a scene has");
        case Context::options: return take_key(frame, option_keys, "the options are");
        case Context::clips:
            // Clip names are free text with no place in a key list. Duplicates are found in the
            // map of clips itself, since keys_seen cannot record them.
            frame.key_id = -1;
            if (scene_.clips.count(key)) return fail_here("a second clip of this name");
            // Creates the clip at once, even if its list turns out to be empty. The pointer serves
            // until the clip closes, and no other clip is added in that time.
            clip_target_ = &scene_.clips[key];
            return true;
        case Context::draw: {
            if (!take_key(frame, draw_keys,
                          "a draw has \"index8\", \"rgb32\", \"png\" or \"png_index8\", with \"at\", "
                          "\"highlight_mode\" and \"clip\", or else \"establish\" alone; the keys are"))
                return false;
            const int id = frame.key_id;
            if (id == index8_key || id == rgb32_key || id == establish_key || id == png_key || id == png_index8_key) {
                // Two different content keys, such as "png" and "rgb32", are refused here. The
                // same key given twice has already failed in take_key.
                if (draw_kind_ != Draw_Kind::none)
                    return fail_here(
                        "a draw holds only one of \"index8\", \"rgb32\", \"png\", \"png_index8\" and "
                        "\"establish\"");
                // Catches an establish key that comes after an image key: after "at" keys_seen
                // holds 8, which is within the mask 56. The opposite order is caught by the last
                // branch, so the order of keys does not matter.
                if (id == establish_key && (frame.keys_seen & image_only_keys))
                    return fail_here("an establish draw holds no other key");
                const bool rgb32 = id == rgb32_key || id == png_key;
                // An establish draw leaves image_.kind at index8, which has no effect, because
                // finish_draw returns before it uses image_.
                draw_kind_ = id == establish_key ? Draw_Kind::establish : rgb32 ? Draw_Kind::rgb32 : Draw_Kind::index8;
                image_.kind = rgb32 ? Image_Kind::rgb32 : Image_Kind::index8;
                png_given_ = id == png_key || id == png_index8_key;
            } else if (draw_kind_ == Draw_Kind::establish) {
                return fail_here("an establish draw holds no other key");
            }
            return true;
        }
        // The object frames pushed by this class are the four handled above; other contexts are
        // arrays, which have no keys.
        default: return fail_here("unexpected key");
        }
    }

    template <std::size_t N>
    bool take_key(Frame& frame, const std::array<std::string_view, N>& keys, std::string_view known) {
        // An unknown key has to be refused before the shift below, as shifting by -1 is undefined.
        // "Use Mask", for example, has place 1 and therefore bit 2.
        frame.key_id = key_id(keys, frame.key);
        if (frame.key_id < 0) return fail_here("unknown key; " + std::string(known) + " " + key_list(keys));
        const std::uint32_t bit = 1u << frame.key_id;
        if (frame.keys_seen & bit) return fail_here("given twice");
        frame.keys_seen |= bit;
        return true;
    }

    bool on_close() {
        // finish must run while the frame is still on the stack, because its messages and the
        // palette index depend on it. The parent is moved on only after the pop, so until then its
        // count is the index of the container that is closing.
        if (!finish(frames_.back())) return false;
        frames_.pop_back();
        if (!frames_.empty()) value_done(frames_.back());
        return true;
    }

    // Checks a container that has just ended and takes in what it held.
    bool finish(const Frame& frame) {
        const std::int64_t count = frame.count;
        switch (frame.context) {
        case Context::scene: return finish_scene(frame);
        case Context::window:
            // More than two values were refused as they arrived, so a wrong count here can only be
            // too small. The same holds for the other lists of fixed length.
            if (count < 2) return fail_container("expected [W, H], found " + count_of(count, "value"));
            return true;
        case Context::palette:
            if (count != 256)
                return fail_container("a palette has exactly 256 entries, found " + std::to_string(count));
            return true;
        case Context::palette_entry: {
            if (count < 3)
                return fail_container("expected [r, g, b] or [r, g, b, a], found " + count_of(count, "value"));
            // The frame below the top is the palette, and its count has not moved past this entry
            // yet.
            const std::int64_t index = frames_[frames_.size() - 2].count;
            // An entry of three values is opaque: [10, 20, 30] is stored as 10, 20, 30, 255. The
            // count decides this, since bytes_[3] may still hold a value from an earlier list.
            scene_.palette[static_cast<std::size_t>(index)] = {bytes_[0], bytes_[1], bytes_[2],
                                                               count == 4 ? bytes_[3] : std::uint8_t{255}};
            return true;
        }
        case Context::clear:
            if (count < 4) return fail_container("expected [r, g, b, a], found " + count_of(count, "value"));
            // Set only for a complete colour; finish_scene compares it with the colour system.
            clear_kind_ = Clear_Kind::color;
            scene_.clear_color = {bytes_[0], bytes_[1], bytes_[2], bytes_[3]};
            return true;
        case Context::contour:
            if (count < 3) return fail_container("a contour has at least 3 points, found " + std::to_string(count));
            return true;
        case Context::point:
            if (count < 2) return fail_container("expected [x, y], found " + count_of(count, "value"));
            // on_open added the contour that back() returns, and the point is appended once both
            // coordinates are known.
            clip_target_->back().push_back({point_[0], point_[1]});
            return true;
        case Context::draw: return finish_draw();
        // An empty list of rows is accepted here and gives an image of width 0 and height 0.
        case Context::rows: image_.height = count; return true;
        case Context::row:
            // Row 0 sets the width for the rest. The flag is separate from the width because row 0
            // may be empty, which makes 0 a real width that later rows must match.
            if (!first_row_read_) {
                image_.width = row_length_;
                first_row_read_ = true;
            } else if (row_length_ != image_.width) {
                // Only shorter rows get this far, as room_for_pixel stops longer ones.
                return fail_container("this row has " + count_of(row_length_, "pixel") + ", but row 0 has " +
                                      std::to_string(image_.width));
            }
            return true;
        case Context::pixel:
            if (count < 4) return fail_container("expected [r, g, b, a], found " + count_of(count, "value"));
            // Stored as a unit once all four bytes are there, so a broken pixel adds nothing to
            // the image.
            if (sink_) image_.rgb32.push_back({bytes_[0], bytes_[1], bytes_[2], bytes_[3]});
            ++row_length_;
            return true;
        case Context::at:
            if (count < 2) return fail_container("expected [x, y], found " + count_of(count, "value"));
            // Set for a complete pair only, so finish_draw can tell a missing "at" from one that
            // gives 0, 0.
            at_given_ = true;
            return true;
        case Context::options:
        case Context::clips:
        case Context::clip:
        case Context::draws: return true;
        }
        return true;
    }

    // One Image_Draw is reused for all draws, so each value that a draw may leave out has to be
    // set back here. image_.kind is not among them, as it is set together with the content key.
    void begin_draw() {
        draw_kind_ = Draw_Kind::none;
        at_given_ = false;
        // png_path_ keeps its old value, but it is read only while this flag is set.
        png_given_ = false;
        first_row_read_ = false;
        row_length_ = 0;
        establish_settings_ = Renderer_Settings{};
        image_.start = {0, 0};
        image_.width = 0;
        image_.height = 0;
        // Stands for a draw that gives no "highlight_mode".
        image_.highlight_mode = 64;
        image_.clip.reset();
        image_.index8.clear();  // the storage is kept for the next image
        image_.rgb32.clear();
        image_.png.reset();
    }

    bool finish_draw() {
        // The keys of a draw may come in any order, so the checks that involve several of them
        // wait until it closes.
        const std::string place = container_place();
        if (draw_kind_ == Draw_Kind::none)
            return fail(place, "a draw holds \"index8\", \"rgb32\", \"png\", \"png_index8\" or \"establish\"");
        if (draw_kind_ == Draw_Kind::establish) {
            // Establish draws and images reach the sink in document order, each as soon as its
            // object ends.
            if (sink_) sink_->establish(establish_settings_);
            return true;
        }
        std::string at_place = place;
        append_place_key(at_place, "at");
        if (!at_given_) return fail(at_place, "missing; an image needs \"at\": [x, y]");
        // Has to come before the end point is computed, because for a PNG draw the width and
        // height come from the file.
        if (png_given_ && !read_png(place)) return false;
        // Both are within 2^33 of zero, far from the 64-bit limits.
        const std::int64_t end_x = std::int64_t{image_.start.x} + image_.width - 1;
        // x grows along a row, while y falls from one row to the next. An image of 4 by 3 pixels
        // at (10, 20) ends at 10 + 4 - 1 = 13 and 20 - 3 + 1 = 18.
        const std::int64_t end_y = std::int64_t{image_.start.y} - image_.height + 1;
        if (end_x < INT32_MIN || end_x > INT32_MAX || end_y < INT32_MIN || end_y > INT32_MAX)
            return fail(place, "the image's end point (" + std::to_string(end_x) + ", " + std::to_string(end_y) +
                                   ") lies outside the 32-bit coordinates");
        if (image_.clip && !check_clip_name(place)) return false;
        // Reached only when every check of the draw has passed. image_ is cleared and refilled for
        // the next draw.
        if (sink_) sink_->draw_image(image_);
        return true;
    }

    // The pixels of a "png" or "png_index8" draw, from its file, found
    // relative to the scene's folder.
    bool read_png(const std::string& draw_place) {
        // Failures are placed at the key that gave the path, which is rebuilt here because the
        // draw's frame no longer has a current key.
        std::string place = draw_place;
        append_place_key(place, image_.kind == Image_Kind::rgb32 ? "png" : "png_index8");
        const std::filesystem::path file(png_path_);
        // An absolute path is used as given. With the scene's folder "scenes", "tiles/a.png"
        // becomes "scenes/tiles/a.png".
        const std::string path = file.is_absolute() || image_folder_.empty()
                                     ? png_path_
                                     : (std::filesystem::path(image_folder_) / file).string();
        std::string problem;
        image_.png = images_->find(path, image_.kind, place, problem);
        if (!image_.png) return fail(place, problem);
        // These take the place of the counts that inline rows would have given.
        image_.width = image_.png->width;
        image_.height = image_.png->height;
        return true;
    }

    // A clip name is checked against the clips as soon as they are known;
    // until then it waits for the end of the scene.
    bool check_clip_name(const std::string& draw_place) {
        const std::string& name = *image_.clip;
        std::string place = draw_place;
        append_place_key(place, "clip");
        // "clips" and "draws" are keys of the same object, so if "clips" has been seen while a
        // draw is being read, its value is already complete.
        const bool clips_read = (frames_.front().keys_seen & 1u << clips_key) != 0;
        // Clips from `checked` are preferred, so with it no name has to wait. Otherwise this
        // scene's clips are used if they came before the draws, and a null pointer means that they
        // are not known yet.
        const Scene* known = checked_ ? checked_ : clips_read ? &scene_ : nullptr;
        if (known) {
            if (!known->clips.count(name)) return fail(place, unknown_clip(name));
        } else if (!scene_.clips.count(name) && !pending_clips_.count(name)) {
            // A name is kept once, with the place of its first use. The size is taken before the
            // insertion, so the names are numbered 0, 1, 2 in document order.
            pending_clips_.emplace(name, Pending_Clip{pending_clips_.size(), std::move(place)});
        }
        return true;
    }

    static std::string unknown_clip(const std::string& name) {
        return "no clip named " + quoted_for_message(name) + " in \"clips\"";
    }

    // Holds the checks that need the whole scene. "window" is the only key whose absence is an
    // error.
    bool finish_scene(const Frame& frame) {
        if (!(frame.keys_seen & 1u << window_key)) return fail("window", "missing; a scene needs \"window\": [W, H]");
        // Both values are final here whichever came first in the document, and a colour system
        // that is not given counts with its default. A scene without "clear" passes both tests.
        if (clear_kind_ == Clear_Kind::index && scene_.color_system == Color_System::rgb32)
            return fail("clear", "an rgb32 scene is cleared to a colour [r, g, b, a], not an index");
        if (clear_kind_ == Clear_Kind::color && scene_.color_system == Color_System::indexed)
            return fail("clear", "an indexed scene is cleared to an index 0..255, not a colour");
        const Pending_Clip* first_unknown = nullptr;
        const std::string* first_name = nullptr;
        // The map runs in order of names, so the earliest use has to be searched for. If draw 0
        // names "zeta" and draw 1 names "alpha", and neither exists, "alpha" is met first but
        // "zeta" has the lower order and is reported.
        for (const auto& [name, pending] : pending_clips_) {
            if (scene_.clips.count(name)) continue;
            if (!first_unknown || pending.order < first_unknown->order) {
                first_unknown = &pending;
                first_name = &name;
            }
        }
        if (first_unknown) return fail(first_unknown->place, unknown_clip(*first_name));
        return true;
    }

    // A clip name used before the clips were known, held until finish_scene can look it up.
    struct Pending_Clip {
        std::size_t order;  // first uses in document order
        std::string place;
    };

    Scene& scene_;
    // Not owned; null when the scene is only being checked.
    Draw_Sink* sink_;
    const Scene* checked_;
    std::string image_folder_;
    Png_Images own_images_;
    Png_Images* images_;
    // The innermost container is at the back.
    std::vector<Frame> frames_;
    std::optional<Scene_Error> error_;

    std::array<std::uint8_t, 4> bytes_{};  // palette entry, clear colour or pixel being read
    double point_[2] = {0, 0};
    Clear_Kind clear_kind_ = Clear_Kind::none;
    Renderer_Settings* settings_target_ = nullptr;
    // The clip being read, within scene_.clips.
    Clip_Contours* clip_target_ = nullptr;
    std::map<std::string, Pending_Clip> pending_clips_;

    Draw_Kind draw_kind_ = Draw_Kind::none;
    Image_Draw image_;
    Renderer_Settings establish_settings_;
    bool at_given_ = false;
    bool png_given_ = false;
    std::string png_path_;
    bool first_row_read_ = false;
    std::int64_t row_length_ = 0;
};

// Counts the lines of what the parser has read from a stream, so that a
// document that stopped early can name the place where it stopped.
class Counting_Buffer final : public std::streambuf {
public:
    // The source is borrowed and must outlive this buffer.
    explicit Counting_Buffer(std::streambuf& source) noexcept : source_(source) {}

    // Line and column (from 1) of the last character read.
    std::pair<std::int64_t, std::int64_t> last_read_place() const noexcept {
        std::int64_t line = lines_;
        std::int64_t column = column_;
        for (const char* c = eback(); c < gptr(); ++c) {
            if (*c == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        return {line, column};
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        // The block is used up here, so its lines and column are added to the totals before sgetn
        // overwrites it.
        const auto [line, column] = last_read_place();
        lines_ = line;
        column_ = column;
        const std::streamsize got = source_.sgetn(buffer_, sizeof buffer_);
        if (got <= 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    std::streambuf& source_;
    std::int64_t lines_ = 1;
    std::int64_t column_ = 0;
    char buffer_[1 << 14];
};

// The parser takes a NUL byte for the end of the input, so a document
// followed by one reads as whole; whatever follows it is not white space.
Scene_Error nul_after_document(std::int64_t line, std::int64_t column) {
    return Scene_Error{"(top level)", "a NUL byte at line " + std::to_string(line) + ", column " +
                                          std::to_string(column) +
                                          " follows the scene; only white space may follow it"};
}

// Runs `parse(handler)`, the library's event parser over one input.
template <class Parse> std::optional<Scene_Error> read_with(Parse parse, Scene& scene, Draw_Sink* sink,
                                                            const Scene* checked, const std::string& image_folder,
                                                            Png_Images* images) {
    // Declared outside the try block, so its frames are still there for out_of_memory when the
    // parser throws.
    Scene_Handler handler(scene, sink, checked, image_folder, images);
    try {
        return handler.result(parse(handler));
    } catch (const std::bad_alloc&) {
        return handler.out_of_memory();
    }
}

}  // namespace

std::string error_line(std::string_view source, const Scene_Error& error) {
    return std::string(source) + ": " + error.place + ": " + error.problem;
}

std::optional<Scene_Error> read_scene(std::string_view text, Scene& scene, Draw_Sink* sink, const Scene* checked,
                                      const std::string& image_folder, Png_Images* images) {
    // The parser also requires the input to end after the document, so other text after it is
    // already a parse error.
    auto error = read_with([&](Scene_Handler& handler) { return json::sax_parse(text.begin(), text.end(), &handler); },
                           scene, sink, checked, image_folder, images);
    // JSON allows no raw NUL byte inside a document, not even in a string, so after a successful
    // parse the first one found must follow the scene.
    const std::size_t nul = text.find('\0');
    if (!error && nul != std::string_view::npos) {
        const std::string_view before = text.substr(0, nul);
        const std::size_t line_start = before.rfind('\n');
        const std::int64_t line = 1 + std::count(before.begin(), before.end(), '\n');
        const std::int64_t column =
            static_cast<std::int64_t>(line_start == std::string_view::npos ? nul + 1 : nul - line_start);
        error = nul_after_document(line, column);
    }
    return error;
}

std::optional<Scene_Error> read_scene(std::istream& in, Scene& scene, Draw_Sink* sink, const Scene* checked,
                                      const std::string& image_folder, Png_Images* images) {
    // A stream without a buffer has nothing to read, and Counting_Buffer needs a real source to
    // refer to.
    std::streambuf* source = in.rdbuf();
    if (!source) return Scene_Error{"(top level)", "the scene could not be read"};
    Counting_Buffer counting(*source);
    // The parser reads from this stream in place of `in`, so that what it takes passes through the
    // counter. Its end-of-file state is also the one tested below.
    std::istream counted(&counting);
    auto error = read_with([&](Scene_Handler& handler) { return json::sax_parse(counted, &handler); }, scene, sink,
                           checked, image_folder, images);
    // A whole document ends at the end of the input, or at a NUL byte.
    if (!error && !counted.eof()) {
        // The parser stopped at the NUL, so the last character read is the NUL itself and this is
        // its place.
        const auto [line, column] = counting.last_read_place();
        error = nul_after_document(line, column);
    }
    return error;
}

}  // namespace vexa_draw
