#include "platform/window_placement.h"

#include <gtest/gtest.h>

namespace cpt::platform {
namespace {

TEST(WindowPlacement, AWindowStaysWhileItCanBeGraspedElseComesBackOntoTheFirstMonitor) {
    const std::vector<ScreenArea> two_monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        WindowGeometry before;
        WindowGeometry after;
    };
    const Case table[] = {
        // On either monitor, or partly off one: left where the user put it.
        {{100, 100, 1280, 800, false}, {100, 100, 1280, 800, false}},
        {{2000, 50, 1000, 700, true}, {2000, 50, 1000, 700, true}},
        {{-1100, 200, 1280, 800, false}, {-1100, 200, 1280, 800, false}},
        // A sliver is not enough to take hold of.
        {{-1250, 200, 1280, 800, false}, {320, 140, 1280, 800, false}},
        // On a monitor that is gone.
        {{3500, 100, 1280, 800, false}, {320, 140, 1280, 800, false}},
        // Larger than the first monitor: made to fit it.
        {{5000, 5000, 2560, 1440, false}, {0, 0, 1920, 1080, false}},
    };
    for (const auto& [before, after] : table) {
        const WindowGeometry placed = placed_on_monitors(before, two_monitors);
        EXPECT_EQ(std::tie(placed.x, placed.y, placed.width, placed.height, placed.maximized),
                  std::tie(after.x, after.y, after.width, after.height, after.maximized))
            << before.x << "," << before.y << " " << before.width << "x" << before.height;
    }
    const WindowGeometry anywhere{-9000, -9000, 800, 600, false};
    EXPECT_EQ(placed_on_monitors(anywhere, {}).x, -9000);
}

}  // namespace
}  // namespace cpt::platform
