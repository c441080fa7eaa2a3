/*
 * Tests the tray set-up against a fake platform app. setup_tray creates the icon with a menu, a
 * tooltip and two callbacks, and registers a TrayController in the app state. Each
 * apply_call_state report then stores the active and muted flags and rebuilds the menu. Tables pin
 * the item ids for every layout and each item's action. The other tests cover icon and menu
 * failures, poisoned flag locks, and waiters queued by when_call_inactive.
 */
#include "tray/tray_controller.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "tray/tray_menu.h"
#include "window/call_control.h"

namespace cpt::tray {
namespace {

using Texts = std::vector<std::string>;

// These reduce a menu to its item texts or ids; the ids are what the layout and handler tests
// compare.
Texts texts_of(const std::vector<platform::MenuItem>& menu) {
    Texts texts;
    for (const auto& item : menu) texts.push_back(item.text);
    return texts;
}

Texts ids_of(const std::vector<platform::MenuItem>& menu) {
    Texts ids;
    for (const auto& item : menu) ids.push_back(item.id);
    return ids;
}

// Each row is one mix of the diagnostics flag passed to setup_tray and the active and muted flags
// reported afterwards, with the item ids expected.
struct LayoutCase {
    bool diagnostics, active, muted;
    Texts ids;
};

class TrayLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TrayLayouts, MenuFollowsDiagnosticsAndTheReportedCall) {
    const auto& row = GetParam();
    testing::FakeApp app;
    ASSERT_TRUE(setup_tray(app, row.diagnostics).ok());
    auto controller = app.state().get<TrayController>();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->apply_call_state({row.active, row.muted}).ok());
    EXPECT_EQ(ids_of(app.tray_.icon->menu), row.ids);
}

// A call adds mute_call or unmute_call, chosen by the muted flag, plus end_call right after show.
// Diagnostics drops check_updates and adds devtools after open_logs. Muted without a call changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, TrayLayouts,
    ::testing::Values(
        LayoutCase{false, false, false, {"show", "check_updates", "open_logs", "quit"}},
        LayoutCase{false, false, true, {"show", "check_updates", "open_logs", "quit"}},
        LayoutCase{false,
                   true,
                   false,
                   {"show", "mute_call", "end_call", "check_updates", "open_logs", "quit"}},
        LayoutCase{false,
                   true,
                   true,
                   {"show", "unmute_call", "end_call", "check_updates", "open_logs", "quit"}},
        LayoutCase{true, false, true, {"show", "open_logs", "devtools", "quit"}},
        LayoutCase{
            true, true, false, {"show", "mute_call", "end_call", "open_logs", "devtools", "quit"}},
        LayoutCase{true,
                   true,
                   true,
                   {"show", "unmute_call", "end_call", "open_logs", "devtools", "quit"}}));

// A run that does not update itself never offers the check, whatever the call does.
TEST(TrayMenu, WithoutSelfUpdateThereIsNoUpdateCheckItem) {
    testing::FakeApp app;
    // With the third argument false, check_updates is missing both when idle and during a call,
    // while the call items still appear.
    ASSERT_TRUE(setup_tray(app, false, false).ok());
    EXPECT_EQ(ids_of(app.tray_.icon->menu), (Texts{"show", "open_logs", "quit"}));
    auto controller = app.state().get<TrayController>();
    ASSERT_TRUE(controller->apply_call_state({true, false}).ok());
    EXPECT_EQ(ids_of(app.tray_.icon->menu),
              (Texts{"show", "mute_call", "end_call", "open_logs", "quit"}));
}

TEST(TrayMenu, TextsAreTheShellsOwn) {
    // The arguments line up with LayoutCase: diagnostics, call active, muted.
    EXPECT_EQ(texts_of(tray_menu(false, true, false)),
              (Texts{"Show Counselport", "Mute microphone", "End call", "Check for updates\u2026",
                     "Open log folder\u2026", "Quit"}));
    EXPECT_EQ(texts_of(tray_menu(true, true, true)),
              (Texts{"Show Counselport", "Unmute microphone", "End call", "Open log folder\u2026",
                     "Developer tools", "Quit"}));
}

TEST(SetupTray, CreatesTheIconWithTheIdleMenuAndTooltipAndRegistersTheController) {
    testing::FakeApp app;
    // Diagnostics is false here. The options passed to the icon carry the idle menu, and the
    // registered controller starts with no call and diagnostics off.
    ASSERT_TRUE(setup_tray(app, false).ok());
    ASSERT_TRUE(app.tray_.options);
    EXPECT_EQ(app.tray_.options->tooltip, "Counselport");
    EXPECT_EQ(ids_of(app.tray_.options->menu),
              (Texts{"show", "check_updates", "open_logs", "quit"}));
    auto controller = app.state().get<TrayController>();
    ASSERT_TRUE(controller);
    EXPECT_FALSE(controller->call_active());
    EXPECT_FALSE(controller->diagnostics());
}

