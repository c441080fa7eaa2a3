#pragma once

#include <optional>

#include "platform/window.h"

namespace cpt::window {

// Closing the window ends the page and with it a running call; the user is asked first then.
std::optional<platform::Confirmation> close_confirmation(bool call_active);

}  // namespace cpt::window
