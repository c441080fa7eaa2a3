#pragma once

#include <string_view>

namespace cpt::web {

// Why a URL failed to parse. The URL Standard names many more failure causes; each of them maps to
// the one of these the user is shown (see the table in url_failure.cpp).
enum class UrlFailure {
    relative_without_base,
    empty_host,
    invalid_port,
    invalid_ipv4,
    invalid_ipv6,
    invalid_domain_character,
    invalid_international_domain_name,
    too_long,
};

// The reason text shown for a failure, word for word as the shell words it.
std::string_view reason_text(UrlFailure failure);

// The failure a validation error of the URL Standard (by its name in the standard, such as
// "IPv6-unclosed") is reported as; nullptr for names that never end a parse.
struct StandardFailure {
    std::string_view standard_name;
    UrlFailure reported_as;
};
const StandardFailure* find_standard_failure(std::string_view standard_name);

}  // namespace cpt::web
