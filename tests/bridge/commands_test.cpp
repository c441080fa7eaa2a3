/*
 * Drives dispatch_command through a fake app, with a main window and a tray, the way a page would
 * call it, and checks what the page gets back. describe flattens each outcome into one string: not
 * handled, the error text, or ok with the JSON result. The tests cover the exact argument error
 * texts and refusal before any command runs. They cover what each granted command does to the fake
 * window, tray, notifier and opener. The ungranted shell commands are run directly through
 * run_granted_command, and hostile or oversized argument text is checked last.
 */
#include "bridge/commands.h"

#include <gtest/gtest.h>

#include "config/app_state.h"
#include "platform/bridge_message.h"
#include "support/fake_platform.h"
#include "tray/tray_controller.h"
#include "window/call_control.h"

namespace cpt::bridge {
namespace {

using nlohmann::json;
using platform::CommandOutcome;

// Default caller: a page on the production site, which holds the remote grants.
constexpr const char* kSite = "https://counselport.com/calls";
// The shell's own page, used where a command is granted only to local pages.
constexpr const char* kLocal = "cpt-app://localhost/index.html";
// Handed to dispatch so a notification without a title gets this name.
constexpr std::string_view kProductName = "Counselport";

// An empty outcome means no handler took the command, and an outcome holding an error gives its
// text. Otherwise the result is dumped compactly, so null prints as "ok null" and a string keeps
// its quotes.
std::string describe(const CommandOutcome& outcome) {
    if (!outcome) return "not handled";
    if (!*outcome) return outcome->error();
    return "ok " + outcome->value().dump();
}

class CommandsTest : public ::testing::Test {
  protected:
    // The tray must exist before a sync call can rebuild its menu, so each test starts with both
    // the main window and the tray in place.
    void SetUp() override {
        main = app.add_window("main");
        ASSERT_TRUE(tray::setup_tray(app, false).ok());
    }

    // Builds an invocation from the main window and webview at the given frame URL. A nullopt
    // raw_args stands for a bytes payload instead of text.
    CommandOutcome call(const std::string& command, std::optional<std::string> raw_args,
                        const std::string& frame_url = kSite) {
        platform::Invocation invocation;
        invocation.command = command;
        invocation.raw_args = std::move(raw_args);
        invocation.window_label = "main";
        invocation.webview_label = "main";
        invocation.frame_url = frame_url;
        return dispatch_command(app, invocation, kProductName);
    }

