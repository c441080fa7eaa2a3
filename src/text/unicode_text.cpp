/*
 * UTF-8 validation, trimming and repair built on ICU's U8_NEXT and U8_PREV macros and
 * u_isUWhiteSpace. Each function walks byte offsets as int32_t, the type those macros take.
 */
#include "text/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace cpt::text {

namespace {
// Decodes the code point at `offset` and moves past it; negative for an invalid sequence.
UChar32 next_code_point(std::string_view text, int32_t& offset) {
    UChar32 code_point = 0;
    // U8_NEXT moves the offset past the sequence even when it is invalid and sets code_point
    // negative, so every loop that calls this makes progress.
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset,
            static_cast<int32_t>(text.size()), code_point);
    return code_point;
}
}  // namespace

bool is_valid_utf8(std::string_view text) {
    int32_t offset = 0;
    while (static_cast<std::size_t>(offset) < text.size())
        if (next_code_point(text, offset) < 0) return false;
    return true;
}

std::string_view trim_unicode_white_space(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t begin = 0;
    int32_t end = static_cast<int32_t>(text.size());
    while (begin < end) {
        int32_t after = begin;
        // A negative code point from an invalid sequence is not white space, so trimming stops
        // there.
        if (!u_isUWhiteSpace(next_code_point(text, after))) break;
        begin = after;
    }
    while (end > begin) {
        int32_t before = end;
        UChar32 code_point = 0;
        // U8_PREV steps back no further than `begin`, so the back scan never re-enters what the
        // front scan trimmed; text that is all white space yields an empty view.
        U8_PREV(bytes, begin, before, code_point);
        if (!u_isUWhiteSpace(code_point)) break;
        end = before;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string utf8_with_replacements(std::string_view bytes) {
    std::string text;
    int32_t offset = 0;
    while (static_cast<std::size_t>(offset) < bytes.size()) {
        int32_t start = offset;
        // Each invalid sequence that U8_NEXT skips becomes one U+FFFD; valid sequences are copied
        // byte for byte.
        if (next_code_point(bytes, offset) < 0)
            text.append("\xEF\xBF\xBD");
        else
            text.append(bytes.substr(static_cast<std::size_t>(start),
                                     static_cast<std::size_t>(offset - start)));
    }
    return text;
}

}  // namespace cpt::text
