#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "result.h"

namespace cpt::updates {

// The `updater` section of the bundle configuration.
struct UpdaterConfig {
    std::vector<std::string> endpoints;  // serialized release-feed URLs, in order, all https
    std::string pubkey;                  // base64 of a minisign public-key file
};

inline constexpr std::string_view kInsecureEndpointMessage =
    "The configured updater endpoint must use a secure protocol like `https`.";

// Reads the section when the configuration is read at start, so that an endpoint without https
// stops the start instead of surfacing at the first check. The `windows` installer options and
// unknown keys are ignored; an empty endpoint list is accepted here and fails each check instead.
Result<UpdaterConfig> parse_updater_section(const nlohmann::json& section);

}  // namespace cpt::updates
