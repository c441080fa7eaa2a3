/*
 * Checks the two diagnostics shortcuts against a fake platform: what setup registers and in which
 * order, how a refusal ends setup, and what delivering a key does. The handlers act only on
 * Pressed. The inspector one toggles the main window's devtools, and the log folder one hands a
 * path to the opener.
 */
#include "links/shortcuts.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace cpt::links {
namespace {

using platform::ShortcutState;

// Bit mask that both registrations are expected to carry, one bit per modifier.
constexpr unsigned kShiftControlAlt = 1 | 2 | 4;

TEST(DiagnosticsShortcuts, RegistersInspectorThenLogFolderWithShiftControlAlt) {
    testing::FakeApp app;
    ASSERT_TRUE(setup_diagnostics_shortcuts(app).ok());
    ASSERT_EQ(app.shortcuts_.registered.size(), 2u);
    EXPECT_EQ(app.shortcuts_.registered[0].code, "KeyI");
    EXPECT_EQ(app.shortcuts_.registered[1].code, "KeyL");
    for (const auto& shortcut : app.shortcuts_.registered) {
        EXPECT_EQ(shortcut.modifiers, kShiftControlAlt);
    }
}

// Registration goes key by key and stops at the first refusal, returning its text. Refusing KeyI
// leaves KeyL unattempted, while a refusal of KeyL comes after KeyI was already tried.
TEST(DiagnosticsShortcuts, FirstRefusalStopsAndIsReported) {
    testing::FakeApp app;
    app.shortcuts_.refuse["KeyI"] = "combination held by another client";
    EXPECT_EQ(setup_diagnostics_shortcuts(app).error(), "combination held by another client");
    EXPECT_EQ(app.shortcuts_.attempted, std::vector<std::string>{"KeyI"});

    testing::FakeApp second;
    second.shortcuts_.refuse["KeyL"] = "refused L";
    EXPECT_EQ(setup_diagnostics_shortcuts(second).error(), "refused L");
    EXPECT_EQ(second.shortcuts_.attempted, (std::vector<std::string>{"KeyI", "KeyL"}));
}

TEST(DiagnosticsShortcuts, InspectorTogglesOnPressOnly) {
    testing::FakeApp app;
    auto main = app.add_window("main");
    ASSERT_TRUE(setup_diagnostics_shortcuts(app).ok());
    app.shortcuts_.deliver("KeyI", ShortcutState::Released);
    EXPECT_FALSE(main->devtools_open);
    app.shortcuts_.deliver("KeyI", ShortcutState::Pressed);
    EXPECT_TRUE(main->devtools_open);
    app.shortcuts_.deliver("KeyI", ShortcutState::Pressed);
    EXPECT_FALSE(main->devtools_open) << "two presses leave the inspector as it was";
}

TEST(DiagnosticsShortcuts, LogFolderOpensOnPressAndItsFailureIsSilent) {
    // Points XDG_STATE_HOME, which the Linux log folder is built from, at the test's temporary
    // directory.
    setenv("XDG_STATE_HOME", ::testing::TempDir().c_str(), 1);
    testing::FakeApp app;
    ASSERT_TRUE(setup_diagnostics_shortcuts(app).ok());
    app.shortcuts_.deliver("KeyL", ShortcutState::Released);
    EXPECT_TRUE(app.opener_.paths.empty());
    app.shortcuts_.deliver("KeyL", ShortcutState::Pressed);
    EXPECT_EQ(app.opener_.paths.size(), 1u);
    // With the opener failing, the press still reaches it and its path is recorded, and delivery
    // returns without an error surfacing.
    app.opener_.fail = "no file manager";
    app.shortcuts_.deliver("KeyL", ShortcutState::Pressed);
    EXPECT_EQ(app.opener_.paths.size(), 2u);
}

}  // namespace
}  // namespace cpt::links
