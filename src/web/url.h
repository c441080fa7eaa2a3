#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace cpt::web {

struct UrlRecord;

// A URL parsed by the WHATWG URL Standard's basic URL parser. Getters follow the standard's URL
// API (href, protocol with its ':' and so on); query() and fragment() tell an absent component
// apart from an empty one, which search() and hash() cannot.
//
// The URL is held as its serialisation plus the offsets of its components, so a parse costs one
// string and every getter is a view into it.
class Url {
  public:
    const std::string& href() const { return href_; }
    std::string_view protocol() const;  // "https:"
    std::string_view scheme() const;    // "https"
    std::string_view username() const;
    std::string_view password() const;
    std::string_view host() const;  // hostname plus ":port" when a port is set
    std::string_view hostname() const;
    std::string_view port() const;  // "" when absent or default
    std::optional<std::uint16_t> port_number() const;
    std::string_view pathname() const;                 // serialized path
    std::string_view search() const;                   // "?query", or "" when absent or empty
    std::string_view hash() const;                     // "#fragment", or "" when absent or empty
    std::optional<std::string_view> query() const;     // without '?'
    std::optional<std::string_view> fragment() const;  // without '#'
    std::string origin() const;                        // "null" for opaque origins
    bool is_special() const { return special_; }
    bool has_opaque_path() const { return opaque_path_; }
    bool has_host() const { return has_host_; }  // false for "mailto:x", true for "file:///x"

  private:
    friend Url build_url(const UrlRecord& record);
    static constexpr std::uint32_t npos = UINT32_MAX;

    std::string_view slice(std::uint32_t begin, std::uint32_t end) const {
        return std::string_view(href_).substr(begin, end - begin);
    }
    std::uint32_t pathname_end() const;

    std::string href_;
    std::uint32_t scheme_end_ = 0;    // the ':' after the scheme
    std::uint32_t username_end_ = 0;  // username runs from after "//" to here
    std::uint32_t host_start_ = 0;    // after '@' when there are credentials
    std::uint32_t host_end_ = 0;      // hostname ends here; ":port" may follow
    std::uint32_t pathname_start_ =
        0;  // after the "/." that keeps a "//" path from reading as host
    std::uint32_t search_start_ = npos;  // the '?', when the query is present
    std::uint32_t hash_start_ = npos;    // the '#', when the fragment is present
    std::int32_t port_ = -1;
    bool has_host_ = false;
    bool special_ = false;
    bool opaque_path_ = false;
};

// Parses `input` against an optional base. Failures carry one of the reason texts the shell shows
// to users ("relative URL without a base", "empty host", ...).
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

// Same origin in the sense of the navigation rule: equal scheme, host and port, where a port equal
// to the scheme's default counts as no port.
bool same_origin(const Url& a, const Url& b);

}  // namespace cpt::web
