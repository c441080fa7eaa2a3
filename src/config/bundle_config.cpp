/*
 * Parses the compiled-in configuration text into BundleConfig and serves it as one process-wide
 * value, built on the first call. A test build may register an adjustment, which is applied to the
 * parsed value before it is frozen. Registering it after the first bundle_config() call has no
 * effect.
 */
#include "config/bundle_config.h"

#include <cstdlib>
#include <iostream>

namespace cpt::config {

Result<BundleConfig> parse_bundle_config(std::string_view json_text) {
    try {
        auto json = nlohmann::json::parse(json_text);
        // A missing key or wrong type throws from at() or get(), and the catch below turns that
        // into one failure carrying the library's message.
        const auto& package = json.at("package");
        const auto& services = json.at("services");
        BundleConfig config;
        config.product_name = json.at("product_name").get<std::string>();
        config.identifier = json.at("identifier").get<std::string>();
        config.version = json.at("version").get<std::string>();
        config.authors = package.at("authors").get<std::vector<std::string>>();
        config.description = package.at("description").get<std::string>();
        config.module_name = package.at("module_name").get<std::string>();
        config.csp = json.at("security").at("csp").get<std::string>();
        config.frontend_dist = json.at("frontend_dist").get<std::string>();
        config.icons = json.at("icons").get<std::vector<std::string>>();
        config.deep_link_schemes =
            services.at("deep-link").at("desktop").at("schemes").get<std::vector<std::string>>();
        // The updater section is kept as raw JSON, unchecked here.
        config.updater = services.at("updater");
        return config;
    } catch (const nlohmann::json::exception& error) {
        return fail(std::string("invalid bundle configuration: ") + error.what());
    }
}

namespace {
std::function<void(BundleConfig&)>& test_adjustment() {
    // A function-local static, so the hook exists before bundle_config's first call regardless of
    // static initialisation order.
    static std::function<void(BundleConfig&)> adjust;
    return adjust;
}
}  // namespace

void adjust_bundle_config_for_tests(std::function<void(BundleConfig&)> adjust) {
    test_adjustment() = std::move(adjust);
}

const BundleConfig& bundle_config() {
    static const BundleConfig config = [] {
        auto parsed = parse_bundle_config(kBundleConfigText);
        if (!parsed) {
            // Only a broken build can get here; the unit tests read the same text.
            std::cerr << parsed.error() << "\n";
            std::abort();
        }
        if (test_adjustment()) test_adjustment()(parsed.value());
        return std::move(parsed).value();
    }();
    return config;
}

}  // namespace cpt::config
