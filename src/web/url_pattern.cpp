/*
 * Compiles URL patterns from a constructor string or a component record, and matches URLs against
 * them. Compiling runs process_init in pattern mode to fill components from an optional base URL.
 * from_processed_init then sets each missing component to "*", clears a port equal to the scheme's
 * default, and compiles the eight components, protocol through hash, into a shared vector.
 * Matching builds eight strings in that same order, from a parsed Url or from a record
 * canonicalised by process_init in URL mode, and succeeds only if every component matches. The
 * accessors read that vector by ComponentIndex, so the push order must follow the enum.
 */
#include "web/url_pattern.h"

#include "web/pattern_canonicalize.h"
#include "web/pattern_component.h"
#include "web/url_record.h"

namespace cpt::web {
namespace {

// Whether components are being processed as a pattern (kept as written) or as a URL to match
// (canonicalised).
enum class InitType { pattern, url };

// Positions in components_ and in the value arrays given to match. They only hold because
// from_processed_init pushes the components in this order.
enum ComponentIndex {
    kProtocol,
    kUsername,
    kPassword,
    kHostname,
    kPort,
    kPathname,
    kSearch,
    kHash
};

// In pattern mode, text from the base URL is escaped so that its characters are matched literally
// instead of being read as pattern syntax. URL-mode values pass through unchanged.
std::string process_base_url_string(std::string_view input, InitType type) {
    return type == InitType::pattern ? escape_pattern_string(input) : std::string(input);
}

// In pattern mode, an escaped slash "\/" or a group opening "{/" also counts as absolute. So
// "{/foo}" is not joined onto the base directory, while in URL mode it would be.
bool is_absolute_pathname(std::string_view input, InitType type) {
    if (input.empty()) return false;
    if (input[0] == '/') return true;
    if (type == InitType::url || input.size() < 2) return false;
    return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string_view strip_prefix_char(std::string_view value, char c) {
    if (!value.empty() && value.front() == c) value.remove_prefix(1);
    return value;
}

// Pattern text is kept verbatim. URL input goes through the given canonicaliser, and any failure
// is passed back to the caller.
Result<std::string> keep_or(InitType type, std::string_view value,
                            Result<std::string> (*canonicalize)(std::string_view)) {
    if (type == InitType::pattern) return std::string(value);
    return canonicalize(value);
}

// The standard's "process a URLPatternInit": fills in components from the base URL and, for URL
// inputs, canonicalises them. `result` holds the starting values.
Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type,
                                    UrlPatternInit result) {
    std::optional<Url> base;
    if (init.base_url) {
        auto parsed = parse_url(*init.base_url);
        if (!parsed.ok()) return fail("invalid base URL: " + parsed.error());
        base = std::move(parsed.value());
        const bool p = init.protocol.has_value(), h = init.hostname.has_value(),
                   o = init.port.has_value(), u = init.username.has_value(),
                   w = init.password.has_value(), a = init.pathname.has_value(),
                   s = init.search.has_value(), f = init.hash.has_value();
        // Base components are inherited in cascade: a component comes from the base only if init
        // gives none of the components before it. For example, giving hostname stops port,
        // pathname, search and hash from being copied, but protocol is still inherited. Username
        // and password are inherited only for URL inputs.
        if (!p) result.protocol = process_base_url_string(base->scheme(), type);
        if (type != InitType::pattern && !p && !h && !o && !u) {
            result.username = process_base_url_string(base->username(), type);
        }
        if (type != InitType::pattern && !p && !h && !o && !u && !w) {
            result.password = process_base_url_string(base->password(), type);
        }
        if (!p && !h) result.hostname = process_base_url_string(base->hostname(), type);
        // The port is copied without escaping.
        if (!p && !h && !o) result.port = std::string(base->port());
        if (!p && !h && !o && !a) result.pathname = process_base_url_string(base->pathname(), type);
        if (!p && !h && !o && !a && !s) {
            result.search = process_base_url_string(base->query().value_or(""), type);
        }
        if (!p && !h && !o && !a && !s && !f) {
            result.hash = process_base_url_string(base->fragment().value_or(""), type);
        }
    }
    if (init.protocol) {
        std::string_view stripped = *init.protocol;
        // A trailing ':' is dropped, so "https:" and "https" both end up as "https".
        if (!stripped.empty() && stripped.back() == ':') stripped.remove_suffix(1);
        auto protocol = keep_or(type, stripped, canonicalize_protocol);
        if (!protocol.ok()) return Error{protocol.error()};
        result.protocol = std::move(protocol.value());
    }
    if (init.username) {
        auto username = keep_or(type, *init.username, canonicalize_username);
        if (!username.ok()) return Error{username.error()};
        result.username = std::move(username.value());
    }
    if (init.password) {
        auto password = keep_or(type, *init.password, canonicalize_password);
        if (!password.ok()) return Error{password.error()};
        result.password = std::move(password.value());
    }
    if (init.hostname) {
        auto hostname = keep_or(type, *init.hostname, canonicalize_hostname);
        if (!hostname.ok()) return Error{hostname.error()};
        result.hostname = std::move(hostname.value());
    }
    // Read after base inheritance and init's own protocol have both applied. It decides port
    // canonicalisation and the kind of pathname canonicalisation below.
    const std::string protocol = result.protocol.value_or("");
    if (init.port) {
        if (type == InitType::pattern) {
            result.port = *init.port;
        } else {
            auto port = canonicalize_port(*init.port, protocol);
            if (!port.ok()) return Error{port.error()};
            result.port = std::move(port.value());
        }
    }
    if (init.pathname) {
        std::string pathname = *init.pathname;
        // A relative pathname is resolved against the base path's directory: base "/a/b/c" with
        // "d" gives "/a/b/d". If the base path has no '/', the pathname is kept as given. Opaque
        // base paths are never joined.
        if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
            const std::string base_path = process_base_url_string(base->pathname(), type);
            const auto slash = base_path.rfind('/');
            if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
        }
        if (type == InitType::url) {
            // An empty protocol takes the hierarchical branch, just as a special scheme does.
            auto canonical = (protocol.empty() || is_special_scheme(protocol))
                                 ? canonicalize_pathname(pathname)
                                 : canonicalize_opaque_pathname(pathname);
            if (!canonical.ok()) return Error{canonical.error()};
            pathname = std::move(canonical.value());
        }
        result.pathname = std::move(pathname);
    }
    if (init.search) {
        auto search = keep_or(type, strip_prefix_char(*init.search, '?'), canonicalize_search);
        if (!search.ok()) return Error{search.error()};
        result.search = std::move(search.value());
    }
    if (init.hash) {
        auto hash = keep_or(type, strip_prefix_char(*init.hash, '#'), canonicalize_hash);
        if (!hash.ok()) return Error{hash.error()};
        result.hash = std::move(hash.value());
    }
    return result;
}

// Detects a bracketed IPv6 hostname whose '[' is literal, opens a group "{[", or is escaped "\[".
// At least two characters are needed, so "[" alone gives false.
bool is_ipv6_hostname_pattern(std::string_view hostname) {
    if (hostname.size() < 2) return false;
    return hostname[0] == '[' || (hostname[0] == '{' && hostname[1] == '[') ||
           (hostname[0] == '\\' && hostname[1] == '[');
}

}  // namespace

