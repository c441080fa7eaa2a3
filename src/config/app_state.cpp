/*
 * Reads single AppState fields through the Guarded lock, and offers a test hook that poisons the
 * lock by throwing inside a read.
 */
#include "config/app_state.h"

#include <stdexcept>

namespace cpt::config {

Result<std::string> SharedAppState::app_url() const {
    return state_.read([](const AppState& state) { return state.app_url; });
}

Result<bool> SharedAppState::diagnostics() const {
    return state_.read([](const AppState& state) { return state.diagnostics; });
}

void SharedAppState::poison_for_testing() {
    try {
        static_cast<void>(state_.read(
            [](const AppState&) -> bool { throw std::runtime_error("holder failed"); }));
    } catch (const std::runtime_error&) {
    }
}

}  // namespace cpt::config
