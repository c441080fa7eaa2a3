/*
 * Checks check_access against a table of frame URLs, window labels and commands, and checks the
 * glob matcher window_pattern_matches on its own. Each row runs once through the parameterized
 * suite, and a row that should be refused must also carry the exact refusal text the page sees.
 * The rows cover which remote origins, loopback development hosts and forms of the shell's own
 * page are admitted. They also check that only pages in the main window get grants, and which
 * commands each kind of page may call.
 */
#include "bridge/access.h"

#include <gtest/gtest.h>

namespace cpt::bridge {
namespace {

// One row of the matrix: the calling frame's URL, a label used as both window and webview label,
// the command name, and whether the call should pass.
struct AccessCase {
    const char* frame_url;
    const char* window;
    const char* command;
    bool allowed;
};

class AccessMatrix : public ::testing::TestWithParam<AccessCase> {};

TEST_P(AccessMatrix, FrameOriginAndWindowDecide) {
    const auto& row = GetParam();
    // The window label is passed twice, as window and as webview label, so no row can test a
    // webview whose label differs from its window's.
    auto result = check_access({row.command, row.window, row.window, row.frame_url});
    EXPECT_EQ(result.ok(), row.allowed) << row.frame_url << " " << row.window << " " << row.command;
    // The text is compared only when a refusal was both expected and seen; a row that wrongly
    // passes is already reported by the line above and has no error to read.
    if (!row.allowed && !result.ok()) {
        // Every refusal in this table gives the same message, whether the origin, the window or
        // the command failed, so the page cannot tell which part was refused.
        EXPECT_EQ(result.error(), "Command " + std::string(row.command) + " not allowed by ACL");
    }
}

// Two commands granted to remote pages as well as to the local page, so they show the origin rule
// alone deciding.
constexpr const char* kSync = "desktop_sync_tray_call_state";
constexpr const char* kNotify = "plugin:notification|notify";

// Preview hosts pass only when the leftmost label starts with the expected prefix, so a host that
// merely contains the name is refused. A suffix after the production domain, or a longer name
// ending in it, is refused too. Plain http is admitted only for the two loopback names, and https
// on loopback is refused.
INSTANTIATE_TEST_SUITE_P(
    Pages, AccessMatrix,
    ::testing::Values(
        // The production site, its subdomains and the two preview naming schemes.
        AccessCase{"https://counselport.com/", "main", kSync, true},
        AccessCase{"https://counselport.com/calls/42?x=1#top", "main", kNotify, true},
        AccessCase{"https://app.counselport.com/inbox", "main", kSync, true},
        AccessCase{"https://a.b.counselport.com/", "main", "desktop_focus_main_window", true},
        AccessCase{"https://counselport-git-fix.preview.counselport.app/", "main", kSync, true},
        AccessCase{"https://counselport-web-pr-7.preview.counselport.app/x", "main", kSync, true},
        AccessCase{"https://other-counselport.preview.counselport.app/", "main", kSync, false},
        AccessCase{"http://counselport.com/", "main", kSync, false},
        AccessCase{"https://counselport.com.evil.example/", "main", kSync, false},
        AccessCase{"https://evilcounselport.com/", "main", kSync, false},
        // Development servers on the loopback host, any port and path, over http only.
        AccessCase{"http://localhost:3000/room", "main", kSync, true},
        AccessCase{"http://localhost/", "main", "plugin:webview|webview_show", true},
        AccessCase{"http://127.0.0.1:8080/a/b?c", "main", kNotify, true},
        AccessCase{"https://localhost:3000/", "main", kSync, false},
        AccessCase{"https://example.com/", "main", kSync, false},
        AccessCase{"not a url", "main", kSync, false}, AccessCase{"", "main", kSync, false},
        // Only the main window's pages.
        AccessCase{"https://counselport.com/", "settings", kSync, false},
        AccessCase{"cpt-app://localhost/index.html", "popup", kSync, false},
        // Remote pages get neither the ungranted shell commands nor the local-only services.
        AccessCase{"https://counselport.com/", "main", "reload_main_webview", false},
        AccessCase{"https://counselport.com/", "main", "plugin:event|listen", false},
        AccessCase{"https://counselport.com/", "main", "plugin:opener|open_url", false},
        AccessCase{"https://counselport.com/", "main", "no_such_command", false},
        // The shell's own page: everything granted except the four shell commands.
        AccessCase{"cpt-app://localhost/index.html", "main", kSync, true},
        AccessCase{"cpt-app://localhost/", "main", "plugin:opener|open_url", true},
        AccessCase{"cpt-app://localhost/", "main", "plugin:window|title", true},
        AccessCase{"cpt-app://localhost/", "main", "plugin:process|restart", true},
        AccessCase{"cpt-app://localhost/", "main", "plugin:process|exit", false},
        AccessCase{"cpt-app://localhost/", "main", "reload_main_webview", false},
        AccessCase{"cpt-app://localhost/", "main", "get_configured_app_url", false},
        AccessCase{"cpt-app://localhost/", "main", "desktop_toggle_devtools", false},
        AccessCase{"cpt-app://localhost/", "main", "desktop_open_log_directory", false},
        AccessCase{"cpt-app://localhost/", "main", "plugin:global-shortcut|register", false},
        // The same page where the engine intercepts a reserved https host for it; the scheme
        // alone, or the reserved name under another scheme or port, is not the shell's page.
        AccessCase{"https://cpt-app.invalid/index.html", "main", "plugin:opener|open_url", true},
        AccessCase{"cpt-app://elsewhere/", "main", "plugin:opener|open_url", false},
        AccessCase{"http://cpt-app.invalid/", "main", "plugin:opener|open_url", false},
        AccessCase{"https://cpt-app.invalid:8443/", "main", "plugin:opener|open_url", false}));

TEST(WindowPattern, GlobsMatchWholeLabels) {
    EXPECT_TRUE(window_pattern_matches("main", "main"));
    EXPECT_FALSE(window_pattern_matches("main", "main2"));
    EXPECT_FALSE(window_pattern_matches("main", "Main"));
    EXPECT_TRUE(window_pattern_matches("m*n", "main"));
    EXPECT_TRUE(window_pattern_matches("*", ""));
    EXPECT_TRUE(window_pattern_matches("?ai*", "mainly"));
    EXPECT_FALSE(window_pattern_matches("a*b*c", "aXbXd"));
    EXPECT_TRUE(window_pattern_matches("https://*", "https://x.example/a"));
    EXPECT_FALSE(window_pattern_matches("https://*", "javascript:alert(1)"));
}

}  // namespace
}  // namespace cpt::bridge