Result<UrlPattern> UrlPattern::compile(std::string_view constructor_string,
                                       std::optional<std::string_view> base,
                                       UrlPatternOptions options) {
    auto init = parse_constructor_string(constructor_string);
    if (!init.ok()) return Error{init.error()};
    // A constructor string needs either its own protocol or a base. The base is stored as base_url
    // so that process_init resolves it.
    if (!base && !init->protocol) {
        return fail("relative URL pattern \"" + std::string(constructor_string) +
                    "\" without a base URL");
    }
    if (base) init->base_url = std::string(*base);
    return compile(*init, options);
}

Result<UrlPattern> UrlPattern::compile(const UrlPatternInit& init, UrlPatternOptions options) {
    auto processed = process_init(init, InitType::pattern, UrlPatternInit{});
    if (!processed.ok()) return Error{processed.error()};
    return from_processed_init(std::move(processed.value()), options);
}

Result<UrlPattern> UrlPattern::compile_page_pattern(std::string_view constructor_string) {
    auto init = parse_constructor_string(constructor_string);
    if (!init.ok()) return Error{init.error()};
    if (!init->protocol) {
        return fail("URL pattern \"" + std::string(constructor_string) + "\" has no scheme");
    }
    const std::string anything(1, '*');
    if (!init->pathname || init->pathname->empty() || *init->pathname == "/") {
        init->pathname = anything;
    }
    if (!init->search || init->search->empty()) init->search = anything;
    if (!init->hash || init->hash->empty()) init->hash = anything;
    return compile(*init);
}

