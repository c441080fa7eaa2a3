#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace cpt::config {

// The fixed description of the application, compiled in from config/bundle.json.
struct BundleConfig {
    std::string product_name;
    std::string identifier;  // also names the per-user folders (the log folder)
    std::string version;
    std::vector<std::string> authors;
    std::string description;
    std::string module_name;
    std::string csp;  // content-security policy of the pages served from the app-local origin
    std::string frontend_dist;
    std::vector<std::string> icons;
    std::vector<std::string> deep_link_schemes;
    nlohmann::json updater;  // the update service reads its own section
};

// The configuration text as built in, deployment values filled in.
extern const std::string_view kBundleConfigText;

Result<BundleConfig> parse_bundle_config(std::string_view json_text);

// The built-in configuration, read on first use.
const BundleConfig& bundle_config();

// Lets a test build of the executable change the configuration (release feed, key, version)
// before anything reads it. The shipped executable never calls it.
void adjust_bundle_config_for_tests(std::function<void(BundleConfig&)> adjust);

}  // namespace cpt::config
