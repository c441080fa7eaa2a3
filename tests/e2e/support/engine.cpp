/*
 * Chooses the engine from CPT_E2E_ENGINE, falling back to webkit when the variable is unset or
 * empty, and derives the shell page's origin from it.
 */
#include "e2e/support/engine.h"

#include <cstdlib>

namespace cpt::e2e {

const std::string& engine() {
    static const std::string chosen = [] {
        const char* value = std::getenv("CPT_E2E_ENGINE");
        return std::string(value && *value ? value : "webkit");
    }();
    return chosen;
}

std::string app_local_origin() {
    return engine() == "chromium" ? "https://cpt-app.invalid" : "cpt-app://localhost";
}

}  // namespace cpt::e2e
