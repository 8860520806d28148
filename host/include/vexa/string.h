/// @file
/// UTF-16 text, the form of option names.
#pragma once

#include <string>
#include <string_view>

#include "vexa/export.h"

/// UTF-16 text, as option names are kept. Compared code unit by code unit:
/// "Use Mask" and "use mask" are two names. The constructors and from_utf8()
/// allocate with the standard allocator and throw std::bad_alloc when it
/// fails.
class VEXA_API VT_String {
public:
    /// Empty text.
    VT_String() = default;
    /// A copy of the NUL-terminated UTF-16 `text`, such as `u"Use Mask"`;
    /// `text` must not be null.
    VT_String(const char16_t* text) : text_(text) {}
    /// A copy of `text`.
    VT_String(std::u16string_view text) : text_(text) {}

    /// The UTF-16 form of UTF-8 `text`, for host programs that read names
    /// from files. Never fails and never reads past `text`: a stray
    /// continuation byte becomes U+FFFD; other malformed UTF-8 (a sequence
    /// cut short, overlong or out of range) gives code units of no
    /// particular meaning.
    static VT_String from_utf8(std::string_view text);
    /// The UTF-8 form of the text. A lone surrogate is encoded as it stands
    /// (three bytes), so the result may not be valid UTF-8 when the text is
    /// not valid UTF-16.
    std::string to_utf8() const;

    /// The text, valid while this string lives and is not assigned.
    std::u16string_view text() const noexcept { return text_; }
    /// The text, as text() gives it, where a view is expected
    /// (VT_Option_Table::find()).
    operator std::u16string_view() const noexcept { return text_; }
    /// Whether both hold the same code units.
    bool operator==(const VT_String&) const = default;

private:
    std::u16string text_;
};
