#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"
#include "web/url.h"

namespace cpt::web {

// The components of a URL pattern or of a URL to match, any of which may be left out.
struct UrlPatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
    std::optional<std::string> base_url;
};

struct UrlPatternOptions {
    bool ignore_case = false;
};

// What one component matched: its input and each group's capture (absent when the group took no
// part in the match), in the order the groups appear in the pattern.
struct UrlPatternComponentResult {
    std::string input;
    std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct UrlPatternResult {
    UrlPatternComponentResult protocol, username, password, hostname, port, pathname, search, hash;
};

// A URL pattern after the WHATWG URL Pattern Standard.
//
// Components without regexp groups are matched by PartMatcher in time bounded by a polynomial of
// the input length. Regexp groups are run by std::regex (its ECMAScript grammar); a pattern using
// regexp syntax that engine lacks or reads differently fails to compile with a message. Both
// std::regex and repeated groups recurse per input character, so a component value longer than
// 4096 bytes does not match a component pattern that needs either.
class UrlPattern {
  public:
    // `constructor_string` such as "https://*.example.com/*"; a relative one needs `base`.
    static Result<UrlPattern> compile(std::string_view constructor_string,
                                      std::optional<std::string_view> base = {},
                                      UrlPatternOptions options = {});
    static Result<UrlPattern> compile(const UrlPatternInit& init, UrlPatternOptions options = {});

    // The shell's permission patterns are read more leniently than the standard reads them: a
    // pattern with no path, an empty path or "/" admits any path, and one with no or an empty
    // query or fragment admits any query or fragment. (The standard already admits anything for
    // components a constructor string leaves out after its last one, but "/" is exact there.)
    static Result<UrlPattern> compile_page_pattern(std::string_view constructor_string);

    bool test(const Url& url) const;
    std::optional<UrlPatternResult> exec(const Url& url) const;
    // A URL text (relative to an optional base) or components; no match when they are not a URL.
    std::optional<UrlPatternResult> exec(std::string_view input,
                                         std::optional<std::string_view> base = {}) const;
    std::optional<UrlPatternResult> exec(const UrlPatternInit& input) const;

    // Normalised pattern text of each component.
    const std::string& protocol() const;
    const std::string& username() const;
    const std::string& password() const;
    const std::string& hostname() const;
    const std::string& port() const;
    const std::string& pathname() const;
    const std::string& search() const;
    const std::string& hash() const;
    bool has_regexp_groups() const;

    struct Component;

  private:
    UrlPattern() = default;
    static Result<UrlPattern> from_processed_init(UrlPatternInit init, UrlPatternOptions options);
    std::optional<UrlPatternResult> match(const std::string (&values)[8]) const;

    // Shared so that copies of a compiled pattern stay cheap.
    std::shared_ptr<const std::vector<Component>> components_;
};

// Splits a constructor string into the components it gives (the standard's "parse a constructor
// string"); components it does not give stay absent.
Result<UrlPatternInit> parse_constructor_string(std::string_view input);

}  // namespace cpt::web
