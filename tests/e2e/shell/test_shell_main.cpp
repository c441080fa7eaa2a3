// Entry point of the executable that the end-to-end tests drive: the shipped shell, except that
// it reads configuration overrides from "test-overrides.json" beside itself. An update package
// carries its own overrides file, so a restarted copy reports the version it was built as.

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "config/bundle_config.h"
#include "lib.h"
#include "updates/bundle_locator.h"

namespace {

void apply_overrides(cpt::config::BundleConfig& config) {
    auto executable = cpt::updates::running_executable_path();
    if (!executable) return;
    std::ifstream file(executable->parent_path() / "test-overrides.json");
    if (!file) return;
    auto overrides = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
    if (!overrides.is_object()) {
        std::cerr << "test-overrides.json is not a JSON object\n";
        return;
    }
    if (overrides.contains("version")) config.version = overrides["version"].get<std::string>();
    if (overrides.contains("updater")) config.updater.update(overrides["updater"]);
}

}  // namespace

int main() {
    cpt::config::adjust_bundle_config_for_tests(apply_overrides);
    cpt::run();
}
