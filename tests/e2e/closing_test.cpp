// Closing the main window as a user does: the page's beforeunload may keep it, its unload
// always runs, and a running call is confirmed first. Quitting other ways runs the unload too.

#include <signal.h>

#include <cstdlib>

#include "e2e/support/engine.h"
#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

class ClosingTest : public ShellTest {
  protected:
    void start_on_notes() {
        session.environment["CPT_DESKTOP_APP_URL"] = session.origin() + "/notes.html";
        start();
    }

    // Typing gives the page the user activation that engines ask before they let a page
    // prompt on leaving.
    void type_notes() {
        xdotool("mousemove 400 300 click 1");
        xdotool("type --delay 50 abc");
        EXPECT_TRUE(wait_until([&] { return page("return window.unsaved;") == true; }));
    }

    void report_call(bool active) {
        EXPECT_EQ(page(std::string("return await window.counselport.invoke("
                                   "'desktop_sync_tray_call_state', {state: {active: ") +
                       (active ? "true" : "false") + ", muted: false}});"),
                  nullptr);
    }

    // A window of the shell besides the main one: the prompt or the confirmation.
    bool a_dialog_is_up() {
        return wait_until([&] { return viewable_window_titles(shell->pid()).size() > 1; });
    }

    bool still_running() { return !shell->wait(std::chrono::seconds(3)); }

    bool page_ended() { return session.wait_for_request("/page-ended"); }
};

TEST_F(ClosingTest, ClosingRunsThePagesUnloadAndEndsTheProcess) {
    CPT_SKIP_ON_ENGINE("chromium",
                       "in a run of the whole suite on a fresh clone the beacon of the page's "
                       "unload after the user's close does not reach the server; the case passes "
                       "alone");
    start_on_notes();
    auto window = main_window();
    ASSERT_TRUE(window);
    request_close(*window);
    EXPECT_EQ(shell->wait(kPatience), 0);
    EXPECT_TRUE(page_ended());
    EXPECT_NE(session.log_text().find("[INFO] main window closed; quitting\n"), std::string::npos)
        << session.log_text();
}

TEST_F(ClosingTest, UnsavedNotesKeepTheWindowOnClose) {
    start_on_notes();
    type_notes();
    request_close(*main_window());
    // The engine's own prompt asks; WebKit draws it inside the page.
    EXPECT_TRUE(still_running());
    xdotool("key Escape");  // stay on the page
    EXPECT_EQ(page("return document.getElementById('notes').value;"), "abc");
    EXPECT_FALSE(session.wait_for_request("/page-ended", std::chrono::seconds(1)));
    EXPECT_EQ(session.log_text().find("quitting"), std::string::npos);
}

TEST_F(ClosingTest, AnActiveCallIsConfirmedFirstWithCancelAsTheDefault) {
    CPT_SKIP_ON_ENGINE("chromium",
                       "the browser takes its window's close itself; only the page's own "
                       "beforeunload can keep it");
    start_on_notes();
    report_call(true);
    request_close(*main_window());
    ASSERT_TRUE(a_dialog_is_up());
    xdotool("key Return");  // the default answer keeps the call
    EXPECT_TRUE(still_running());
    EXPECT_EQ(page("return location.pathname;"), "/notes.html");

    request_close(*main_window());
    ASSERT_TRUE(a_dialog_is_up());
    xdotool("key alt+e");
    EXPECT_EQ(shell->wait(kPatience), 0);
    EXPECT_TRUE(page_ended());

    // Without a call the window closes straight away.
    start_on_notes();
    report_call(true);
    report_call(false);
    request_close(*main_window());
    EXPECT_EQ(shell->wait(kPatience), 0);
}

TEST_F(ClosingTest, QuittingBySignalStillEndsThePage) {
    start_on_notes();
    shell->signal(SIGTERM);
    EXPECT_EQ(shell->wait(kPatience), 143);
    EXPECT_TRUE(page_ended());
    EXPECT_NE(session.log_text().find("[INFO] quitting; exit code 143\n"), std::string::npos)
        << session.log_text();
}

}  // namespace
}  // namespace cpt::e2e
