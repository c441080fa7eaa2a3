// The main window and its web view, run for real: app URL refusal, user agent, the navigation
// rule for links, redirects and frames, the page bridge's caller address, the app-local origin,
// and how the process ends.

#include <signal.h>

#include <algorithm>
#include <cstdlib>

#include "e2e/support/engine.h"
#include "e2e/support/shell_test.h"
#include "e2e/support/update_release.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

using nlohmann::json;

class WindowTest : public ShellTest {
  protected:
    // The offline page's fixed background fills the window (a bar of the browser may cover
    // its top).
    static bool shows_offline_page(unsigned long window) {
        const auto size = window_size(window);
        if (!size) return false;
        // The window stands at the screen's corner: no window manager places it.
        return wait_until([&] { return screen_pixel(20, size->second - 20) == 0x0F172Au; });
    }

    // "Try again": a click on the page, the button is the first stop of the keyboard focus.
    static void try_again(unsigned long window) {
        // Screen coordinates: the window stands at the screen's corner, and its identifier may
        // no longer be the one the search found first.
        const auto size = window_size(window);
        const int y = size ? size->second - 20 : 700;
        std::system(("xdotool mousemove 20 " + std::to_string(y) +
                     " click 1 sleep 0.5 key Tab sleep 0.2 key Return")
                        .c_str());
    }
};

TEST_F(WindowTest, UnusableAppUrlsEndTheProcessBeforeAnythingStarts) {
    for (const char* app_url : {"https://", "localhost", "localhost:3000", "ftp://localhost/"}) {
        SCOPED_TRACE(app_url);
        session.environment["CPT_DESKTOP_APP_URL"] = app_url;
        session.environment["CPT_DESKTOP_DEBUG"] = "1";
        auto process = session.launch({"--devtools"});
        EXPECT_EQ(process->wait(kPatience), 1);
        std::string errors = session.stderr_text(*process);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_TRUE(errors.ends_with("\n")) << errors;
        EXPECT_FALSE(find_main_window(process->pid()));
        EXPECT_EQ(session.created_under_home(), std::vector<std::filesystem::path>{});
    }
}

// The app's server cannot be reached at start: the shell's offline page stands in for the
// engine's error page, and "Try again" on it tries the app again.
TEST_F(WindowTest, AnUnreachableAppShowsTheOfflinePage) {
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
    session.environment["CPT_DESKTOP_APP_URL"] = unreachable;
    shell = session.launch();
    auto window = main_window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(shows_offline_page(*window)) << save_screenshot("unreachable");
    EXPECT_TRUE(wait_until([&] {
        return session.log_text().find("cannot load " + unreachable) != std::string::npos;
    })) << session.log_text();
    EXPECT_TRUE(shell->running());
}

TEST_F(WindowTest, AServerFailureAtStartShowsTheOfflinePageUntilTryAgainWorks) {
    const std::string app_url = session.origin() + "/flaky?failures=1";
    session.environment["CPT_DESKTOP_APP_URL"] = app_url;
    shell = session.launch();
    auto window = main_window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(shows_offline_page(*window)) << save_screenshot("server-failure");
    try_again(*window);
    EXPECT_TRUE(page_is_at(app_url)) << save_screenshot("tried-again");
}

TEST_F(WindowTest, OpensOnTheAppUrlWithItsSizeTitleAndUserAgent) {
    start();
    auto window = main_window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window_is_viewable(*window));
    EXPECT_EQ(window_size(*window), (std::pair{1280, 800}));

    auto requests = session.requests();
    auto start_page = std::find_if(requests.begin(), requests.end(),
                                   [](const json& entry) { return entry["path"] == "/"; });
    ASSERT_NE(start_page, requests.end());
    EXPECT_EQ((*start_page)["headers"]["User-Agent"],
              "CounselportDesktop/0.1.0 (compatible; Counselport Desktop)");
    EXPECT_EQ(page("return navigator.userAgent;"),
              "CounselportDesktop/0.1.0 (compatible; Counselport Desktop)");

    // The page renders: the start page's green fills the window.
    EXPECT_TRUE(wait_until([] { return screen_pixel(640, 600) == 0x1e6b3au; }))
        << save_screenshot("start");
}

