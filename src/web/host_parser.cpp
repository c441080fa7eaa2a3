/*
 * Parses URL hosts. parse_host sends a bracketed input to parse_ipv6 and an opaque host to a
 * forbidden-character check plus C0 percent-encoding. Any other input is percent-decoded,
 * converted by domain_to_ascii, and reparsed as IPv4 when its last label looks numeric. Results
 * are appended to the caller's out string, and every failure path either returns before appending
 * or trims out back to its earlier size. ICU's UTS #46 processor is called only for non-ASCII
 * input or labels starting with "xn--"; other domains are just lowercased.
 */
#include "web/host_parser.h"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>

#include "text/ascii_text.h"
#include "web/percent_encoding.h"

namespace cpt::web {
namespace {

// These characters are barred from every host, opaque hosts included. '%' is allowed here because
// opaque hosts keep their percent-escapes.
bool is_forbidden_host_code_point(unsigned char c) {
    switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// Domains also reject C0 controls, '%' and DEL. This is checked after conversion, so escapes have
// already been decoded.
bool is_forbidden_domain_code_point(unsigned char c) {
    return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7f;
}

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// Result of the IPv4 number parser; `value` saturates so huge parts stay out of range.
struct Ipv4Number {
    bool ok = false;
    std::uint64_t value = 0;
};

// A "0x" or "0X" prefix selects hex and any other leading 0 selects octal. For example, "0x7f"
// gives 127, "010" gives 8, and "08" fails because 8 is not an octal digit.
Ipv4Number parse_ipv4_number(std::string_view input) {
    if (input.empty()) return {};
    int radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    // Only a bare prefix such as "0x" gets here, and it is read as zero.
    if (input.empty()) return {true, 0};
    std::uint64_t value = 0;
    for (char c : input) {
        int digit = radix == 16 ? hex_value(c) : (is_ascii_digit(c) ? c - '0' : -1);
        if (digit < 0 || digit >= radix) return {};
        // Once past 2^40 the value stops growing. That is already above every bound parse_ipv4
        // allows (at most 2^32), and freezing it keeps long digit strings from overflowing uint64.
        value = value > (std::uint64_t{1} << 40) ? value : value * radix + digit;
    }
    return {true, value};
}

// Decides whether a domain is to be read as IPv4. One trailing dot is ignored, and the last label
// must be all decimal digits or a valid hex or octal number. For example, "a.0x1f" qualifies,
// while "example.com" and "." do not.
bool ends_in_a_number(std::string_view input) {
    if (!input.empty() && input.back() == '.') {
        if (input.size() == 1) return false;
        input.remove_suffix(1);
    }
    const auto dot = input.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
    if (last.empty()) return false;
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
    return parse_ipv4_number(last).ok;
}

std::optional<UrlFailure> parse_ipv4(std::string_view input, std::string& out) {
    if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = input.find('.', start);
        const std::string_view part =
            input.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // A fifth dotted part fails.
        if (count == 4) return UrlFailure::invalid_ipv4;
        const Ipv4Number number = parse_ipv4_number(part);
        if (!number.ok) return UrlFailure::invalid_ipv4;
        numbers[count++] = number.value;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) return UrlFailure::invalid_ipv4;
    }
    const std::uint64_t last = numbers[count - 1];
    if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return UrlFailure::invalid_ipv4;
    std::uint64_t address = last;
    for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 255);
        if (shift) out.push_back('.');
    }
    return std::nullopt;
}

