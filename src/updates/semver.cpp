/*
 * Parses Semantic Versioning text into a SemVer, renders it back, and orders two versions. A
 * Reader consumes the text left to right: number reads a core component, and identifiers reads a
 * dot-separated pre-release or build list. parse_semver calls them in the grammar's order and
 * names the first character that breaks it. Comparison looks at the core numbers first, then the
 * pre-release lists, and compare_versions then uses the build lists as a final tie-break. Numeric
 * identifiers are compared as text, so identifiers of any length are ordered without overflow.
 */
#include "updates/semver.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace cpt::updates {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), is_digit);
}

// Printable ASCII is quoted; any other byte is shown in hex, so a tab renders as 0x09.
std::string quote_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) return std::string("'") + c + "'";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return hex;
}

// Reads the text left to right; each step either consumes what it expects or names the first
// character that breaks the grammar.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    char peek() const { return text_[pos_]; }
    bool consume(char c) {
        if (at_end() || peek() != c) return false;
        ++pos_;
        return true;
    }

    Result<std::uint64_t> number(std::string_view what) {
        if (at_end()) return fail("unexpected end of input while parsing " + std::string(what));
        if (!is_digit(peek())) {
            return fail("unexpected character " + quote_char(peek()) + " while parsing " +
                        std::string(what));
        }
        const std::size_t start = pos_;
        std::uint64_t value = 0;
        while (!at_end() && is_digit(peek())) {
            const std::uint64_t digit = static_cast<std::uint64_t>(peek() - '0');
            // Rejects before multiplying. value * 10 + digit exceeds the 64-bit maximum exactly
            // when value is above (max - digit) / 10 under integer division. So
            // "18446744073709551616" fails on its last digit, while "18446744073709551615" is
            // accepted.
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                return fail(std::string(what) + " is too large");
            }
            value = value * 10 + digit;
            ++pos_;
        }
        // The leading-zero check runs after every digit is consumed, so "01" fails as a whole
        // while "0" alone is accepted.
        if (pos_ - start > 1 && text_[start] == '0') {
            return fail("invalid leading zero in " + std::string(what));
        }
        return value;
    }

    Result<std::vector<std::string>> identifiers(std::string_view what, bool numeric_no_zero) {
        std::vector<std::string> parts;
        do {
            const std::size_t start = pos_;
            while (!at_end() && is_identifier_char(peek())) ++pos_;
            const std::string_view part = text_.substr(start, pos_ - start);
            // An empty segment comes from input such as "1.0.0-" or "1.0.0-a..b", or from a
            // disallowed character at a segment's start. A disallowed character is named in the
            // message; the other cases are reported as empty.
            if (part.empty()) {
                if (!at_end() && peek() != '.') {
                    return fail("unexpected character " + quote_char(peek()) + " in " +
                                std::string(what));
                }
                return fail("empty identifier segment in " + std::string(what));
            }
            // Only pre-release identifiers reject leading zeros, and only when they are all
            // digits. So pre-release "01" fails, while "0a" and build "01" are accepted.
            if (numeric_no_zero && part.size() > 1 && part[0] == '0' && all_digits(part)) {
                return fail("invalid leading zero in " + std::string(what));
            }
            parts.emplace_back(part);
        } while (consume('.'));
        return parts;
    }

    std::string unexpected(std::string_view after) const {
        return "unexpected character " + quote_char(peek()) + " after " + std::string(after);
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += '.';
        out += part;
    }
    return out;
}