Result<UrlPattern> UrlPattern::from_processed_init(UrlPatternInit init, UrlPatternOptions options) {
    for (auto* field : {&init.protocol, &init.username, &init.password, &init.hostname, &init.port,
                        &init.pathname, &init.search, &init.hash}) {
        // Any component still absent becomes the wildcard "*", so a pattern that leaves a
        // component unspecified matches any value there.
        if (!*field) field->emplace(1, '*');
    }
    // A port equal to the scheme's default is emptied. For example, "https" with port "443"
    // becomes "", which matches the empty port that a parsed URL carries for its default.
    if (is_special_scheme(*init.protocol) &&
        *init.port == std::to_string(default_port(*init.protocol))) {
        init.port = "";
    }

    auto components = std::make_shared<std::vector<Component>>();
    const PartOptions default_options;
    // The hostname options pass false as the last field, where pathname, search and hash pass
    // options.ignore_case.
    const PartOptions hostname_options{'.', 0, false};
    // Compiles one component and appends it. The order of the calls below therefore fixes each
    // component's index.
    const auto add = [&](const std::string& text, const EncodingCallback& encode,
                         const PartOptions& part_options) -> Result<void> {
        auto component = compile_component(text, encode, part_options);
        if (!component.ok()) return Error{component.error()};
        components->push_back(std::move(component.value()));
        return success();
    };
    // canonicalize_port is called here with the value alone, so a lambda adapts it to
    // EncodingCallback.
    const EncodingCallback port_encoding = [](std::string_view value) {
        return canonicalize_port(value);
    };
    // Each step runs only if every earlier one succeeded. The first compile error is returned
    // after the hash step.
    Result<void> added = add(*init.protocol, canonicalize_protocol, default_options);
    if (added.ok()) added = add(*init.username, canonicalize_username, default_options);
    if (added.ok()) added = add(*init.password, canonicalize_password, default_options);
    if (added.ok()) {
        added = add(*init.hostname,
                    is_ipv6_hostname_pattern(*init.hostname) ? canonicalize_ipv6_hostname
                                                             : canonicalize_hostname,
                    hostname_options);
    }
    if (added.ok()) added = add(*init.port, port_encoding, default_options);
    const PartOptions compile_options{0, 0, options.ignore_case};
    if (added.ok()) {
        // The pathname's kind is decided by the compiled protocol component, not by the protocol
        // string. If it matches a special scheme, the pathname uses '/' options with hierarchical
        // canonicalisation; otherwise it uses opaque canonicalisation.
        if (matches_special_scheme((*components)[kProtocol])) {
            added = add(*init.pathname, canonicalize_pathname,
                        PartOptions{'/', '/', options.ignore_case});
        } else {
            added = add(*init.pathname, canonicalize_opaque_pathname, compile_options);
        }
    }
    if (added.ok()) added = add(*init.search, canonicalize_search, compile_options);
    if (added.ok()) added = add(*init.hash, canonicalize_hash, compile_options);
    if (!added.ok()) return Error{added.error()};

    UrlPattern pattern;
    pattern.components_ = std::move(components);
    return pattern;
}