// Reads up to eight 16-bit pieces of at most four hex digits each, with one "::" marking where
// zero pieces go and an optional dotted IPv4 tail filling the last two pieces. at() returns -1
// past the end, so lookahead needs no bounds checks.
std::optional<UrlFailure> parse_ipv6(std::string_view input, std::string& out) {
    std::array<std::uint16_t, 8> address{};
    int piece_index = 0;
    int compress = -1;
    std::size_t pointer = 0;
    const auto at = [&](std::size_t i) -> int {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
    };
    // A leading ':' must be "::". compress records the piece index where the zero gap is inserted.
    if (at(0) == ':') {
        if (at(1) != ':') return UrlFailure::invalid_ipv6;
        pointer = 2;
        compress = ++piece_index;
    }
    while (at(pointer) != -1) {
        if (piece_index == 8) return UrlFailure::invalid_ipv6;
        if (at(pointer) == ':') {
            if (compress != -1) return UrlFailure::invalid_ipv6;
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && at(pointer) != -1 && hex_value(char(at(pointer))) >= 0) {
            value = value * 16 + hex_value(char(at(pointer)));
            ++pointer;
            ++length;
        }
        // A '.' after hex digits means they were really the first IPv4 number, so the parser backs
        // up and rereads them as decimal. At most six pieces may come before, since the IPv4 tail
        // takes two.
        if (at(pointer) == '.') {
            if (length == 0) return UrlFailure::invalid_ipv6;
            pointer -= length;
            if (piece_index > 6) return UrlFailure::invalid_ipv6;
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return UrlFailure::invalid_ipv6;
                    }
                }
                if (at(pointer) == -1 || !is_ascii_digit(char(at(pointer)))) {
                    return UrlFailure::invalid_ipv6;
                }
                while (at(pointer) != -1 && is_ascii_digit(char(at(pointer)))) {
                    const int number = at(pointer) - '0';
                    if (ipv4_piece == -1) {
                        ipv4_piece = number;
                    } else if (ipv4_piece == 0) {
                        return UrlFailure::invalid_ipv6;
                    } else {
                        ipv4_piece = ipv4_piece * 10 + number;
                    }
                    if (ipv4_piece > 255) return UrlFailure::invalid_ipv6;
                    ++pointer;
                }
                // Each IPv4 number shifts into the current piece, and the piece index advances
                // after the second and fourth numbers.
                address[piece_index] = std::uint16_t(address[piece_index] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return UrlFailure::invalid_ipv6;
            break;
        }
        // A ':' must be followed by more input, so a trailing single ':' fails. Any other non-hex
        // character also fails.
        if (at(pointer) == ':') {
            ++pointer;
            if (at(pointer) == -1) return UrlFailure::invalid_ipv6;
        } else if (at(pointer) != -1) {
            return UrlFailure::invalid_ipv6;
        }
        address[piece_index++] = std::uint16_t(value);
    }
    // Moves the pieces written after compress to the end, leaving zeros in the gap. For example,
    // in "1::2" the 1 lands in piece 0, compress is 2, and the 2 lands in piece 2 before being
    // swapped to piece 7.
    if (compress != -1) {
        int swaps = piece_index - compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return UrlFailure::invalid_ipv6;
    }

    // Serialise, compressing the first longest run of two or more zero pieces.
    int best_start = -1, best_length = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        // Using a strictly greater length keeps the first of several equal runs, and starting
        // best_length at 1 means a lone zero piece is never compressed.
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j;
    }
    out.push_back('[');
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        // At index 0 the marker is "::" because no earlier piece wrote a ':'. Elsewhere the
        // previous piece's separator supplies the first colon, so "1::2" prints as "1::2".
        if (i == best_start) {
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        char buffer[5];
        int length = 0;
        bool started = false;
        // Digits are lowercase with no leading zeros, and shift == 0 makes a zero piece print as
        // "0".
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (address[i] >> shift) & 15;
            if (digit || started || shift == 0) {
                buffer[length++] = "0123456789abcdef"[digit];
                started = true;
            }
        }
        out.append(buffer, length);
        if (i != 7) out.push_back(':');
    }
    out.push_back(']');
    return std::nullopt;
}

// Rejects forbidden characters first, then appends the input percent-encoded with the C0 control
// set. '%' and other bytes pass the check.
std::optional<UrlFailure> parse_opaque_host(std::string_view input, std::string& out) {
    for (char c : input) {
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
            return UrlFailure::invalid_domain_character;
        }
    }
    append_percent_encoded(out, input, EncodeSet::c0_control);
    return std::nullopt;
}