TEST(SetupTray, IconFailureFailsTheSetUpAndRegistersNothing) {
    testing::FakeApp app;
    // The fake icon fails creation with this text; setup_tray must return it verbatim and leave no
    // controller in the app state.
    app.tray_.fail = "no status notifier host";
    EXPECT_EQ(setup_tray(app, true).error(), "no status notifier host");
    EXPECT_FALSE(app.state().get<TrayController>());
}

class ControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(setup_tray(app, false).ok());
        controller = app.state().get<TrayController>();
        icon = app.tray_.icon;
    }
    testing::FakeApp app;
    std::shared_ptr<TrayController> controller;
    std::shared_ptr<testing::FakeTrayIcon> icon;
};

// apply_call_state does not compare with the stored flags: two equal reports give two set_menu
// calls.
TEST_F(ControllerTest, EveryReportRebuildsTheMenuEvenWhenUnchanged) {
    ASSERT_TRUE(controller->apply_call_state({true, false}).ok());
    ASSERT_TRUE(controller->apply_call_state({true, false}).ok());
    EXPECT_EQ(icon->set_menu_calls, 2);
}

// The flags are stored before the menu is set. So after a refused menu, call_active is already
// true while the icon still shows the idle items.
TEST_F(ControllerTest, MenuFailureIsReportedAndTheFlagsKeepTheirNewValues) {
    icon->fail_set_menu = "menu refused";
    EXPECT_EQ(controller->apply_call_state({true, true}).error(), "menu refused");
    EXPECT_TRUE(controller->call_active());
    EXPECT_EQ(ids_of(icon->menu), (Texts{"show", "check_updates", "open_logs", "quit"}))
        << "the icon keeps its previous menu";
}

TEST_F(ControllerTest, PoisonedActiveLockChangesNothing) {
    // The active flag's lock is taken first, so poisoning it stops the report before either flag
    // is written or the menu is touched.
    controller->active_flag_for_testing().poison_for_testing();
    EXPECT_EQ(controller->apply_call_state({true, true}).error(), "tray state lock poisoned");
    EXPECT_EQ(icon->set_menu_calls, 0);
    EXPECT_FALSE(controller->muted_flag_for_testing().load_or(false));
}

TEST_F(ControllerTest, PoisonedMutedLockKeepsTheNewActiveValue) {
    // Here active is written before the muted lock fails, so that partial update stays and no menu
    // is set.
    controller->muted_flag_for_testing().poison_for_testing();
    EXPECT_EQ(controller->apply_call_state({true, true}).error(), "tray state lock poisoned");
    EXPECT_TRUE(controller->call_active());
    EXPECT_EQ(icon->set_menu_calls, 0);
}

// Trace: there is no call, so the first waiter runs at once (1). The second waits through a mute
// change and runs when active turns false (2). It is gone before the next inactive report.
TEST_F(ControllerTest, WaitersRunAtOnceWithoutACallElseWhenTheCallEnds) {
    int runs = 0;
    controller->when_call_inactive([&] { ++runs; });
    EXPECT_EQ(runs, 1);

    ASSERT_TRUE(controller->apply_call_state({true, false}).ok());
    controller->when_call_inactive([&] { ++runs; });
    ASSERT_TRUE(controller->apply_call_state({true, true}).ok());
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(controller->apply_call_state({false, true}).ok());
    EXPECT_EQ(runs, 2);
    ASSERT_TRUE(controller->apply_call_state({false, false}).ok());
    EXPECT_EQ(runs, 2) << "a waiter runs once";
}

// An exit_code of -1 means no exit is expected; any other value expects exactly one exit with code
// 0.
struct MenuCase {
    const char* item;
    Texts window_calls;  // on the main window
    int exit_code;       // -1: no exit
    int update_checks;
    int opened_paths;
};

class MenuHandler : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuHandler, RunsTheItemsActionAndDiscardsFailures) {
    const auto& row = GetParam();
    // Sets XDG_STATE_HOME to gtest's temporary folder before the app is made, so the open_logs row
    // runs with a state folder the test owns.
    setenv("XDG_STATE_HOME", ::testing::TempDir().c_str(), 1);
    testing::FakeApp app;
    auto main = app.add_window("main");
    ASSERT_TRUE(setup_tray(app, false).ok());
    int checks = 0;
    app.state().get<TrayController>()->set_update_check([&](platform::App&) { ++checks; });

