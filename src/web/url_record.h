#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "web/url.h"
#include "web/url_failure.h"

namespace cpt::web {

// The URL Standard's URL record while the parser fills it in. The path is kept serialised ("/a/b",
// each segment after a '/'), or as the opaque path itself when `opaque_path` is set.
struct UrlRecord {
    std::string scheme;
    std::string username;
    std::string password;
    std::string host;  // serialised; meaningful only when has_host
    std::string path;
    std::string query;
    std::string fragment;
    std::int32_t port = -1;
    bool has_host = false;
    bool has_query = false;
    bool has_fragment = false;
    bool opaque_path = false;

    void clear();
    bool is_special() const;
    bool includes_credentials() const { return !username.empty() || !password.empty(); }
};

// States of the basic URL parser that callers may start in (the standard's state override), for
// canonicalising a single component.
enum class ParseState {
    none,
    scheme_start,
    hostname,
    port,
    path_start,
    opaque_path,
    query,
    fragment,
};

// The basic URL parser. With a state override `record` is modified in place, the input is only
// stripped of tabs and newlines, and parsing stops after the component.
std::optional<UrlFailure> basic_parse(std::string_view input, const Url* base, UrlRecord& record,
                                      ParseState state_override = ParseState::none);

// -1 when the scheme has no default port.
int default_port(std::string_view scheme);

// The schemes the URL standard parses with an authority and a default port; the URL parser and
// URL patterns must agree on them.
inline constexpr std::string_view kSpecialSchemes[] = {"ftp", "file", "http", "https", "ws", "wss"};
bool is_special_scheme(std::string_view scheme);

// An upper bound of the length of the record's serialisation.
std::size_t serialized_size_bound(const UrlRecord& record);

// Serialises the record; its serialisation must fit 32-bit offsets (see serialized_size_bound).
Url build_url(const UrlRecord& record);

}  // namespace cpt::web
