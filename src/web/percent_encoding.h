/*
 * Percent-encodes and decodes URL text byte by byte. make_encode_table builds, at compile time,
 * one entry per byte value whose bits mark the encode sets holding that byte, bit i for the set
 * with enumerator value i. in_encode_set tests one bit, and the append helpers use it to emit
 * either the byte itself or '%' and two uppercase hex digits.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cpt::web {

// The URL Standard's percent-encode sets, as byte tables: UTF-8 input is encoded byte by byte,
// which gives the same result as encoding each code point's UTF-8 form.
enum class EncodeSet : std::uint8_t {
    c0_control,
    fragment,
    query,
    special_query,
    path,
    userinfo,
    component,
};

namespace detail {

// Seven sets, so every bit fits in one byte.
constexpr std::uint8_t set_bit(EncodeSet set) {
    return std::uint8_t(1u << unsigned(set));
}

// Each set is a superset of the one before it, except fragment/query which branch off c0_control.
constexpr std::array<std::uint8_t, 256> make_encode_table() {
    std::array<std::uint8_t, 256> table{};
    auto add = [&](unsigned char c, std::initializer_list<EncodeSet> sets) {
        for (EncodeSet s : sets) table[c] |= set_bit(s);
    };
    const auto all = {EncodeSet::c0_control,    EncodeSet::fragment, EncodeSet::query,
                      EncodeSet::special_query, EncodeSet::path,     EncodeSet::userinfo,
                      EncodeSet::component};
    const auto from_query = {EncodeSet::query, EncodeSet::special_query, EncodeSet::path,
                             EncodeSet::userinfo, EncodeSet::component};
    const auto from_path = {EncodeSet::path, EncodeSet::userinfo, EncodeSet::component};
    const auto from_userinfo = {EncodeSet::userinfo, EncodeSet::component};
    for (unsigned c = 0; c < 256; ++c) {
        // Bytes below 0x20 and from 0x7F up, which include every UTF-8 lead and continuation byte,
        // are in every set.
        if (c < 0x20 || c > 0x7e) add(static_cast<unsigned char>(c), all);
    }
    for (unsigned char c : std::string_view(" \"<>")) {
        add(c, from_query);
        table[c] |= set_bit(EncodeSet::fragment);
    }
    table['`'] |= set_bit(EncodeSet::fragment);
    add('#', from_query);
    // Only the special-query set takes the apostrophe, so it is encoded in queries of special
    // schemes alone.
    table['\''] |= set_bit(EncodeSet::special_query);
    for (unsigned char c : std::string_view("?^`{}")) add(c, from_path);
    for (unsigned char c : std::string_view("/:;=@[\\]|")) add(c, from_userinfo);
    for (unsigned char c : std::string_view("$%&+,")) table[c] |= set_bit(EncodeSet::component);
    return table;
}

inline constexpr std::array<std::uint8_t, 256> kEncodeTable = make_encode_table();
inline constexpr char kUpperHex[] = "0123456789ABCDEF";

}  // namespace detail

// E.g. ' ' is not in c0_control but is in path.
inline bool in_encode_set(unsigned char c, EncodeSet set) {
    return (detail::kEncodeTable[c] & detail::set_bit(set)) != 0;
}

inline void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set) {
    if (in_encode_set(c, set)) {
        // One hex digit per nibble: 0xE9 gives '%E9'.
        const char encoded[3] = {'%', detail::kUpperHex[c >> 4], detail::kUpperHex[c & 15]};
        out.append(encoded, 3);
    } else {
        out.push_back(static_cast<char>(c));
    }
}

inline void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
    for (char c : text) append_percent_encoded(out, static_cast<unsigned char>(c), set);
}

// Gives -1 for a byte that is not a hex digit; callers test for it before using the value.
inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes bytewise; a '%' not followed by two hex digits stays as it is.
inline void append_percent_decoded(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            // '%2F' decodes to 2*16+15 = 47, a '/', and i then steps over both digits.
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
}

}  // namespace cpt::web
