/*
 * Drives the main window setup against a fake app. It covers creation with fixed options on the
 * normalized app URL, and the navigation, permission and close handlers built by
 * main_window_options. It also covers the helpers that focus, reload or toggle the inspector of
 * the window labelled main. Each fake window records the calls it receives in order, and its
 * fail_* fields make a chosen step fail, so tests check both the sequence of steps and where a
 * failure stops it. Reload reads the app URL from shared state that the app manages.
 */
#include "window/main_window.h"

#include <gtest/gtest.h>

#include "config/app_state.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"

namespace cpt::window {
namespace {

using testing::FakeApp;

// Dereferences the parse result without checking it, so only URLs known to parse may be passed.
web::Url url(std::string_view text) {
    return *web::parse_url(text);
}

bool no_call_active() {
    return false;
}

// A context that never reports an active call and has no view file, for tests that need neither.
const MainWindowContext no_call{.call_active = &no_call_active, .view_file = {}};

TEST(MainWindow, IsCreatedWithItsFixedOptionsOnTheAppUrl) {
    FakeApp app;
    // The host is given in upper case here, and the options are expected to carry it in lower
    // case.
    auto window = create_main_window(app, url("http://LOCALHOST:3000/app"), no_call);
    ASSERT_TRUE(window);
    ASSERT_EQ(app.created_windows.size(), 1u);
    const auto& options = app.created_windows[0];
    EXPECT_EQ(options.label, "main");
    EXPECT_EQ(options.url, "http://localhost:3000/app");
    EXPECT_EQ(options.title, "Counselport");
    EXPECT_EQ(options.user_agent, "CounselportDesktop/0.1.0 (compatible; Counselport Desktop)");
    EXPECT_EQ(std::make_pair(options.width, options.height), std::make_pair(1280, 800));
    EXPECT_EQ(std::make_pair(options.min_width, options.min_height), std::make_pair(800, 600));
    EXPECT_EQ(app.main_window(), *window);

    // The first main window is removed and creation is made to fail, and the error text comes back
    // unchanged.
    app.fail_create_window = "no display";
    app.remove_window("main");
    auto failed = create_main_window(app, url("https://counselport.com"), no_call);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "no display");
}

TEST(MainWindow, NavigationHandlerOpensOtherOriginsInTheBrowserAndRefusesThem) {
    FakeApp app;
    auto options = main_window_options(app, url("https://counselport.com"), no_call);
    using platform::NavigationDecision;
    // Each target is passed as a navigation of the whole page (second field true), the kind that
    // may hand a URL to the system opener.
    auto page = [&](const char* target) { return options.on_navigation({target, true}); };
    EXPECT_EQ(page("https://counselport.com/inbox"), NavigationDecision::Allow);
    EXPECT_EQ(page("about:blank"), NavigationDecision::Allow);
    EXPECT_TRUE(app.opener_.urls.empty());

    // Another origin is refused in the view and passed to the opener with its query and fragment
    // intact.
    EXPECT_EQ(page("https://example.org/a?b#c"), NavigationDecision::Refuse);
    EXPECT_EQ(app.opener_.urls, std::vector<std::string>{"https://example.org/a?b#c"});

    // Even when the opener fails, the navigation is still refused, since the http scheme makes the
    // same host another origin.
    app.opener_.fail = "no browser";
    EXPECT_EQ(page("http://counselport.com/"), NavigationDecision::Refuse);
}

// A frame inside the page that loads another site is stopped, and nothing opens: only a
// navigation of the whole page reaches the browser.
TEST(MainWindow, FramesOfOtherSitesAreRefusedWithoutOpeningAnything) {
    FakeApp app;
    auto options = main_window_options(app, url("https://counselport.com"), no_call);
    using platform::NavigationDecision;
    // Second field false marks a frame: the same origin is allowed, another origin is refused, and
    // the opener is never called for either.
    EXPECT_EQ(options.on_navigation({"https://counselport.com/embed", false}),
              NavigationDecision::Allow);
    EXPECT_EQ(options.on_navigation({"https://tracker.example/frame", false}),
              NavigationDecision::Refuse);
    EXPECT_TRUE(app.opener_.urls.empty());
}

// What the user did and what the shell refused can be read back from the log.
TEST(MainWindow, RefusedNavigationsAndDeniedRequestsAreLogged) {
    testing::LogCapture log;
    FakeApp app;
    auto options = main_window_options(app, url("https://counselport.com"), no_call);
    // An allowed navigation logs nothing at debug level, while refused ones log the target with a
    // reason that differs between a whole-page handoff and a frame.
    options.on_navigation({"https://counselport.com/inbox", true});
    options.on_navigation({"mailto:help@counselport.com", true});
    options.on_navigation({"https://tracker.example/frame", false});
    EXPECT_EQ(log.messages(logging::Level::Debug),
              (std::vector<std::string>{
                  "navigation refused: mailto:help@counselport.com; handed to the system's handler",
                  "navigation refused: https://tracker.example/frame; a frame inside the page"}));

    using platform::PermissionKind;
    using platform::PermissionRequest;
    const std::string own = "https://counselport.com", other = "https://example.org";
    // Only the camera request from another frame origin shows up at info level; the app's own
    // microphone request and the query marked by the last field leave no line.
    options.on_permission(PermissionRequest{PermissionKind::Microphone, own, own, false});
    options.on_permission(PermissionRequest{PermissionKind::Camera, other, own, false});
    options.on_permission(PermissionRequest{PermissionKind::Other, own, own, true});  // a query
    EXPECT_EQ(log.messages(logging::Level::Info),
              std::vector<std::string>{
                  "permission denied: camera for https://example.org in https://counselport.com"});
}

// Closing ends the page, and with it a running call: only then is the user asked first.
TEST(MainWindow, ClosingAsksFirstOnlyWhileACallIsActive) {
    FakeApp app;
    bool call_active = false;
    // The closure captures call_active by reference, so changing the local between calls changes
    // what the handler sees.
    auto options = main_window_options(
        app, url("https://counselport.com"),
        MainWindowContext{.call_active = [&call_active] { return call_active; }, .view_file = {}});
    // With no active call the handler gives nullopt, and no question is asked.
    EXPECT_EQ(options.on_close_request(), std::nullopt);
    call_active = true;
    auto confirmation = options.on_close_request();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->question, "End the call and quit Counselport?");
    call_active = false;
    EXPECT_EQ(options.on_close_request(), std::nullopt);
}

