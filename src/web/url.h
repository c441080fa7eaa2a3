#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace cpt::web {

// A URL parsed by the WHATWG URL Standard's basic URL parser. Getters follow the standard's URL
// API (href, protocol with its ':' and so on); query() and fragment() tell an absent component
// apart from an empty one, which search() and hash() cannot.
class Url {
public:
    const std::string& href() const;
    std::string_view protocol() const;  // "https:"
    std::string_view scheme() const;    // "https"
    std::string_view username() const;
    std::string_view password() const;
    std::string_view host() const;      // hostname plus ":port" when a port is set
    std::string_view hostname() const;
    std::string_view port() const;      // "" when absent or default
    std::optional<std::uint16_t> port_number() const;
    std::string_view pathname() const;  // serialized path
    std::string_view search() const;    // "?query", or "" when the query is absent or empty
    std::string_view hash() const;      // "#fragment", or "" when absent or empty
    std::optional<std::string_view> query() const;     // without '?'
    std::optional<std::string_view> fragment() const;  // without '#'
    std::string origin() const;         // "null" for opaque origins
    bool is_special() const;
    bool has_opaque_path() const;

    // Implementation detail: component offsets into href_, filled by the parser.
    // (Members are the parser's to define.)
};

// Parses `input` against an optional base. Failures carry one of the reason texts the shell shows
// to users ("relative URL without a base", "empty host", ...).
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

// Same origin in the sense of the navigation rule: equal scheme, host and port, where a port equal
// to the scheme's default counts as no port.
bool same_origin(const Url& a, const Url& b);

}  // namespace cpt::web
