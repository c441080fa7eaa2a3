/*
 * Returns the question asked before the window closes during a call; without a call there is none
 * and the window closes at once.
 */
#include "window/close_confirmation.h"

namespace cpt::window {

std::optional<platform::Confirmation> close_confirmation(bool call_active) {
    if (!call_active) return std::nullopt;
    return platform::Confirmation{.question = "End the call and quit Counselport?",
                                  .confirm_label = "_End Call and Quit"};
}

}  // namespace cpt::window