    testing::FakeApp app;
    std::shared_ptr<testing::FakeWindow> main;
};

struct ArgumentCase {
    const char* command;
    const char* args;  // raw text; nullptr for a bytes payload
    const char* outcome;
};

// Inherits the fixture so each row gets a fresh app with its own window and tray.
class ArgumentErrors : public CommandsTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentErrors, PageSeesTheArgumentErrorText) {
    const auto& row = GetParam();
    EXPECT_EQ(
        describe(call(row.command, row.args ? std::optional<std::string>(row.args) : std::nullopt)),
        row.outcome);
}

// Argument errors follow one shape: the argument name and command in backquotes, then the reader's
// own message. Action names must match exactly, so a different case or a leading space fails,
// while unknown extra keys such as `app` are ignored. For sync, an array at the top level has no
// `state` key, but an array given as state is read by position and succeeds.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentErrors,
    ::testing::Values(
        ArgumentCase{"desktop_dispatch_call_control", "{}",
                     "invalid args `action` for command `desktop_dispatch_call_control`: command "
                     "desktop_dispatch_call_control missing required key action"},
        ArgumentCase{"desktop_dispatch_call_control", R"({"action":null})",
                     "invalid args `action` for command `desktop_dispatch_call_control`: invalid "
                     "type: null, expected a string"},
        ArgumentCase{"desktop_dispatch_call_control", R"({"action":3})",
                     "invalid args `action` for command `desktop_dispatch_call_control`: invalid "
                     "type: integer `3`, expected a string"},
        ArgumentCase{"desktop_dispatch_call_control", nullptr,
                     "invalid args `action` for command `desktop_dispatch_call_control`: command "
                     "desktop_dispatch_call_control expected a value for key action but the IPC "
                     "call used a bytes payload"},
        ArgumentCase{"desktop_dispatch_call_control", R"({"action":"mute"})",
                     "invalid call control action"},
        ArgumentCase{"desktop_dispatch_call_control", R"({"action":"TOGGLE-MUTE"})",
                     "invalid call control action"},
        ArgumentCase{"desktop_dispatch_call_control", R"({"action":" end-call"})",
                     "invalid call control action"},
        ArgumentCase{"desktop_dispatch_call_control", R"({"action":"end-call","app":1})",
                     "ok null"},
        ArgumentCase{"desktop_sync_tray_call_state", R"({"state":{"active":true}})",
                     "invalid args `state` for command `desktop_sync_tray_call_state`: missing "
                     "field `muted`"},
        ArgumentCase{"desktop_sync_tray_call_state",
                     R"({"state":{"active":true,"muted":false,"muted":true}})",
                     "invalid args `state` for command `desktop_sync_tray_call_state`: duplicate "
                     "field `muted`"},
        ArgumentCase{"desktop_sync_tray_call_state", R"([1])",
                     "invalid args `state` for command `desktop_sync_tray_call_state`: command "
                     "desktop_sync_tray_call_state missing required key state"},
        ArgumentCase{"desktop_sync_tray_call_state", R"({"state":[true,false]})", "ok null"},
        ArgumentCase{"plugin:notification|notify", R"({})",
                     "invalid args `options` for command `plugin:notification|notify`: command "
                     "plugin:notification|notify missing required key options"},
        ArgumentCase{"plugin:notification|notify", R"({"options":{"title":5}})",
                     "invalid args `options` for command `plugin:notification|notify`: invalid "
                     "type: integer `5`, expected a string"}));

// The refused command and the granted command from an unknown frame both get the access text and
// leave the window with no recorded calls, so refusal comes before any handler runs.
TEST_F(CommandsTest, RefusedCallsNeverRun) {
    EXPECT_EQ(describe(call("reload_main_webview", "{}")),
              "Command reload_main_webview not allowed by ACL");
    EXPECT_EQ(describe(call("desktop_dispatch_call_control", R"({"action":"end-call"})",
                            "https://ads.example/frame")),
              "Command desktop_dispatch_call_control not allowed by ACL");
    EXPECT_TRUE(main->calls.empty());
}

// Only the accepted action leaves a script on the page, exactly the one call_control_script
// builds. Once the main window is gone, the command answers with a not-found error.
TEST_F(CommandsTest, CallControlReachesThePageOnlyForTheTwoActions) {
    EXPECT_EQ(describe(call("desktop_dispatch_call_control", R"({"action":"toggle-mute"})")),
              "ok null");
    EXPECT_EQ(describe(call("desktop_dispatch_call_control", R"({"action":"mute"})")),
              "invalid call control action");
    EXPECT_EQ(main->scripts,
              std::vector<std::string>{window::call_control_script("toggle-mute").value()});

    app.remove_window("main");
    EXPECT_EQ(describe(call("desktop_dispatch_call_control", R"({"action":"toggle-mute"})")),
              "main window not found");
}

// The menu is copied after a good sync, so the equal size after a rejected payload shows the tray
// was not rebuilt and the controller still holds the earlier inactive state.
TEST_F(CommandsTest, SyncRebuildsTheTrayAndARejectedPayloadChangesNothing) {
    ASSERT_EQ(describe(call("desktop_sync_tray_call_state",
                            R"({"state":{"active":false,"muted":true}})")),
              "ok null");
    const auto menu = app.tray_.icon->menu;
    EXPECT_NE(describe(call("desktop_sync_tray_call_state", R"({"state":{"active":true}})")),
              "ok null");
    EXPECT_EQ(app.tray_.icon->menu.size(), menu.size());
    EXPECT_FALSE(app.state().get<tray::TrayController>()->call_active());
}

