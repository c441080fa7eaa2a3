#pragma once

#include <vector>

#include "platform/window.h"

namespace cpt::platform {

// A monitor's work area, in the desktop's coordinates.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a window restored from an earlier run goes: where it was while enough of it shows on one
// of `monitors` for the user to take hold of it; otherwise (that monitor is gone, the desktop is
// smaller) centred on the first monitor and made to fit it. No monitors: left as it was.
WindowGeometry placed_on_monitors(const WindowGeometry& geometry,
                                  const std::vector<ScreenArea>& monitors);

}  // namespace cpt::platform
