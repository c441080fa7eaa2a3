/*
 * Turns single URL component strings into the form the URL parser writes, by running basic_parse
 * from the state where that component starts, on a fresh UrlRecord, and reading back the matching
 * field. Empty input returns an empty string without parsing, and a parse failure becomes an error
 * quoting the raw value. Username and password are only percent-encoded; the IPv6 hostname is only
 * checked character by character and lowercased.
 */
#include "web/pattern_canonicalize.h"

#include "web/percent_encoding.h"
#include "web/url_record.h"

namespace cpt::web {
namespace {

// For example invalid("hash", "x") gives the message: invalid hash "x".
Error invalid(std::string_view component, std::string_view value) {
    return fail("invalid " + std::string(component) + " \"" + std::string(value) + "\"");
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
    if (value.empty()) return std::string();
    std::string probe(value);
    // The suffix turns the value into a whole URL, so the full parser decides whether the value
    // can stand as a scheme; scheme() then gives the parsed form.
    probe += "://dummy.invalid/";
    auto url = parse_url(probe);
    if (!url.ok()) return invalid("protocol", value);
    return std::string(url->scheme());
}

Result<std::string> canonicalize_username(std::string_view value) {
    std::string result;
    append_percent_encoded(result, value, EncodeSet::userinfo);
    return result;
}

Result<std::string> canonicalize_password(std::string_view value) {
    return canonicalize_username(value);
}

Result<std::string> canonicalize_hostname(std::string_view value) {
    if (value.empty()) return std::string();
    // As for the URL API's hostname setter, the host ends at the first '/', '?', '#' or '\\'.
    UrlRecord record;
    // A special scheme makes the host parse the way http and https hosts do; a true result from
    // basic_parse means failure.
    record.scheme = "https";
    if (basic_parse(value, nullptr, record, ParseState::hostname))
        return invalid("hostname", value);
    return record.host;
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
    std::string result;
    for (char c : value) {
        // Only hex digits, brackets and colons pass: "[::1]" is kept, "[::g]" fails.
        if (hex_value(c) < 0 && c != '[' && c != ']' && c != ':') return invalid("hostname", value);
        // Uppercase letters move down 32 in ASCII, so 'A' (65) becomes 'a' (97).
        result.push_back((c >= 'A' && c <= 'Z') ? char(c + 32) : c);
    }
    return result;
}

Result<std::string> canonicalize_port(std::string_view value, std::string_view protocol) {
    if (value.empty()) return std::string();
    UrlRecord record;
    record.scheme = protocol;
    if (basic_parse(value, nullptr, record, ParseState::port)) return invalid("port", value);
    // A negative port means the parser kept no port, so the result is then empty rather than "-1".
    return record.port >= 0 ? std::to_string(record.port) : std::string();
}

Result<std::string> canonicalize_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    const bool leading_slash = value[0] == '/';
    std::string modified = leading_slash ? std::string() : std::string("/-");
    modified += value;
    UrlRecord record;
    record.scheme = "https";
    if (basic_parse(modified, nullptr, record, ParseState::path_start)) {
        return invalid("pathname", value);
    }
    // Dot segments can remove the "/-" placeholder along with the rest.
    if (leading_slash) return record.path;
    return record.path.size() > 2 ? record.path.substr(2) : std::string();
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    UrlRecord record;
    // No scheme is set; opaque_path makes the parser treat the value as a path that is not split
    // into segments.
    record.opaque_path = true;
    if (basic_parse(value, nullptr, record, ParseState::opaque_path)) {
        return invalid("pathname", value);
    }
    return record.path;
}

Result<std::string> canonicalize_search(std::string_view value) {
    if (value.empty()) return std::string();
    UrlRecord record;
    record.scheme = "https";
    // has_query and has_fragment below make the parser write into query and fragment; the "https"
    // scheme selects the query encoding used for special schemes.
    record.has_query = true;
    if (basic_parse(value, nullptr, record, ParseState::query)) return invalid("search", value);
    return record.query;
}

Result<std::string> canonicalize_hash(std::string_view value) {
    if (value.empty()) return std::string();
    UrlRecord record;
    record.has_fragment = true;
    if (basic_parse(value, nullptr, record, ParseState::fragment)) return invalid("hash", value);
    return record.fragment;
}

}  // namespace cpt::web