// Compares two all-digit identifiers of any length by value without overflowing.
std::strong_ordering compare_digit_strings(std::string_view a, std::string_view b) {
    // Strips leading zeros, clamping the npos result, so an all-zero string becomes empty and
    // "000" equals "0". After that, the longer string is the larger number, and equal lengths
    // compare bytewise, which matches numeric order for digits.
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_pre_release_identifier(std::string_view a, std::string_view b) {
    const bool a_numeric = all_digits(a);
    const bool b_numeric = all_digits(b);
    // Numeric identifiers sort below alphanumeric ones. Two alphanumeric identifiers compare by
    // bytes, so "Beta" sorts before "alpha".
    if (a_numeric && b_numeric) return compare_digit_strings(a, b);
    if (a_numeric != b_numeric) {
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_build_identifier(std::string_view a, std::string_view b) {
    const bool a_numeric = all_digits(a);
    const bool b_numeric = all_digits(b);
    if (a_numeric && b_numeric) {
        if (const auto by_value = compare_digit_strings(a, b); by_value != 0) return by_value;
        // Equal values: fewer leading zeros, hence the shorter text, comes first.
        return a.size() <=> b.size();
    }
    if (a_numeric != b_numeric) {
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.compare(b) <=> 0;
}

template <typename CompareIdentifier>
std::strong_ordering compare_lists(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b, CompareIdentifier compare) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const auto order = compare(a[i], b[i]); order != 0) return order;
    }
    // When one list is a prefix of the other, the longer list is greater, so 1.0.0-alpha sorts
    // below 1.0.0-alpha.1.
    return a.size() <=> b.size();
}

}  // namespace

// Identifiers keep their text and core numbers cannot have leading zeros, so rendering a parsed
// version gives back its input text.
std::string SemVer::to_string() const {
    std::string out =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty()) out += "-" + join(pre_release);
    if (!build.empty()) out += "+" + join(build);
    return out;
}

Result<SemVer> parse_semver(std::string_view text) {
    if (text.empty()) return fail("empty string, expected a semantic version");
    Reader reader(text);
    SemVer version;

    CPT_TRY(auto major, reader.number("major version number"));
    version.major = major;
    // End of input right after the major number is reported as a missing minor number. Any other
    // character is named, so "1,2" names ','.
    if (!reader.consume('.')) {
        if (reader.at_end())
            return fail("unexpected end of input while parsing minor version number");
        return fail(reader.unexpected("major version number"));
    }
    CPT_TRY(auto minor, reader.number("minor version number"));
    version.minor = minor;
    if (!reader.consume('.')) {
        if (reader.at_end())
            return fail("unexpected end of input while parsing patch version number");
        return fail(reader.unexpected("minor version number"));
    }
    CPT_TRY(auto patch, reader.number("patch version number"));
    version.patch = patch;

    if (reader.consume('-')) {
        CPT_TRY(auto pre, reader.identifiers("pre-release identifier", true));
        version.pre_release = std::move(pre);
    }
    if (reader.consume('+')) {
        CPT_TRY(auto build, reader.identifiers("build metadata", false));
        version.build = std::move(build);
    }
    // Trailing text is blamed on the last part that was read. For example, "1.2.3-a_b" stops at
    // '_' and reports it after the pre-release identifier.
    if (!reader.at_end()) {
        return fail(reader.unexpected(!version.build.empty()         ? "build metadata"
                                      : !version.pre_release.empty() ? "pre-release identifier"
                                                                     : "patch version number"));
    }
    return version;
}

std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
    if (a.major != b.major) return a.major <=> b.major;
    if (a.minor != b.minor) return a.minor <=> b.minor;
    if (a.patch != b.patch) return a.patch <=> b.patch;
    // A pre-release sorts below the release it leads up to.
    if (a.pre_release.empty() != b.pre_release.empty()) {
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    return compare_lists(a.pre_release, b.pre_release, compare_pre_release_identifier);
}

std::strong_ordering compare_versions(const SemVer& a, const SemVer& b) {
    if (const auto order = compare_precedence(a, b); order != 0) return order;
    // Versions with equal precedence are ordered by build list, and an empty build list sorts
    // first, so 0.1.0 is below 0.1.0+1.
    return compare_lists(a.build, b.build, compare_build_identifier);
}

}  // namespace cpt::updates
