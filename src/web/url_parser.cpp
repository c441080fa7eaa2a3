/*
 * Implements the URL Standard's basic URL parser and serialiser. basic_parse cleans the input with
 * prepare_input and runs Parser, a state machine that walks the input a byte at a time and fills a
 * UrlRecord; with a ParseState override it parses one component into an existing record and stops
 * there. build_url serialises a finished record into a Url's href, noting each component's offset
 * as it writes it, and parse_url ties the two together. Several buffers are thread_local, so
 * prepare_input's result and the parse buffers stay valid only until the next parse on the same
 * thread.
 */
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "text/ascii_text.h"
#include "web/host_parser.h"
#include "web/percent_encoding.h"
#include "web/url_record.h"

namespace cpt::web {
namespace {

// States of the standard's parser. A state that hands over without consuming moves the pointer
// back one, so the next state sees the same byte.
enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    hostname,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

// Read for positions past the end and for negative ones; it lies outside the 0 to 255 byte range.
constexpr int kEof = -1;

bool is_alpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
// Only ASCII letters are lowered; bytes from 0x80 up stay as they are.
char lower(int c) {
    return char((c >= 'A' && c <= 'Z') ? c + 32 : c);
}

// Percent-encoded dots count as dots in either case: '%2E' is a single-dot segment and '.%2e' a
// double one.
bool is_single_dot_segment(std::string_view s) {
    return s == "." || text::equals_ignoring_ascii_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
    return s == ".." || text::equals_ignoring_ascii_case(s, ".%2e") ||
           text::equals_ignoring_ascii_case(s, "%2e.") ||
           text::equals_ignoring_ascii_case(s, "%2e%2e");
}

// 'C:' and 'C|' both count; the normalised form below needs ':'.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// The drive letter must end the string or be followed by a separator: 'C:/x' counts, 'C:x' does
// not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char c = s[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

// For a path starting with '/', the text up to its second '/': '/C:/x' gives 'C:', '/a' gives 'a'.
std::string_view first_segment(std::string_view path) {
    if (path.empty()) return {};
    const auto next = path.find('/', 1);
    return path.substr(1, next == std::string_view::npos ? next : next - 1);
}

// Drops the last segment with its slash: '/a/b' becomes '/a', '/a' becomes empty. A file path
// whose only segment is a drive letter, such as '/C:', is kept.
void shorten_path(UrlRecord& url) {
    if (url.path.empty()) return;
    const auto last = url.path.rfind('/');
    if (url.scheme == "file" && last == 0 &&
        is_normalized_windows_drive_letter(first_segment(url.path))) {
        return;
    }
    url.path.resize(last);
}

// Byte length of the UTF-8 sequence starting at `s`, or 0 when it is ill-formed.
std::size_t utf8_sequence_length(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    // Second-byte bounds narrow for some lead bytes to refuse overlong forms (E0, F0), surrogates
    // (ED) and code points past U+10FFFF (F4); C0, C1 and F5 to FF are refused outright.
    unsigned char low = 0x80, high = 0xbf;
    if (lead < 0x80) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is ill-formed.
    if (s.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    }
    return length;
}

// The standard parses scalar values: tabs and newlines are dropped, and bytes that are not UTF-8
// stand for U+FFFD as a decoder would give them. The input is copied only when it needs either.
std::string_view prepare_input(std::string_view input, bool strip_outer) {
    // Leading and trailing C0 controls and spaces are trimmed only for a full parse; component
    // parses keep them.
    if (strip_outer) {
        while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
            input.remove_prefix(1);
        }
        while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
            input.remove_suffix(1);
        }
    }
    // The first pass stops at the first tab, LF, CR or ill-formed byte, so the common case returns
    // the input without copying.
    bool clean = true;
    for (std::size_t i = 0; i < input.size() && clean;) {
        const unsigned char c = static_cast<unsigned char>(input[i]);
        if (c == '\t' || c == '\n' || c == '\r') {
            clean = false;
        } else if (c < 0x80) {
            ++i;
        } else {
            const std::size_t length = utf8_sequence_length(input.substr(i));
            clean = length != 0;
            i += length;
        }
    }
    if (clean) return input;
    // The returned view points into this per-thread string, so it is valid until the next call on
    // the same thread; basic_parse uses it at once.
    thread_local std::string cleaned;
    cleaned.clear();
    for (std::size_t i = 0; i < input.size();) {
        const unsigned char c = static_cast<unsigned char>(input[i]);
        if (c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (const std::size_t length = utf8_sequence_length(input.substr(i))) {
            cleaned.append(input.substr(i, length));
            i += length;
        } else {
            // Each ill-formed byte becomes one U+FFFD on its own, so a truncated two-byte sequence
            // followed by 'A' gives U+FFFD then 'A'.
            cleaned.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return cleaned;
}

class Parser {
  public:
    // The record is the caller's and may already hold a URL when an override is given; base may be
    // null.
    Parser(std::string_view input, const Url* base, UrlRecord& url, ParseState state_override)
        : input_(input), base_(base), url_(url), override_(state_override) {}

    std::optional<UrlFailure> run();

  private:
    // Out-of-range positions, including -1 after a restart, read as kEof.
    int at(std::ptrdiff_t i) const {
        return i >= 0 && std::size_t(i) < input_.size() ? static_cast<unsigned char>(input_[i])
                                                        : kEof;
    }
    std::string_view rest_from_pointer() const {
        // After a restart or a step at kEof the pointer may lie outside the input; the rest is
        // then empty.
        return std::size_t(pointer_) <= input_.size() ? input_.substr(pointer_)
                                                      : std::string_view();
    }
    // End of the run of bytes from the pointer that `plain` accepts; lets the states copy
    // ordinary text in one piece instead of byte by byte.
    template <typename Plain>
    std::ptrdiff_t plain_run_end(Plain plain) const {
        std::size_t end = std::size_t(pointer_);
        while (end < input_.size() && plain(static_cast<unsigned char>(input_[end]))) ++end;
        return std::ptrdiff_t(end);
    }
    // Appends the plain run at the pointer when there is one, and leaves the pointer on its last
    // byte; false when the byte at the pointer is not plain.
    template <typename Plain>
    bool append_plain_run(std::string& out, Plain plain) {
        const std::ptrdiff_t end = plain_run_end(plain);
        if (end == pointer_) return false;
        out.append(input_.data() + pointer_, std::size_t(end - pointer_));
        // The pointer stops on the run's last byte because the loop's increment moves past it: a
        // run 'abc' at 7 leaves pointer_ at 9.
        pointer_ = end - 1;
        return true;
    }
    void set_scheme_from_base() {
        url_.scheme.assign(base_->scheme());
        // special_ follows the scheme so later states choose the special handling of '\' and the
        // special encode sets.
        special_ = base_->is_special();
    }
    void copy_authority_from_base() {
        url_.username.assign(base_->username());
        url_.password.assign(base_->password());
        copy_host_from_base();
        // A base without a port, or with its default one, copies as -1.
        url_.port = base_->port_number() ? int(*base_->port_number()) : -1;
    }
    void copy_host_from_base() {
        url_.has_host = base_->has_host();
        url_.host.assign(base_->hostname());
    }
    void copy_path_and_query_from_base() {
        url_.path.assign(base_->pathname());
        url_.opaque_path = base_->has_opaque_path();
        const auto query = base_->query();
        // Keeps an absent base query apart from an empty one.
        url_.has_query = query.has_value();
        url_.query.assign(query.value_or(std::string_view()));
    }
    void start_query() {
        url_.has_query = true;
        // Cleared first because a relative parse may have copied the base's query.
        url_.query.clear();
        state_ = State::query;
    }
    void start_fragment() {
        url_.has_fragment = true;
        url_.fragment.clear();
        state_ = State::fragment;
    }
    // A failed host fails the whole parse, so the host is parsed straight into the record.
    std::optional<UrlFailure> parse_host_into_url(std::string_view buffer, bool is_opaque) {
        url_.host.clear();
        if (auto failure = parse_host(buffer, is_opaque, url_.host)) return failure;
        url_.has_host = true;
        return std::nullopt;
    }

    std::string_view input_;
    const Url* base_;
    UrlRecord& url_;
    ParseState override_;
    State state_ = State::scheme_start;
    std::ptrdiff_t pointer_ = 0;
    bool special_ = false;
};

// none and scheme_start both begin at scheme_start.
State initial_state(ParseState state_override) {
    switch (state_override) {
        case ParseState::none:
        case ParseState::scheme_start:
            return State::scheme_start;
        case ParseState::hostname:
            return State::hostname;
        case ParseState::port:
            return State::port;
        case ParseState::path_start:
            return State::path_start;
        case ParseState::opaque_path:
            return State::opaque_path;
        case ParseState::query:
            return State::query;
        case ParseState::fragment:
            return State::fragment;
    }
    return State::scheme_start;
}

std::optional<UrlFailure> Parser::run() {
    // With an override only one component of an existing URL is edited, so most states return once
    // that component is done.
    const bool has_override = override_ != ParseState::none;
    state_ = initial_state(override_);
    // Read from the record, so under an override it reflects the URL being edited.
    special_ = url_.is_special();

    // Text gathered by the states that need to look at a whole component before deciding.
    thread_local std::string buffer;
    buffer.clear();
    // These persist across bytes of the authority and host; inside_brackets keeps an IPv6
    // literal's ':' from being read as a port separator.
    bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;

    // Handles the byte at the pointer, then stops once the pointer reaches the end; a state that
    // steps back at kEof makes the next state see kEof too.
    for (;; ++pointer_) {
        const int c = at(pointer_);
        switch (state_) {
            case State::scheme_start:
                if (is_alpha(c)) {
                    buffer.push_back(lower(c));
                    state_ = State::scheme;
                } else if (!has_override) {
                    state_ = State::no_scheme;
                    --pointer_;
                } else {
                    return UrlFailure::relative_without_base;
                }
                break;

            case State::scheme:
                if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                    // Copies the whole run of scheme bytes at once, lowering each: 'HTTP' gives
                    // 'http'.
                    const std::ptrdiff_t end = plain_run_end([](unsigned char b) {
                        return is_alpha(b) || is_digit(b) || b == '+' || b == '-' || b == '.';
                    });
                    for (std::ptrdiff_t i = pointer_; i < end; ++i) buffer.push_back(lower(at(i)));
                    pointer_ = end - 1;
                } else if (c == ':') {
                    const bool buffer_special = is_special_scheme(buffer);
                    if (has_override) {
                        // A setter may not switch between special and non-special schemes, make
                        // 'file' of a URL with credentials or a port, or change a file URL with an
                        // empty host; each refusal returns before the scheme is assigned and
                        // reports no failure.
                        if (special_ != buffer_special) return std::nullopt;
                        if ((url_.includes_credentials() || url_.port >= 0) && buffer == "file") {
                            return std::nullopt;
                        }
                        if (url_.scheme == "file" && url_.has_host && url_.host.empty()) {
                            return std::nullopt;
                        }
                    }
                    url_.scheme.assign(buffer);
                    special_ = buffer_special;
                    if (has_override) {
                        // A port equal to the new scheme's default is dropped: changing to 'https'
                        // with port 443 clears it.
                        if (url_.port == default_port(url_.scheme)) url_.port = -1;
                        return std::nullopt;
                    }
                    buffer.clear();
                    // 'http' against an 'http' base may be relative, other special schemes need an
                    // authority, a non-special scheme with '/' after ':' may have one, and
                    // anything else, such as 'mailto:x', has an opaque path.
                    if (url_.scheme == "file") {
                        state_ = State::file;
                    } else if (special_ && base_ && base_->scheme() == url_.scheme) {
                        state_ = State::special_relative_or_authority;
                    } else if (special_) {
                        state_ = State::special_authority_slashes;
                    } else if (at(pointer_ + 1) == '/') {
                        state_ = State::path_or_authority;
                        ++pointer_;
                    } else {
                        url_.opaque_path = true;
                        url_.path.clear();
                        state_ = State::opaque_path;
                    }
                } else if (!has_override) {
                    buffer.clear();
                    state_ = State::no_scheme;
                    // The text was no scheme: 'a b:c' restarts at byte 0, since the loop's
                    // increment turns -1 into 0.
                    pointer_ = -1;
                } else {
                    return UrlFailure::relative_without_base;
                }
                break;

            case State::no_scheme:
                // A relative reference needs a base; against an opaque-path base such as
                // 'mailto:x' only a lone fragment like '#y' is allowed, and it keeps the base's
                // scheme, path and query.
                if (!base_ || (base_->has_opaque_path() && c != '#')) {
                    return UrlFailure::relative_without_base;
                } else if (base_->has_opaque_path() && c == '#') {
                    set_scheme_from_base();
                    copy_path_and_query_from_base();
                    start_fragment();
                } else if (base_->scheme() != "file") {
                    state_ = State::relative;
                    --pointer_;
                } else {
                    state_ = State::file;
                    --pointer_;
                }
                break;

            case State::special_relative_or_authority:
                // '//' starts a new authority; anything else, such as 'http:foo' with an http
                // base, resolves against the base.
                if (c == '/' && at(pointer_ + 1) == '/') {
                    state_ = State::special_authority_ignore_slashes;
                    ++pointer_;
                } else {
                    state_ = State::relative;
                    --pointer_;
                }
                break;

            case State::path_or_authority:
                if (c == '/') {
                    state_ = State::authority;
                } else {
                    state_ = State::path;
                    --pointer_;
                }
                break;

            case State::relative:
                // Every relative reference takes the base's scheme; what else it takes depends on
                // its first byte.
                set_scheme_from_base();
                if (c == '/' || (special_ && c == '\\')) {
                    state_ = State::relative_slash;
                } else {
                    copy_authority_from_base();
                    copy_path_and_query_from_base();
                    if (c == '?') {
                        start_query();
                    } else if (c == '#') {
                        start_fragment();
                    } else if (c != kEof) {
                        url_.has_query = false;
                        url_.query.clear();
                        shorten_path(url_);
                        state_ = State::path;
                        --pointer_;
                    }
                }
                break;

            case State::relative_slash:
                // '//' after a relative '/' brings a new authority, special schemes also taking
                // '\'; otherwise the base's authority stays with a new absolute path.
                if (special_ && (c == '/' || c == '\\')) {
                    state_ = State::special_authority_ignore_slashes;
                } else if (c == '/') {
                    state_ = State::authority;
                } else {
                    copy_authority_from_base();
                    state_ = State::path;
                    --pointer_;
                }
                break;

            case State::special_authority_slashes:
                // Special schemes tolerate missing slashes: 'http:ex.com' still reaches the
                // authority.
                if (c == '/' && at(pointer_ + 1) == '/') {
                    state_ = State::special_authority_ignore_slashes;
                    ++pointer_;
                } else {
                    state_ = State::special_authority_ignore_slashes;
                    --pointer_;
                }
                break;

            case State::special_authority_ignore_slashes:
                // Any number of '/' and '\' before the authority is skipped.
                if (c != '/' && c != '\\') {
                    state_ = State::authority;
                    --pointer_;
                }
                break;

            case State::authority:
                if (c == '@') {
                    // Everything up to the last '@' is userinfo; earlier '@'s are part of it.
                    if (at_sign_seen) buffer.insert(0, "%40");
                    at_sign_seen = true;
                    for (char b : buffer) {
                        // The first ':' splits username from password; later ones are encoded into
                        // the password.
                        if (b == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        append_percent_encoded(password_token_seen ? url_.password : url_.username,
                                               static_cast<unsigned char>(b), EncodeSet::userinfo);
                    }
                    buffer.clear();
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           (special_ && c == '\\')) {
                    if (at_sign_seen && buffer.empty()) return UrlFailure::empty_host;
                    // The buffer holds the host's input bytes unchanged: go back and parse them.
                    pointer_ -= std::ptrdiff_t(buffer.size()) + 1;
                    buffer.clear();
                    state_ = State::host;
                } else {
                    append_plain_run(buffer, [&](unsigned char b) {
                        return b != '@' && b != '/' && b != '?' && b != '#' &&
                               !(special_ && b == '\\');
                    });
                }
                break;

            case State::host:
            case State::hostname:
                // A file URL's host setter goes through file_host, which handles 'localhost' and
                // empty hosts as file URLs need.
                if (has_override && url_.scheme == "file") {
                    --pointer_;
                    state_ = State::file_host;
                } else if (c == ':' && !inside_brackets) {
                    if (buffer.empty()) return UrlFailure::empty_host;
                    // A hostname-only override stops at ':' with a failure instead of reading a
                    // port.
                    if (override_ == ParseState::hostname) return UrlFailure::invalid_port;
                    // Non-special schemes get an opaque host.
                    if (auto failure = parse_host_into_url(buffer, !special_)) return failure;
                    buffer.clear();
                    state_ = State::port;
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           (special_ && c == '\\')) {
                    --pointer_;
                    if (special_ && buffer.empty()) return UrlFailure::empty_host;
                    // A setter may not empty the host of a URL that has credentials or a port.
                    if (has_override && buffer.empty() &&
                        (url_.includes_credentials() || url_.port >= 0)) {
                        return UrlFailure::empty_host;
                    }
                    if (auto failure = parse_host_into_url(buffer, !special_)) return failure;
                    buffer.clear();
                    state_ = State::path_start;
                    // A host setter stops after the host, leaving the path and the rest untouched.
                    if (has_override) return std::nullopt;
                } else if (c == '[' || c == ']') {
                    // '[' opens and ']' closes an IPv6 literal, so '[::1]:8080' keeps '::1' in the
                    // host and reads 8080 as the port.
                    inside_brackets = c == '[';
                    buffer.push_back(char(c));
                } else if (!append_plain_run(buffer, [&](unsigned char b) {
                               return b != ':' && b != '/' && b != '?' && b != '#' && b != '[' &&
                                      b != ']' && !(special_ && b == '\\');
                           })) {
                    buffer.push_back(char(c));  // a ':' inside brackets
                }
                break;

            case State::port:
                if (is_digit(c)) {
                    buffer.push_back(char(c));
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           (special_ && c == '\\') || has_override) {
                    // Under a port override any non-digit ends the port and the digits read so far
                    // are kept: '8080abc' sets 8080.
                    if (!buffer.empty()) {
                        std::uint32_t port = 0;
                        for (char digit : buffer) {
                            // Checked after each digit so the value never overflows: '65536' fails
                            // on its last digit, and long digit strings fail early.
                            port = port * 10 + std::uint32_t(digit - '0');
                            if (port > 65535) return UrlFailure::invalid_port;
                        }
                        url_.port = int(port) == default_port(url_.scheme) ? -1 : int(port);
                        buffer.clear();
                        if (has_override) return std::nullopt;
                    }
                    // A port override that starts without a digit fails.
                    if (has_override) return UrlFailure::invalid_port;
                    state_ = State::path_start;
                    --pointer_;
                } else {
                    return UrlFailure::invalid_port;
                }
                break;

            case State::file:
                url_.scheme.assign("file");
                special_ = true;
                // Every file URL has a host, possibly empty, so it serialises with '//'.
                url_.has_host = true;
                url_.host.clear();
                if (c == '/' || c == '\\') {
                    state_ = State::file_slash;
                } else if (base_ && base_->scheme() == "file") {
                    copy_host_from_base();
                    copy_path_and_query_from_base();
                    if (c == '?') {
                        start_query();
                    } else if (c == '#') {
                        start_fragment();
                    } else if (c != kEof) {
                        url_.has_query = false;
                        url_.query.clear();
                        if (!starts_with_windows_drive_letter(rest_from_pointer())) {
                            shorten_path(url_);
                        } else {
                            url_.path.clear();
                        }
                        state_ = State::path;
                        --pointer_;
                    }
                } else {
                    // Without a file base the input is the path itself.
                    state_ = State::path;
                    --pointer_;
                }
                break;

            case State::file_slash:
                if (c == '/' || c == '\\') {
                    state_ = State::file_host;
                } else {
                    if (base_ && base_->scheme() == "file") {
                        copy_host_from_base();
                        const std::string_view base_first = first_segment(base_->pathname());
                        if (!starts_with_windows_drive_letter(rest_from_pointer()) &&
                            is_normalized_windows_drive_letter(base_first)) {
                            url_.path.push_back('/');
                            url_.path.append(base_first);
                        }
                    }
                    state_ = State::path;
                    --pointer_;
                }
                break;

            case State::file_host:
                if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --pointer_;
                    if (!has_override && is_windows_drive_letter(buffer)) {
                        // The "host" was a drive letter: it stays in the buffer as the path's
                        // start.
                        state_ = State::path;
                    } else if (buffer.empty()) {
                        url_.has_host = true;
                        url_.host.clear();
                        if (has_override) return std::nullopt;
                        state_ = State::path_start;
                    } else {
                        if (auto failure = parse_host_into_url(buffer, false)) return failure;
                        // 'localhost' is how a file URL says no host.
                        if (url_.host == "localhost") url_.host.clear();
                        if (has_override) return std::nullopt;
                        buffer.clear();
                        state_ = State::path_start;
                    }
                } else {
                    buffer.push_back(char(c));
                }
                break;

            case State::path_start:
                // Special paths always start with '/'; a leading '/' or '\' is consumed here
                // because the path state writes its own '/' before each segment.
                if (special_) {
                    state_ = State::path;
                    if (c != '/' && c != '\\') --pointer_;
                } else if (!has_override && c == '?') {
                    start_query();
                } else if (!has_override && c == '#') {
                    start_fragment();
                } else if (c != kEof) {
                    state_ = State::path;
                    if (c != '/') --pointer_;
                } else if (has_override && !url_.has_host) {
                    url_.path.push_back('/');
                }
                break;

            case State::path: {
                // A segment ends at '/', at kEof, or at '?' or '#' unless one component is parsed
                // alone.
                const bool slash = c == '/' || (special_ && c == '\\');
                if (c == kEof || slash || (!has_override && (c == '?' || c == '#'))) {
                    // For '/a/b/../c', 'a' and 'b' give '/a/b', '..' before '/' shortens it to
                    // '/a', and 'c' makes '/a/c'. A final '..' or '.' leaves a trailing '/':
                    // '/a/..' gives '/'.
                    if (is_double_dot_segment(buffer)) {
                        shorten_path(url_);
                        if (!slash) url_.path.push_back('/');
                    } else if (is_single_dot_segment(buffer) && !slash) {
                        url_.path.push_back('/');
                    } else if (!is_single_dot_segment(buffer)) {
                        // A drive letter as the first segment of a file path is normalised: 'C|'
                        // becomes 'C:'.
                        if (url_.scheme == "file" && url_.path.empty() &&
                            is_windows_drive_letter(buffer)) {
                            buffer[1] = ':';
                        }
                        url_.path.push_back('/');
                        url_.path.append(buffer);
                    }
                    buffer.clear();
                    if (c == '?') start_query();
                    if (c == '#') start_fragment();
                } else if (!append_plain_run(buffer, [&](unsigned char b) {
                               return b != '/' && !(special_ && b == '\\') &&
                                      !in_encode_set(b, EncodeSet::path);
                           })) {
                    append_percent_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::path);
                }
                break;
            }

            case State::opaque_path:
                if (c == '?') {
                    start_query();
                } else if (c == '#') {
                    start_fragment();
                } else if (c == ' ') {
                    // A space is encoded only when '?' or '#' follows: 'a ?x' gives path 'a%20',
                    // while 'a b' keeps its space.
                    const int next = at(pointer_ + 1);
                    url_.path.append(next == '?' || next == '#' ? "%20" : " ");
                } else if (c != kEof && !append_plain_run(url_.path, [](unsigned char b) {
                               return b != '?' && b != '#' && b != ' ' &&
                                      !in_encode_set(b, EncodeSet::c0_control);
                           })) {
                    append_percent_encoded(url_.path, static_cast<unsigned char>(c),
                                           EncodeSet::c0_control);
                }
                break;

            case State::query:
                // Under an override '#' belongs to the query and is encoded; otherwise it starts
                // the fragment.
                if ((!has_override && c == '#') || c == kEof) {
                    if (c == '#') start_fragment();
                } else {
                    // Special schemes also encode the apostrophe.
                    const EncodeSet set = special_ ? EncodeSet::special_query : EncodeSet::query;
                    // '#' is in both query sets, so a plain run never swallows the fragment.
                    if (!append_plain_run(
                            url_.query, [&](unsigned char b) { return !in_encode_set(b, set); })) {
                        append_percent_encoded(url_.query, static_cast<unsigned char>(c), set);
                    }
                }
                break;

            case State::fragment:
                // The fragment takes every remaining byte, encoding those in the fragment set.
                if (c != kEof && !append_plain_run(url_.fragment, [](unsigned char b) {
                        return !in_encode_set(b, EncodeSet::fragment);
                    })) {
                    append_percent_encoded(url_.fragment, static_cast<unsigned char>(c),
                                           EncodeSet::fragment);
                }
                break;
        }
        if (pointer_ >= std::ptrdiff_t(input_.size())) break;
    }
    return std::nullopt;
}

}  // namespace