// Focusing also shows a hidden window, and a focus failure reported by the window is passed
// through as the page's error text.
TEST_F(CommandsTest, FocusAnswersNullOrTheWindowsFailure) {
    main->visible = false;
    EXPECT_EQ(describe(call("desktop_focus_main_window", "{}")), "ok null");
    EXPECT_TRUE(main->visible);
    main->fail_focus = "focus refused";
    EXPECT_EQ(describe(call("desktop_focus_main_window", "{}")), "focus refused");
    app.remove_window("main");
    EXPECT_EQ(describe(call("desktop_focus_main_window", "{}")), "main window not found");
}

// The first notification ignores its extra key and sets no icon; the second has no title, so the
// product name fills it. The permission queries answer true and "granted", while a granted
// notification command with no handler comes back as not handled, not as an error.
TEST_F(CommandsTest, NotificationsPostInTheBackgroundWithTheProductNameAsDefaultTitle) {
    EXPECT_EQ(describe(call("plugin:notification|notify",
                            R"({"options":{"title":"Hello","body":"World","extra":[1]}})")),
              "ok null");
    EXPECT_EQ(describe(call("plugin:notification|notify",
                            R"({"options":{"body":"b","icon":"phone","sound":"Ping"}})")),
              "ok null");
    ASSERT_EQ(app.notifier_.shown.size(), 2u);
    EXPECT_EQ(app.notifier_.shown[0].title, "Hello");
    EXPECT_EQ(app.notifier_.shown[0].body, "World");
    EXPECT_EQ(app.notifier_.shown[0].icon, std::nullopt);
    EXPECT_EQ(app.notifier_.shown[1].title, "Counselport");
    EXPECT_EQ(app.notifier_.shown[1].icon, "phone");
    EXPECT_EQ(app.notifier_.shown[1].sound, "Ping");

    EXPECT_EQ(describe(call("plugin:notification|is_permission_granted", "{}")), "ok true");
    EXPECT_EQ(describe(call("plugin:notification|request_permission", "{}")), "ok \"granted\"");
    EXPECT_EQ(describe(call("plugin:notification|cancel", "{}")), "not handled");
}

// The second call has no label at all, and both land on the calling window in the order they were
// made.
TEST_F(CommandsTest, WebViewCommandsActOnTheCallingWindow) {
    main->visible = false;
    EXPECT_EQ(describe(call("plugin:webview|webview_show", R"({"label":"main"})")), "ok null");
    EXPECT_EQ(describe(call("plugin:webview|set_webview_focus", "{}")), "ok null");
    EXPECT_EQ(main->calls, (std::vector<std::string>{"show", "focus"}));
}

