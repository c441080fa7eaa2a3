#include "web/url_failure.h"

#include <array>

namespace cpt::web {
namespace {

// Every validation error of the URL Standard that makes the basic parser return failure, and the
// reason the shell reports for it. The standard's own names stay in the left column so a reader can
// check the mapping against the standard's error table.
constexpr std::array<StandardFailure, 22> kStandardFailures{{
    {"domain-to-ASCII", UrlFailure::invalid_international_domain_name},
    {"domain-invalid-code-point", UrlFailure::invalid_domain_character},
    {"host-invalid-code-point", UrlFailure::invalid_domain_character},
    {"IPv4-too-many-parts", UrlFailure::invalid_ipv4},
    {"IPv4-non-numeric-part", UrlFailure::invalid_ipv4},
    {"IPv4-out-of-range-part", UrlFailure::invalid_ipv4},
    {"IPv6-unclosed", UrlFailure::invalid_ipv6},
    {"IPv6-invalid-compression", UrlFailure::invalid_ipv6},
    {"IPv6-too-many-pieces", UrlFailure::invalid_ipv6},
    {"IPv6-multiple-compression", UrlFailure::invalid_ipv6},
    {"IPv6-invalid-code-point", UrlFailure::invalid_ipv6},
    {"IPv6-too-few-pieces", UrlFailure::invalid_ipv6},
    {"IPv4-in-IPv6-too-many-pieces", UrlFailure::invalid_ipv6},
    {"IPv4-in-IPv6-invalid-code-point", UrlFailure::invalid_ipv6},
    {"IPv4-in-IPv6-out-of-range-part", UrlFailure::invalid_ipv6},
    {"IPv4-in-IPv6-too-few-parts", UrlFailure::invalid_ipv6},
    {"missing-scheme-non-relative-URL", UrlFailure::relative_without_base},
    // A scheme that cannot replace the current one: only reachable through component
    // canonicalisation, where the text was not a usable scheme either.
    {"scheme-change-not-permitted", UrlFailure::relative_without_base},
    {"host-missing", UrlFailure::empty_host},
    {"port-out-of-range", UrlFailure::invalid_port},
    {"port-invalid", UrlFailure::invalid_port},
    // Offsets into a parsed URL are 32-bit, so longer input is refused up front.
    {"input-too-long", UrlFailure::too_long},
}};

}  // namespace

std::string_view reason_text(UrlFailure failure) {
    switch (failure) {
        case UrlFailure::relative_without_base:
            return "relative URL without a base";
        case UrlFailure::empty_host:
            return "empty host";
        case UrlFailure::invalid_port:
            return "invalid port number";
        case UrlFailure::invalid_ipv4:
            return "invalid IPv4 address";
        case UrlFailure::invalid_ipv6:
            return "invalid IPv6 address";
        case UrlFailure::invalid_domain_character:
            return "invalid domain character";
        case UrlFailure::invalid_international_domain_name:
            return "invalid international domain name";
        case UrlFailure::too_long:
            return "URLs more than 4 GB are not supported";
    }
    return "relative URL without a base";
}

const StandardFailure* find_standard_failure(std::string_view standard_name) {
    for (const auto& entry : kStandardFailures) {
        if (entry.standard_name == standard_name) return &entry;
    }
    return nullptr;
}

}  // namespace cpt::web
