#pragma once

#include <string>
#include <string_view>

#include "vexa/export.h"

// UTF-16 text, as option names are kept.
class VEXA_API VT_String {
public:
    VT_String() = default;
    VT_String(const char16_t* text) : text_(text) {}
    VT_String(std::u16string_view text) : text_(text) {}

    // Text given as UTF-8, for host programs that read names from files.
    static VT_String from_utf8(std::string_view text);
    std::string to_utf8() const;

    std::u16string_view text() const noexcept { return text_; }
    operator std::u16string_view() const noexcept { return text_; }
    bool operator==(const VT_String&) const = default;

private:
    std::u16string text_;
};
