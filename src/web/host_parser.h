#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "web/url_failure.h"

namespace cpt::web {

// Parses a URL host and appends its serialisation (domain in ASCII, dotted IPv4, bracketed IPv6 or
// percent-encoded opaque host) to `out`. Opaque hosts are those of non-special schemes.
std::optional<UrlFailure> parse_host(std::string_view input, bool is_opaque, std::string& out);

// The URL Standard's "domain to ASCII" with beStrict false; appends the result to `out`.
std::optional<UrlFailure> domain_to_ascii(std::string_view domain, std::string& out);

}  // namespace cpt::web