    // on_menu_item is the callback setup_tray put in the icon options; calling it stands for a
    // click on that item.
    app.tray_.options->on_menu_item(row.item);

    EXPECT_EQ(main->calls, row.window_calls);
    EXPECT_EQ(app.exit_codes, row.exit_code < 0 ? std::vector<int>{} : std::vector<int>{0});
    EXPECT_EQ(checks, row.update_checks);
    EXPECT_EQ(static_cast<int>(app.opener_.paths.size()), row.opened_paths);
}

const std::string kToggleMuteScript = window::call_control_script("toggle-mute").value();

// Call items reach the page only through eval. devtools opens the tools and then shows and focuses
// the window. Unknown ids do nothing.
INSTANTIATE_TEST_SUITE_P(
    Items, MenuHandler,
    ::testing::Values(MenuCase{"show", {"show", "focus"}, -1, 0, 0},
                      MenuCase{"mute_call", {"eval"}, -1, 0, 0},
                      MenuCase{"unmute_call", {"eval"}, -1, 0, 0},
                      MenuCase{"end_call", {"eval"}, -1, 0, 0},
                      MenuCase{"check_updates", {}, -1, 1, 0}, MenuCase{"open_logs", {}, -1, 0, 1},
                      MenuCase{"devtools", {"open_devtools", "show", "focus"}, -1, 0, 0},
                      MenuCase{"quit", {}, 0, 0, 0}, MenuCase{"unknown", {}, -1, 0, 0}));

TEST(MenuHandlerActions, MuteItemsSendToggleMuteAndEndCallSendsEndCall) {
    testing::FakeApp app;
    auto main = app.add_window("main");
    ASSERT_TRUE(setup_tray(app, false).ok());
    for (const char* item : {"mute_call", "unmute_call", "end_call"}) {
        app.tray_.options->on_menu_item(item);
    }
    EXPECT_EQ(main->scripts, (Texts{kToggleMuteScript, kToggleMuteScript,
                                    window::call_control_script("end-call").value()}));
    // Sending a call command leaves the menu alone until apply_call_state reports the result.
    EXPECT_EQ(app.tray_.icon->set_menu_calls, 0) << "only the page's report changes the menu";
}

TEST(MenuHandlerActions, FailuresWithoutAMainWindowAreSwallowed) {
    testing::FakeApp app;
    // Diagnostics is on, so devtools is a real item. Without a main window, each action fails
    // quietly and nothing exits.
    ASSERT_TRUE(setup_tray(app, true).ok());
    for (const char* item : {"show", "mute_call", "end_call", "devtools", "check_updates"}) {
        app.tray_.options->on_menu_item(item);
    }
    EXPECT_TRUE(app.exit_codes.empty());
}

TEST(IconHandler, OnlyAReleasedLeftClickFocusesTheMainWindow) {
    using Event = platform::TrayIconEvent;
    using platform::MouseButton;
    using platform::MouseButtonState;
    const std::pair<Event, bool> cases[] = {
        {{Event::Kind::Click, MouseButton::Left, MouseButtonState::Up}, true},
        {{Event::Kind::Click, MouseButton::Left, MouseButtonState::Down}, false},
        {{Event::Kind::Click, MouseButton::Right, MouseButtonState::Up}, false},
        {{Event::Kind::Click, MouseButton::Middle, MouseButtonState::Up}, false},
        {{Event::Kind::DoubleClick, MouseButton::Left, MouseButtonState::Up}, false},
        {{Event::Kind::Enter, MouseButton::Left, MouseButtonState::Up}, false},
        {{Event::Kind::Move, MouseButton::Left, MouseButtonState::Up}, false},
        {{Event::Kind::Leave, MouseButton::Left, MouseButtonState::Up}, false},
    };
    for (const auto& [event, focuses] : cases) {
        testing::FakeApp app;
        auto main = app.add_window("main");
        // The window starts hidden, and the expected call list requires it to be shown before it
        // is focused.
        main->visible = false;
        ASSERT_TRUE(setup_tray(app, false).ok());
        app.tray_.options->on_icon_event(event);
        EXPECT_EQ(main->calls, (focuses ? Texts{"show", "focus"} : Texts{}))
            << static_cast<int>(event.kind) << "/" << static_cast<int>(event.button) << "/"
            << static_cast<int>(event.button_state);
    }
}

}  // namespace
}  // namespace cpt::tray
