// One running copy: later launches hand their command line over and end, and the running copy
// acts on it; links on the first launch's own command line are routed at set-up.

#include <signal.h>

#include <algorithm>

#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

using nlohmann::json;

class InstanceTest : public ShellTest {
  protected:
    // Launches a second copy with `args` and expects it to hand over and end with status 0.
    void hand_over(const std::vector<std::string>& args) {
        auto second = session.launch(args);
        EXPECT_EQ(second->wait(kPatience), 0) << session.stderr_text(*second);
        EXPECT_FALSE(find_main_window(second->pid()));
        EXPECT_EQ(session.stdout_text(*second), "") << "the second copy logged";
    }

    std::vector<std::string> page_requests() {
        std::vector<std::string> paths;
        for (const auto& entry : session.requests()) {
            std::string path = entry["path"];
            if (path.ends_with(".html")) paths.push_back(path);
        }
        return paths;
    }
};

TEST_F(InstanceTest, ASecondLaunchWithoutArgumentsShowsTheRunningWindow) {
    start();
    auto window = main_window();
    ASSERT_TRUE(window);
    hide_window(*window);
    ASSERT_TRUE(wait_until([&] { return !window_is_viewable(*window); }));

    hand_over({});
    EXPECT_TRUE(wait_until([&] { return window_is_viewable(*window); }));
    EXPECT_TRUE(shell->running());
    EXPECT_FALSE(inspector_open());
}

TEST_F(InstanceTest, InspectorFlagsToggleTheInspectorOncePerLaunch) {
    start();
    ASSERT_FALSE(inspector_open());
    hand_over({"--devtools"});
    EXPECT_TRUE(inspector_becomes(true));
    hand_over({"--debug", "--devtools"});
    EXPECT_TRUE(inspector_becomes(false));
    hand_over({"--devtools", "--devtools", "--debug"});
    EXPECT_TRUE(inspector_becomes(true));
}

// Each link is routed on its own and in order, so the last one decides where the web view ends
// up (the web view may drop an earlier navigation that the next one overtakes before it starts).
TEST_F(InstanceTest, DeepLinksOfASecondLaunchAreRoutedInOrder) {
    start();
    hand_over({"counselport://open/first.html", "Counselport://open/third.html",
               "counselport://open/second.html"});
    EXPECT_TRUE(page_is_at(session.origin() + "/second.html"));
    // Arguments that look like options of the session-bus layer are handed over like any other.
    hand_over({"--gapplication-service", "--help", "counselport://open/second.html",
               "counselport://open/first.html"});
    EXPECT_TRUE(page_is_at(session.origin() + "/first.html"));
    // A prefix written with a capital letter is no deep link.
    auto paths = page_requests();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/third.html"), 0) << json(paths).dump();
}

TEST_F(InstanceTest, ADeepLinkOnTheFirstLaunchIsRoutedAtSetUp) {
    shell = session.launch({"counselport://open/first.html"});
    ASSERT_TRUE(main_window());
    EXPECT_TRUE(page_is_at(session.origin() + "/first.html"));
}

TEST_F(InstanceTest, TheNextLaunchBecomesTheRunningCopyOnceTheFirstHasEnded) {
    start();
    shell->signal(SIGTERM);
    ASSERT_TRUE(shell->wait(kPatience));
    start();
    EXPECT_TRUE(shell->running());
}

}  // namespace
}  // namespace cpt::e2e