// UTS #46 as the URL Standard configures it. Hyphen placement and DNS length limits are not
// checked (CheckHyphens and VerifyDnsLength false), so ICU's reports of those are ignored.
const UIDNA* uts46() {
    // The static initializer opens the ICU processor once per process. If opening fails, it stays
    // null and every domain that needs UTS #46 then fails.
    static const UIDNA* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UIDNA* idna = uidna_openUTS46(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
        return U_SUCCESS(status) ? idna : nullptr;
    }();
    return instance;
}

// Empty labels are ignored along with the length and hyphen errors.
constexpr std::uint32_t kIgnoredIdnaErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Returns true when a byte is non-ASCII or a label starts with "xn--" (the x and n in either
// case), the cases where ICU may map or validate something. The size test keeps domain[i + 3] in
// range.
bool needs_uts46(std::string_view domain) {
    for (std::size_t i = 0; i < domain.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(domain[i]);
        if (c >= 0x80) return true;
        const bool label_start = i == 0 || domain[i - 1] == '.';
        if (label_start && (c == 'x' || c == 'X') && domain.size() - i >= 4 &&
            text::ascii_lower(domain[i + 1]) == 'n' && domain[i + 2] == '-' &&
            domain[i + 3] == '-') {
            return true;
        }
    }
    return false;
}

}  // namespace

// Output first goes into a 256-byte stack buffer. On U_BUFFER_OVERFLOW_ERROR, ICU has reported the
// needed length, and the conversion is rerun into a string of that size.
std::optional<UrlFailure> domain_to_ascii(std::string_view domain, std::string& out) {
    const std::size_t start = out.size();
    if (!needs_uts46(domain)) {
        for (char c : domain) out.push_back(text::ascii_lower(c));
    } else {
        const UIDNA* idna = uts46();
        // ICU takes int32_t lengths, so longer input cannot be passed to it.
        if (idna == nullptr || domain.size() > 0x7fffffff) {
            return UrlFailure::invalid_international_domain_name;
        }
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode status = U_ZERO_ERROR;
        std::array<char, 256> buffer;
        int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), int32_t(domain.size()), buffer.data(),
                                   int32_t(buffer.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            std::string large(std::size_t(length), '\0');
            status = U_ZERO_ERROR;
            info = UIDNA_INFO_INITIALIZER;
            length = uidna_nameToASCII_UTF8(idna, domain.data(), int32_t(domain.size()),
                                            large.data(), length, &info, &status);
            if (U_SUCCESS(status)) out.append(large.data(), std::size_t(length));
        } else if (U_SUCCESS(status)) {
            out.append(buffer.data(), std::size_t(length));
        }
        // Any ICU error bit outside the ignored set fails the domain and removes whatever was
        // appended.
        if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) {
            out.resize(start);
            return UrlFailure::invalid_international_domain_name;
        }
    }
    // An empty result, for example from an empty domain, fails.
    if (out.size() == start) return UrlFailure::invalid_international_domain_name;
    for (std::size_t i = start; i < out.size(); ++i) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(out[i]))) {
            out.resize(start);
            return UrlFailure::invalid_domain_character;
        }
    }
    return std::nullopt;
}

std::optional<UrlFailure> parse_host(std::string_view input, bool is_opaque, std::string& out) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return UrlFailure::invalid_ipv6;
        return parse_ipv6(input.substr(1, input.size() - 2), out);
    }
    if (is_opaque) return parse_opaque_host(input, out);

    // Decoding into a reused buffer keeps the common case free of allocations.
    std::string_view domain = input;
    // The thread_local buffer is reused across calls on the same thread. domain views it only
    // until domain_to_ascii has written its result to out.
    if (input.find('%') != std::string_view::npos) {
        thread_local std::string decoded;
        decoded.clear();
        append_percent_decoded(decoded, input);
        domain = decoded;
    }
    const std::size_t start = out.size();
    if (auto failure = domain_to_ascii(domain, out)) return failure;
    const std::string_view ascii = std::string_view(out).substr(start);
    // ascii views out, so its text is copied to a thread-local string before out is trimmed back
    // and the IPv4 form is appended in its place.
    if (ends_in_a_number(ascii)) {
        thread_local std::string domain;
        domain.assign(ascii);
        out.resize(start);
        return parse_ipv4(domain, out);
    }
    return std::nullopt;
}

}  // namespace cpt::web