// Title bars and task switchers take the size they draw from the window; no icon theme in the
// test home has the application's icon.
TEST_F(WindowTest, TheWindowCarriesTheApplicationIconInEverySize) {
    start();
    auto window = main_window();
    ASSERT_TRUE(window);
    const std::vector<std::pair<int, int>> wanted = {{16, 16}, {22, 22}, {24, 24},
                                                     {32, 32}, {48, 48}, {64, 64}};
    std::vector<std::pair<int, int>> sizes;
    EXPECT_TRUE(wait_until([&] {
        sizes = window_icon_sizes(*window);
        return std::all_of(wanted.begin(), wanted.end(), [&](const auto& size) {
            return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
        });
    })) << "the window's icon images: "
        << testing::PrintToString(sizes);
    EXPECT_EQ(std::find(sizes.begin(), sizes.end(), std::pair{-1, -1}), sizes.end());
}

TEST_F(WindowTest, TheWindowKeepsItsMinimumSize) {
    CPT_SKIP_ON_ENGINE("chromium", "an app window of the browser has no minimum size to set");
    start();
    auto window = main_window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window_min_size(*window), (std::pair{800, 600}));
}

TEST_F(WindowTest, SameOriginLinksStayAndOtherOriginsGoToTheBrowser) {
    start();
    page_later("document.getElementById('same-origin').click();");
    EXPECT_TRUE(page_is_at(session.origin() + "/second.html"));

    const std::string outside = session.other_origin() + "/first.html";
    page_later("const link = document.createElement('a'); link.href = '" + outside +
               "'; document.body.appendChild(link); link.click();");
    EXPECT_TRUE(wait_until([&] { return session.opened() == std::vector{outside}; }))
        << "opened: " << json(session.opened()).dump();
    EXPECT_EQ(page("return location.href;"), session.origin() + "/second.html");

    // The same host under the other scheme is another origin too.
    const std::string secure = "https://127.0.0.1:" + std::to_string(session.port()) + "/x";
    page_later("const secure = document.createElement('a'); secure.href = '" + secure +
               "'; document.body.appendChild(secure); secure.click();");
    EXPECT_TRUE(wait_until([&] { return session.opened().size() == 2; }));
    EXPECT_EQ(session.opened().back(), secure);
    EXPECT_EQ(page("return location.href;"), session.origin() + "/second.html");
    EXPECT_FALSE(session.wait_for_request("/first.html", std::chrono::seconds(1)));
}

// Addresses that browsers follow though they are not strictly well formed ("100%" in a query,
// a stray percent sign in a path) reach the browser too.
TEST_F(WindowTest, LinksOnlyTheUrlStandardAcceptsStillReachTheBrowser) {
    start();
    const std::vector<std::string> targets = {session.other_origin() + "/pct?q=100%",
                                              session.other_origin() + "/a%zz"};
    for (const std::string& target : targets) {
        page_later("const link = document.createElement('a'); link.href = '" + target +
                   "'; document.body.appendChild(link); link.click();");
        EXPECT_TRUE(wait_until([&] {
            const auto opened = session.opened();
            return !opened.empty() && opened.back() == target;
        })) << "opened: "
            << json(session.opened()).dump();
    }
    EXPECT_EQ(page("return location.href;"), session.origin() + "/");
}

TEST_F(WindowTest, RedirectsToAnotherOriginGoToTheBrowser) {
    start();
    const std::string outside = session.other_origin() + "/third.html";
    page_later("location.href = '/redirect?to=" + outside + "';");
    EXPECT_TRUE(wait_until([&] { return session.opened() == std::vector{outside}; }))
        << "opened: " << json(session.opened()).dump();
    EXPECT_EQ(page("return location.href;"), session.origin() + "/");
    EXPECT_FALSE(session.wait_for_request("/third.html", std::chrono::seconds(1)));
}

