/*
 * Decides where a restored window goes: it stays put when some monitor shows at least a 100 by 50
 * piece of it, and is otherwise shrunk to fit and centred on the first monitor.
 */
#include "platform/window_placement.h"

#include <algorithm>

namespace cpt::platform {

namespace {

// Enough of a window to take hold of and drag back.
constexpr int kGraspWidth = 100;
constexpr int kGraspHeight = 50;

// A window wholly off the area gives a negative overlap width or height, which fails the test as
// well.
bool graspable_on(const WindowGeometry& window, const ScreenArea& area) {
    const int left = std::max(window.x, area.x);
    const int right = std::min(window.x + window.width, area.x + area.width);
    const int top = std::max(window.y, area.y);
    const int bottom = std::min(window.y + window.height, area.y + area.height);
    return right - left >= kGraspWidth && bottom - top >= kGraspHeight;
}

}  // namespace

WindowGeometry placed_on_monitors(const WindowGeometry& geometry,
                                  const std::vector<ScreenArea>& monitors) {
    if (monitors.empty()) return geometry;
    for (const ScreenArea& area : monitors)
        if (graspable_on(geometry, area)) return geometry;
    const ScreenArea& first = monitors.front();
    WindowGeometry placed = geometry;
    placed.width = std::min(geometry.width, first.width);
    placed.height = std::min(geometry.height, first.height);
    // Example: a 1200-wide window on a first monitor at x 0, 1000 wide, becomes 1000 wide at x 0;
    // an 800-wide one goes to x 100.
    placed.x = first.x + (first.width - placed.width) / 2;
    placed.y = first.y + (first.height - placed.height) / 2;
    return placed;
}

}  // namespace cpt::platform