// Each of http, https, mailto and tel opens from the local page. A file URL is refused with the
// opener's own text and never reaches the fake opener, which ends with four URLs. A granted window
// command with no handler is reported as not handled.
TEST_F(CommandsTest, OpenerOpensTheFourSchemesForTheShellsOwnPage) {
    for (const char* url : {"https://example.com/a", "http://x", "mailto:a@b.c", "tel:+1"}) {
        EXPECT_EQ(describe(call("plugin:opener|open_url", json{{"url", url}}.dump(), kLocal)),
                  "ok null")
            << url;
    }
    EXPECT_EQ(describe(call("plugin:opener|open_url", R"({"url":"file:///etc/passwd"})", kLocal)),
              "Not allowed to open url file:///etc/passwd");
    EXPECT_EQ(app.opener_.urls.size(), 4u);
    EXPECT_EQ(describe(call("plugin:window|title", "{}", kLocal)), "not handled");
}

// These four commands are granted to no page, so run_granted_command calls them past the access
// check to test the handlers themselves. Reload loads the stored URL into the main window. With no
// window, reload and devtools still answer null.
TEST_F(CommandsTest, UngrantedShellCommandsStillBehaveBehindTheAccessCheck) {
    const std::string stored = "https://counselport.com/app";
    auto state = std::make_shared<config::SharedAppState>(config::AppState{stored, false});
    ASSERT_TRUE(app.state().manage(state).ok());
    auto run = [&](const char* command) {
        platform::Invocation invocation{command, "{}", "main", "main", kSite};
        return describe(run_granted_command(app, invocation, {}, kProductName));
    };
    EXPECT_EQ(run("get_configured_app_url"), "ok \"https://counselport.com/app\"");
    EXPECT_EQ(run("reload_main_webview"), "ok null");
    EXPECT_EQ(main->current_url, stored);

    app.remove_window("main");
    EXPECT_EQ(run("reload_main_webview"), "ok null");
    EXPECT_EQ(run("desktop_toggle_devtools"), "ok null");

    // After poisoning, both commands that read the shared state report the lock error instead of a
    // value.
    state->poison_for_testing();
    EXPECT_EQ(run("get_configured_app_url"), "state lock poisoned");
    EXPECT_EQ(run("reload_main_webview"), "state lock poisoned");
}

// A state nested 100,000 arrays deep is refused by the 256-level bound instead of exhausting the
// stack. Truncated text gives some error, whose wording this test does not fix.
TEST_F(CommandsTest, HostileArgumentsAreAnswersNotCrashes) {
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    platform::Invocation invocation{"desktop_sync_tray_call_state", R"({"state":)" + deep + "}",
                                    "main", "main", kSite};
    EXPECT_EQ(describe(dispatch_command(app, invocation, kProductName)),
              "invalid args `state` for command `desktop_sync_tray_call_state`: nesting deeper "
              "than 256 levels");
    invocation.raw_args = R"({"state": tru)";
    EXPECT_NE(describe(dispatch_command(app, invocation, kProductName)), "ok null");
}

// Text that cannot be read fails only the commands that read a page argument, in the argument
// error's words; a command without page arguments never looks at it.
TEST_F(CommandsTest, UnreadableArgumentTextIsAnArgumentErrorOnlyWhereArgumentsAreRead) {
    // The lone high surrogate makes the whole text unreadable, even though the action it carries
    // is valid.
    const std::string lone_surrogate = R"({"unread":"\ud800","action":"toggle-mute"})";
    // Focus reads no page arguments, so the bad text is never parsed and the call succeeds.
    EXPECT_EQ(describe(call("desktop_focus_main_window", lone_surrogate)), "ok null");
    EXPECT_EQ(describe(call("desktop_dispatch_call_control", lone_surrogate)),
              "invalid args `action` for command `desktop_dispatch_call_control`: parse error at "
              "line 1, column 18: syntax error while parsing value - invalid string: surrogate "
              "U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
    // No script was sent, so the failed parse stopped the call-control handler before it acted.
    EXPECT_TRUE(main->scripts.empty());
}

// Text exactly kMaxArgumentTextBytes long is accepted. One more byte is refused even for a command
// that reads no arguments, but only after the access check, since a refused command gets the
// access text instead. The one script left on the page comes from the call at the limit.
TEST_F(CommandsTest, ArgumentTextOverTheLimitIsRefusedUnreadAndAfterTheAccessCheck) {
    std::string at_limit = R"({"action":"toggle-mute"})";
    // The padding goes after the closing brace, where spaces are legal JSON whitespace, so the
    // text still parses.
    at_limit.resize(platform::kMaxArgumentTextBytes, ' ');
    EXPECT_EQ(describe(call("desktop_dispatch_call_control", at_limit)), "ok null");

    const std::string over = at_limit + " ";
    EXPECT_EQ(describe(call("desktop_dispatch_call_control", over)),
              "invalid args for command `desktop_dispatch_call_control`: the argument text is "
              "longer than 1 MiB");
    // The leading bracket would make this text unreadable, but length is checked first, so the
    // reply is the length error and not a parse error.
    EXPECT_EQ(describe(call("desktop_focus_main_window", "[" + over)),
              "invalid args for command `desktop_focus_main_window`: the argument text is longer "
              "than 1 MiB");
    EXPECT_EQ(describe(call("reload_main_webview", over)),
              "Command reload_main_webview not allowed by ACL");
    EXPECT_EQ(main->scripts.size(), 1u);
}

}  // namespace
}  // namespace cpt::bridge
