/*
 * Builds the path to a place in a JSON document by appending one step at a time to the caller's
 * string. A key that reads as an identifier is joined with a dot, none at the start of the path;
 * other keys go quoted into brackets.
 */
#include "vexa_draw/json_place.h"

#include <nlohmann/json.hpp>

namespace vexa_draw {
namespace {

constexpr std::size_t longest_quoted_text = 64;

bool is_plain_name(std::string_view key) {
    if (key.empty() || key.size() > longest_quoted_text) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        // A digit may not come first: rgb32 stays bare, while 3d is quoted.
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

}  // namespace

std::string quoted_for_message(std::string_view text) {
    const bool shortened = text.size() > longest_quoted_text;
    // A cut through a UTF-8 sequence is replaced rather than rejected.
    const std::string kept(shortened ? text.substr(0, longest_quoted_text) : text);
    std::string quoted = nlohmann::json(kept).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Goes in before the closing quote, so a 70-letter key becomes its first 64 letters and the
    // dots, still one string literal.
    if (shortened) quoted.insert(quoted.size() - 1, "...");
    return quoted;
}

void append_place_key(std::string& place, std::string_view key) {
    if (is_plain_name(key)) {
        if (!place.empty()) place += '.';
        place += key;
    } else {
        place += '[';
        place += quoted_for_message(key);
        place += ']';
    }
}

void append_place_index(std::string& place, std::int64_t index) {
    place += '[';
    place += std::to_string(index);
    place += ']';
}

}  // namespace vexa_draw