// values must be in ComponentIndex order. The first component that fails to match returns nullopt,
// and a partly filled result is discarded.
std::optional<UrlPatternResult> UrlPattern::match(const std::string (&values)[8]) const {
    UrlPatternResult result;
    UrlPatternComponentResult* slots[8] = {&result.protocol, &result.username, &result.password,
                                           &result.hostname, &result.port,     &result.pathname,
                                           &result.search,   &result.hash};
    for (int i = 0; i < 8; ++i) {
        auto matched = (*components_)[i].match(values[i]);
        if (!matched) return std::nullopt;
        *slots[i] = std::move(*matched);
    }
    return result;
}

std::optional<UrlPatternResult> UrlPattern::exec(const Url& url) const {
    // Absent query and fragment are matched as empty strings, the same as empty ones.
    const std::string values[8] = {
        std::string(url.scheme()),
        std::string(url.username()),
        std::string(url.password()),
        std::string(url.hostname()),
        std::string(url.port()),
        std::string(url.pathname()),
        std::string(url.query().value_or("")),
        std::string(url.fragment().value_or("")),
    };
    return match(values);
}

bool UrlPattern::test(const Url& url) const {
    return exec(url).has_value();
}

// A base or input that fails to parse yields nullopt, the same as a failed match, so callers
// cannot tell the two apart.
std::optional<UrlPatternResult> UrlPattern::exec(std::string_view input,
                                                 std::optional<std::string_view> base) const {
    std::optional<Url> base_url;
    if (base) {
        auto parsed = parse_url(*base);
        if (!parsed.ok()) return std::nullopt;
        base_url = std::move(parsed.value());
    }
    auto url = parse_url(input, base_url ? &*base_url : nullptr);
    if (!url.ok()) return std::nullopt;
    return exec(*url);
}

std::optional<UrlPatternResult> UrlPattern::exec(const UrlPatternInit& input) const {
    UrlPatternInit start;
    // Every component starts as "", so a component given neither by input nor by the base is
    // matched against "". This also makes each dereference below valid.
    start.protocol = start.username = start.password = start.hostname = start.port =
        start.pathname = start.search = start.hash = "";
    auto processed = process_init(input, InitType::url, start);
    if (!processed.ok()) return std::nullopt;
    const std::string values[8] = {*processed->protocol, *processed->username, *processed->password,
                                   *processed->hostname, *processed->port,     *processed->pathname,
                                   *processed->search,   *processed->hash};
    return match(values);
}

const std::string& UrlPattern::protocol() const {
    // Returns the compiled pattern text after defaulting, so an unspecified component reads as
    // "*".
    return (*components_)[kProtocol].pattern_string;
}
const std::string& UrlPattern::username() const {
    return (*components_)[kUsername].pattern_string;
}
const std::string& UrlPattern::password() const {
    return (*components_)[kPassword].pattern_string;
}
const std::string& UrlPattern::hostname() const {
    return (*components_)[kHostname].pattern_string;
}
const std::string& UrlPattern::port() const {
    return (*components_)[kPort].pattern_string;
}
const std::string& UrlPattern::pathname() const {
    return (*components_)[kPathname].pattern_string;
}
const std::string& UrlPattern::search() const {
    return (*components_)[kSearch].pattern_string;
}
const std::string& UrlPattern::hash() const {
    return (*components_)[kHash].pattern_string;
}

// True if any of the eight components reports regexp groups. Returns false only when none do.
bool UrlPattern::has_regexp_groups() const {
    for (const Component& component : *components_) {
        if (component.has_regexp_groups) return true;
    }
    return false;
}

}  // namespace cpt::web