TEST(FocusMainWindow, ShowsAndFocusesOrReportsWhy) {
    FakeApp app;
    // With no window labelled main, the helper fails with a fixed message.
    auto missing = focus_main_window(app);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "main window not found");

    auto window = app.add_window("main");
    window->visible = false;
    ASSERT_TRUE(focus_main_window(app));
    EXPECT_TRUE(window->visible);
    EXPECT_TRUE(window->focused);
    // Show comes before focus, and a hidden window becomes visible.
    EXPECT_EQ(window->calls, (std::vector<std::string>{"show", "focus"}));

    window->calls.clear();
    window->fail_show = "cannot show";
    auto not_shown = focus_main_window(app);
    ASSERT_FALSE(not_shown);
    EXPECT_EQ(not_shown.error(), "cannot show");
    // A failed show stops the sequence: focus is never called and the show error is returned.
    EXPECT_EQ(window->calls, std::vector<std::string>{"show"});

    window->fail_show.reset();
    window->fail_focus = "cannot focus";
    auto not_focused = focus_main_window(app);
    ASSERT_FALSE(not_focused);
    EXPECT_EQ(not_focused.error(), "cannot focus");
}

TEST(ToggleDevtools, OpensWithShowAndFocusThenCloses) {
    FakeApp app;
    toggle_devtools(app);  // no main window: nothing happens
    auto other = app.add_window("other");
    // A window with another label is never touched.
    toggle_devtools(app);
    EXPECT_TRUE(other->calls.empty());

    auto window = app.add_window("main");
    window->visible = false;
    toggle_devtools(app);
    // Opening the inspector also shows and focuses the window, while closing it on the next toggle
    // does neither.
    EXPECT_EQ(window->calls, (std::vector<std::string>{"open_devtools", "show", "focus"}));
    EXPECT_TRUE(window->visible);
    window->calls.clear();
    toggle_devtools(app);
    EXPECT_EQ(window->calls, std::vector<std::string>{"close_devtools"});
    EXPECT_FALSE(window->devtools_open);
}

TEST(ToggleDevtools, UnknownInspectorStateCountsAsClosedAndWindowFailuresAreIgnored) {
    FakeApp app;
    auto window = app.add_window("main");
    window->devtools_open = true;
    window->fail_is_devtools_open = "cannot ask";
    window->fail_show = "cannot show";
    window->fail_focus = "cannot focus";
    // The inspector state query fails, so the inspector counts as closed and is opened even though
    // devtools_open is true. The show and focus failures do not stop the sequence.
    toggle_devtools(app);
    EXPECT_EQ(window->calls, (std::vector<std::string>{"open_devtools", "show", "focus"}));
}

class ReloadMainWebview : public ::testing::Test {
  protected:
    // The app state must be managed before any reload so that reload_main_webview can read the app
    // URL. The window starts on a deeper page, so navigating back to the app URL shows as a
    // change.
    void SetUp() override {
        ASSERT_TRUE(app.state().manage(state));
        window->current_url = "http://localhost:3000/app/calls/7";
    }
    std::shared_ptr<config::SharedAppState> state = std::make_shared<config::SharedAppState>(
        config::AppState{"http://LOCALHOST:3000/app", false});
    FakeApp app;
    std::shared_ptr<testing::FakeWindow> window = app.add_window("main");
};

TEST_F(ReloadMainWebview, ReturnsTheWindowToTheAppUrlAndBringsItForward) {
    window->visible = false;
    // Navigation to the app URL comes first, then show and focus.
    ASSERT_TRUE(reload_main_webview(app));
    EXPECT_EQ(window->calls,
              (std::vector<std::string>{"navigate http://localhost:3000/app", "show", "focus"}));
    EXPECT_TRUE(window->visible);

    window->fail_show = "cannot show";
    EXPECT_TRUE(reload_main_webview(app));  // show and focus failures do not count
}

TEST_F(ReloadMainWebview, FailedNavigationIsReportedAndTheWindowStaysPut) {
    window->fail_navigate = "web view gone";
    auto reloaded = reload_main_webview(app);
    ASSERT_FALSE(reloaded);
    EXPECT_EQ(reloaded.error(), "web view gone");
    // A failed navigate returns its error and skips show and focus.
    EXPECT_EQ(window->calls, std::vector<std::string>{"navigate http://localhost:3000/app"});
}

TEST_F(ReloadMainWebview, PoisonedStateIsReportedWithoutTouchingTheWindow) {
    // A poisoned state lock fails the reload before any window call is made.
    state->poison_for_testing();
    auto reloaded = reload_main_webview(app);
    ASSERT_FALSE(reloaded);
    EXPECT_EQ(reloaded.error(), "state lock poisoned");
    EXPECT_TRUE(window->calls.empty());
}

TEST_F(ReloadMainWebview, WithoutAMainWindowThereIsNothingToDo) {
    app.remove_window("main");
    // A missing main window counts as success here, unlike in focus_main_window.
    EXPECT_TRUE(reload_main_webview(app));
}

}  // namespace
}  // namespace cpt::window
