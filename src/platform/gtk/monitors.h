#pragma once

#include <vector>

#include "platform/window_placement.h"

namespace cpt::platform::gtk {

// The work areas of the default display's monitors, the primary one first.
std::vector<ScreenArea> monitor_work_areas();

}  // namespace cpt::platform::gtk