// Frames that a page (or a script of a site it embeds) points at another site are stopped, and
// nothing opens without the user asking.
TEST_F(WindowTest, FramesOfAnotherOriginAreNeitherLoadedNorOpened) {
    start();
    const std::string outside = session.other_origin() + "/framed.html";
    page(
        "for (let i = 0; i < 3; ++i) { const frame = document.createElement('iframe');"
        " frame.src = '" +
        outside + "?' + i; document.body.appendChild(frame); }");
    EXPECT_FALSE(session.wait_for_request("/framed.html", std::chrono::seconds(2)));
    EXPECT_TRUE(session.opened().empty()) << "opened: " << json(session.opened()).dump();
    EXPECT_EQ(page("return location.href;"), session.origin() + "/");

    // A click that leaves the whole page still reaches the browser.
    page_later("const link = document.createElement('a'); link.href = '" + outside +
               "'; document.body.appendChild(link); link.click();");
    EXPECT_TRUE(wait_until([&] { return session.opened() == std::vector{outside}; }))
        << "opened: " << json(session.opened()).dump();
}

// The access check works from the address of the frame that calls; no page script can change
// the address that the shell learns.
TEST_F(WindowTest, BridgeCallsCarryTheCallingFramesOwnAddress) {
    session.environment["CPT_DESKTOP_APP_URL"] = session.origin() + "/bridge.html";
    start();
    EXPECT_EQ(page("return await window.counselport.invoke('desktop_focus_main_window', {});"),
              nullptr);
    EXPECT_EQ(page("return await window.counselport.invoke('desktop_toggle_devtools', {})"
                   ".then(() => 'admitted', (error) => error);"),
              "Command desktop_toggle_devtools not allowed by ACL");

    // A frame of another origin may not act as the page that holds it.
    EXPECT_EQ(
        page("return await window.callFromOpaqueFrame('desktop_focus_main_window');"),
        (json{{"ok", false}, {"error", "Command desktop_focus_main_window not allowed by ACL"}}));
}

TEST_F(WindowTest, APageOutsideTheAdmittedOriginsCannotPassItselfOffAsOne) {
    const std::string outside = "http://127.0.0.2:" + std::to_string(session.port());
    session.environment["CPT_DESKTOP_APP_URL"] = outside;
    start();
    const std::string admitted = session.origin() + "/";
    EXPECT_EQ(page("Object.defineProperty(Location.prototype, 'href', { get: () => '" + admitted +
                   "' });"
                   "Object.defineProperty(document, 'URL', { get: () => '" +
                   admitted +
                   "' });"
                   "return await window.counselport.invoke('desktop_focus_main_window', {})"
                   ".then(() => 'admitted', (error) => error);"),
              "Command desktop_focus_main_window not allowed by ACL");
}

TEST_F(WindowTest, TheAppLocalOriginServesTheOfflinePageForEveryPath) {
    start();
    for (const char* path : {"/index.html", "/not-packaged"}) {
        SCOPED_TRACE(path);
        // No navigation rule keeps a frame off the app-local origin.
        page(std::string("document.body.innerHTML = '';"
                         "const frame = document.createElement('iframe');"
                         "frame.style = 'position:fixed;inset:0;width:100%;height:100%;border:0';"
                         "frame.src = '") +
             app_local_origin() + path + "'; document.body.appendChild(frame);");
        // The page's style element sets the dark slate background only when the policy served
        // with it admits the style's nonce.
        EXPECT_TRUE(wait_until([] { return screen_pixel(640, 700) == 0x0f172au; }))
            << save_screenshot("offline");
        page("document.body.innerHTML = '';");
        EXPECT_TRUE(wait_until([] { return screen_pixel(640, 700) == 0x1e6b3au; }));
    }
    EXPECT_TRUE(session.opened().empty());
}

TEST_F(WindowTest, AnExitRequestWithACodeEndsTheProcessWhileTheWindowExists) {
    for (auto [signal_number, status] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
        SCOPED_TRACE(signal_number);
        start();
        shell->signal(signal_number);
        EXPECT_EQ(shell->wait(kPatience), status);
    }
}

TEST_F(WindowTest, ClosingTheMainWindowEndsTheProcess) {
    start();
    auto window = main_window();
    ASSERT_TRUE(window);
    request_close(*window);
    EXPECT_EQ(shell->wait(kPatience), 0);
}

}  // namespace
}  // namespace cpt::e2e