// Resets every field, port to -1, so a reused record holds no URL.
void UrlRecord::clear() {
    scheme.clear();
    username.clear();
    password.clear();
    host.clear();
    path.clear();
    query.clear();
    fragment.clear();
    port = -1;
    has_host = has_query = has_fragment = opaque_path = false;
}

bool UrlRecord::is_special() const {
    return is_special_scheme(scheme);
}

bool is_special_scheme(std::string_view scheme) {
    return std::find(std::begin(kSpecialSchemes), std::end(kSpecialSchemes), scheme) !=
           std::end(kSpecialSchemes);
}

// -1 for any other scheme, file included, which never equals a parsed port.
int default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return -1;
}

std::optional<UrlFailure> basic_parse(std::string_view input, const Url* base, UrlRecord& record,
                                      ParseState state_override) {
    if (input.size() > UINT32_MAX - 16) return UrlFailure::too_long;
    // Trimming applies only without an override.
    const std::string_view prepared = prepare_input(input, state_override == ParseState::none);
    return Parser(prepared, base, record, state_override).run();
}

std::size_t serialized_size_bound(const UrlRecord& record) {
    // Upper bound on the href length: scheme and ':', the path, and 2 for a '/.' before a path
    // starting with '//'.
    std::size_t size = record.scheme.size() + 1 + record.path.size() + 2;
    if (record.has_host) {
        // '//', credentials with their ':' and '@', the host, and 6 for ':' and up to five port
        // digits.
        size += 2 + record.username.size() + record.password.size() + 2 + record.host.size() + 6;
    }
    if (record.has_query) size += 1 + record.query.size();
    if (record.has_fragment) size += 1 + record.fragment.size();
    return size;
}

