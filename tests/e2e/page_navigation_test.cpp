// Leaving and coming back as on a desktop: addresses the web view cannot show go to their
// handler, documents of the app's origin are saved instead of replacing the app, and the usual
// keys and mouse buttons move in the page's history and reload it.

#include <cstdlib>
#include <filesystem>

#include "e2e/support/engine.h"
#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

using nlohmann::json;

void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

class PageNavigationTest : public ShellTest {
  protected:
    // Keys go to the window under the pointer on a display without a window manager.
    void press(const std::string& keys) {
        xdotool("mousemove 400 300");
        xdotool("key --clearmodifiers " + keys);
    }

    // The user clicks a link: engines treat what a page does by itself differently (external
    // handlers need a user's click, and history skips pages left without one).
    void click(const std::string& href) {
        page(
            "document.querySelectorAll('.test-link').forEach((old) => old.remove());"
            "const link = document.createElement('a'); link.className = 'test-link';"
            "link.href = '" +
            href +
            "'; link.style = 'position:fixed;inset:0;display:block;z-index:9';"
            "document.body.appendChild(link);");
        xdotool("mousemove 400 300 click 1");
    }

    // A mark that only this load of the page carries.
    void mark_page() { page("window.mark = 'still here';"); }
    bool page_kept_its_mark() { return page("return window.mark || null;") == "still here"; }

    bool saved(const std::string& name) {
        return wait_until(
            [&] { return std::filesystem::exists(session.home() / "Downloads" / name); });
    }
};

TEST_F(PageNavigationTest, MailLinksReachTheirHandlerAndLeaveThePageInPlace) {
    start();
    mark_page();
    click("mailto:help@example.org?subject=Hello");
    EXPECT_TRUE(wait_until([&] {
        return session.opened() ==
               std::vector<std::string>{"mailto:help@example.org?subject=Hello"};
    })) << json(session.opened()).dump();
    EXPECT_TRUE(page_kept_its_mark());
    EXPECT_EQ(page("return location.href;"), session.origin() + "/");
}

TEST_F(PageNavigationTest, OtherSchemesReachTheirHandlerWithoutAsking) {
    CPT_SKIP_ON_ENGINE("chromium",
                       "the browser hands schemes other than mailto: to the system only after "
                       "asking the user itself");
    start();
    mark_page();
    click("tel:+15550100");
    EXPECT_TRUE(wait_until([&] {
        return session.opened() == std::vector<std::string>{"tel:+15550100"};
    })) << json(session.opened()).dump();
    EXPECT_TRUE(page_kept_its_mark());
}

TEST_F(PageNavigationTest, DocumentsOfTheAppsOriginAreSavedInsteadOfReplacingTheApp) {
    start();
    mark_page();
    click("/document.pdf");
    EXPECT_TRUE(saved("document.pdf"));
    click("/table.csv");
    EXPECT_TRUE(saved("table.csv"));
    EXPECT_TRUE(page_kept_its_mark());
    EXPECT_EQ(page("return location.href;"), session.origin() + "/");
}

TEST_F(PageNavigationTest, KeysAndMouseButtonsMoveInTheHistoryAndReload) {
    start();
    click("/second.html");
    ASSERT_TRUE(page_is_at(session.origin() + "/second.html"));

    press("alt+Left");
    EXPECT_TRUE(page_is_at(session.origin() + "/"));
    press("alt+Right");
    EXPECT_TRUE(page_is_at(session.origin() + "/second.html"));
    xdotool("mousemove 400 300 click 8");
    EXPECT_TRUE(page_is_at(session.origin() + "/"));
    xdotool("mousemove 400 300 click 9");
    EXPECT_TRUE(page_is_at(session.origin() + "/second.html"));

    for (const char* keys : {"F5", "ctrl+r"}) {
        SCOPED_TRACE(keys);
        mark_page();
        press(keys);
        EXPECT_TRUE(wait_until([&] { return !page_kept_its_mark(); }));
        EXPECT_EQ(page("return location.href;"), session.origin() + "/second.html");
    }
}

}  // namespace
}  // namespace cpt::e2e
