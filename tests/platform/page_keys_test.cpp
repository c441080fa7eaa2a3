/*
 * Tests the mapping of key presses and mouse buttons to page commands, and the zoom level after a
 * zoom command. A KeyPress is a modifier mask plus a key name, and page_command_for_key returns
 * nullopt for anything outside its set.
 */
#include "platform/page_keys.h"

#include <gtest/gtest.h>

#include "platform/services.h"

namespace cpt::platform {
namespace {

// The Modifier values are single bits, so the table combines them with |.
constexpr unsigned kShift = static_cast<unsigned>(Modifier::Shift);
constexpr unsigned kControl = static_cast<unsigned>(Modifier::Control);
constexpr unsigned kAlt = static_cast<unsigned>(Modifier::Alt);

TEST(PageKeys, TheDesktopsUsualKeysAndNothingElse) {
    using enum PageCommand;
    // Letters are named in lowercase and symbols by name ("plus", "equal", "minus"). Shift is
    // allowed with Control on r and plus, turns Control+z into Redo, and makes Alt+Left no
    // command. Control+Alt+r is no command either.
    const std::pair<KeyPress, std::optional<PageCommand>> table[] = {
        {{kAlt, "Left"}, Back},
        {{kAlt, "Right"}, Forward},
        {{kAlt | kShift, "Left"}, std::nullopt},  // selects text by word in some fields
        {{0, "Left"}, std::nullopt},
        {{0, "F5"}, Reload},
        {{kControl, "r"}, Reload},
        {{kControl | kShift, "r"}, Reload},
        {{kControl | kAlt, "r"}, std::nullopt},
        {{kControl, "plus"}, ZoomIn},
        {{kControl | kShift, "plus"}, ZoomIn},
        {{kControl, "equal"}, ZoomIn},
        {{kControl, "minus"}, ZoomOut},
        {{kControl, "0"}, ZoomReset},
        {{0, "0"}, std::nullopt},
        {{0, "F11"}, ToggleFullScreen},
        {{kControl, "z"}, Undo},
        {{kControl | kShift, "z"}, Redo},
        {{kControl, "y"}, Redo},
        {{0, "z"}, std::nullopt},
        {{kControl, "q"}, std::nullopt},
        {{kControl, "w"}, std::nullopt},
        {{0, "Escape"}, std::nullopt},
    };
    // The failure message shows the modifier mask as a number, then the key.
    for (const auto& [press, command] : table)
        EXPECT_EQ(page_command_for_key(press), command) << press.modifiers << "+" << press.key;
}

TEST(PageKeys, ZoomMovesOneStepAtATimeWithinItsBounds) {
    // Zoom moves in steps of 0.1 on a fixed grid, so 1.05 goes up to 1.1 and down to 1.0, not to
    // 1.15 or 0.95. At 5.0 zooming in and at 0.25 zooming out change nothing, a reset gives 1.0,
    // and other commands leave the level as it is.
    EXPECT_DOUBLE_EQ(zoom_after(1.0, PageCommand::ZoomIn), 1.1);
    EXPECT_DOUBLE_EQ(zoom_after(1.0, PageCommand::ZoomOut), 0.9);
    EXPECT_DOUBLE_EQ(zoom_after(1.05, PageCommand::ZoomIn), 1.1);
    EXPECT_DOUBLE_EQ(zoom_after(1.05, PageCommand::ZoomOut), 1.0);
    EXPECT_DOUBLE_EQ(zoom_after(5.0, PageCommand::ZoomIn), 5.0);
    EXPECT_DOUBLE_EQ(zoom_after(0.25, PageCommand::ZoomOut), 0.25);
    EXPECT_DOUBLE_EQ(zoom_after(2.5, PageCommand::ZoomReset), 1.0);
    EXPECT_DOUBLE_EQ(zoom_after(2.5, PageCommand::Reload), 2.5);
}

TEST(PageKeys, TheMouseBackAndForwardButtons) {
    // Only buttons 8 and 9 are commands; buttons 1 to 5 give none.
    EXPECT_EQ(page_command_for_button(8), PageCommand::Back);
    EXPECT_EQ(page_command_for_button(9), PageCommand::Forward);
    for (unsigned other : {1u, 2u, 3u, 4u, 5u})
        EXPECT_EQ(page_command_for_button(other), std::nullopt);
}

}  // namespace
}  // namespace cpt::platform
