/*
 * Converts between UTF-8 bytes and the UTF-16 units a VT_String holds, one code point at a time.
 */
#include "vexa/string.h"

VT_String VT_String::from_utf8(std::string_view text) {
    std::u16string out;
    // One unit per byte is enough: a sequence of four bytes gives at most two units.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (lead >= 0x80 && lead < 0xC0) length = 1;  // a stray continuation byte stands for itself
        // A sequence cut off by the end of the text is shortened to the bytes that are there, so
        // the loop below cannot read past it.
        if (i + length > text.size()) length = text.size() - i;
        // The mask keeps the lead byte's payload bits. For E2 82 AC the length is 3 and the mask
        // 0x0F, giving 2, then 0x82, then 0x20AC.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // Catches stray continuation bytes and a lead byte with nothing after it.
        if (length == 1 && lead >= 0x80) code = 0xFFFD;
        // Above 0xFFFF a surrogate pair is needed: 0x1F600 leaves 0xF600, which splits into D83D
        // and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return VT_String(out);
}

std::string VT_String::to_utf8() const {
    std::string out;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        char32_t code = text_[i];
        // A high surrogate is joined only with a low one right after it, and the extra step of i
        // keeps that low half from being encoded again.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text_.size() && text_[i + 1] >= 0xDC00 &&
            text_[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text_[i + 1] - 0xDC00);
            ++i;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}