Url build_url(const UrlRecord& record) {
    Url url;
    std::string& href = url.href_;
    // Reserving the bound lets the href grow without reallocating.
    href.reserve(serialized_size_bound(record));
    href.append(record.scheme);
    // Each offset is taken as its component is written, so the getters can slice href_ later.
    url.scheme_end_ = std::uint32_t(href.size());
    href.push_back(':');
    if (record.has_host) {
        href.append("//");
        href.append(record.username);
        // username_end_ marks where a ':' would start the password; password() checks that byte.
        url.username_end_ = std::uint32_t(href.size());
        // An empty password writes no ':'.
        if (!record.password.empty()) {
            href.push_back(':');
            href.append(record.password);
        }
        if (record.includes_credentials()) href.push_back('@');
        url.host_start_ = std::uint32_t(href.size());
        href.append(record.host);
        url.host_end_ = std::uint32_t(href.size());
        if (record.port >= 0) {
            href.push_back(':');
            href.append(std::to_string(record.port));
        }
    } else {
        // Without a host the credential and host offsets coincide, so those getters read empty.
        url.username_end_ = url.host_start_ = url.host_end_ = std::uint32_t(href.size());
        // A hostless, non-opaque path starting with '//' gets '/.' in front so reparsing does not
        // read it as an authority; pathname_start_ comes after it, so pathname() leaves it out.
        if (!record.opaque_path && record.path.size() > 1 && record.path[0] == '/' &&
            record.path[1] == '/') {
            href.append("/.");
        }
    }
    url.pathname_start_ = std::uint32_t(href.size());
    href.append(record.path);
    if (record.has_query) {
        url.search_start_ = std::uint32_t(href.size());
        href.push_back('?');
        href.append(record.query);
    }
    if (record.has_fragment) {
        url.hash_start_ = std::uint32_t(href.size());
        href.push_back('#');
        href.append(record.fragment);
    }
    url.port_ = record.port;
    url.has_host_ = record.has_host;
    url.special_ = record.is_special();
    url.opaque_path_ = record.opaque_path;
    return url;
}

Result<Url> parse_url(std::string_view input, const Url* base) {
    // One record per thread is reused; build_url copies out of it, so the returned Url does not
    // refer to it.
    thread_local UrlRecord record;
    record.clear();
    // A parse failure becomes the reason text users are shown.
    if (auto failure = basic_parse(input, base, record)) {
        return fail(std::string(reason_text(*failure)));
    }
    // Percent-encoding can triple the input, and component offsets are 32-bit.
    if (serialized_size_bound(record) > UINT32_MAX) {
        return fail(std::string(reason_text(UrlFailure::too_long)));
    }
    return build_url(record);
}

}  // namespace cpt::web
