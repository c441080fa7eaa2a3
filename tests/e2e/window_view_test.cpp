// The window as the user left it: its size and place, and the page's zoom by the usual keys,
// survive a restart.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "e2e/support/engine.h"
#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

// The window's top-left corner on the screen.
std::optional<std::pair<int, int>> window_position(unsigned long window) {
    FILE* out = popen(("xdotool getwindowgeometry " + std::to_string(window)).c_str(), "r");
    if (!out) return std::nullopt;
    char line[256];
    std::optional<std::pair<int, int>> position;
    while (fgets(line, sizeof line, out)) {
        int x = 0, y = 0;
        if (std::sscanf(line, "  Position: %d,%d", &x, &y) == 2) position = {x, y};
    }
    pclose(out);
    return position;
}

class WindowViewTest : public ShellTest {
  protected:
    void press(const std::string& keys) {
        xdotool("mousemove 400 300");
        xdotool("key --clearmodifiers " + keys);
    }

    bool page_width_becomes(int width) {
        return wait_until([&] { return page("return window.innerWidth;") == width; });
    }

    // Chromium does not tell of moves; the shell reads the window's place once a second, so a
    // test waits until the shell has written it down before it closes. WebKit's window tells
    // the shell its last place as it closes.
    bool view_file_mentions(const std::string& text) {
        return wait_until([&] {
            std::ifstream in(session.log_file().parent_path() / "window.json");
            std::ostringstream content;
            content << in.rdbuf();
            return content.str().find(text) != std::string::npos;
        });
    }

    void move_window(unsigned long window, int x, int y) {
        xdotool("windowmove " + std::to_string(window) + " " + std::to_string(x) + " " +
                std::to_string(y));
        ASSERT_TRUE(wait_until([&] { return window_position(window) == std::pair{x, y}; }));
        if (engine() == "chromium") {
            ASSERT_TRUE(view_file_mentions("\"x\": " + std::to_string(x)));
        }
    }

    void close_and_wait() {
        request_close(*main_window());
        ASSERT_EQ(shell->wait(kPatience), 0);
    }
};

TEST_F(WindowViewTest, SizeAndPlaceSurviveARestart) {
    start();
    auto window = main_window();
    ASSERT_TRUE(window);
    xdotool("windowsize " + std::to_string(*window) + " 1000 700");
    ASSERT_TRUE(wait_until([&] { return window_size(*window) == std::pair{1000, 700}; }));
    move_window(*window, 120, 80);
    close_and_wait();

    start();
    window = main_window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(wait_until([&] {
        return window_size(*window) == std::pair{1000, 700};
    })) << testing::PrintToString(window_size(*window));
    EXPECT_EQ(window_position(*window), (std::pair{120, 80}));
}

TEST_F(WindowViewTest, TheZoomSurvivesARestart) {
    CPT_SKIP_ON_ENGINE("chromium", "the browser zooms by its own keys but starts again at 100 %");
    start();
    ASSERT_TRUE(page_width_becomes(1280));
    press("ctrl+plus");
    press("ctrl+plus");
    EXPECT_TRUE(page_width_becomes(1024)) << page("return window.innerWidth;");  // 125 %
    close_and_wait();

    start();
    EXPECT_TRUE(page_width_becomes(1024)) << page("return window.innerWidth;");
    press("ctrl+minus");  // 110 %
    EXPECT_TRUE(wait_until([&] {
        const auto width = page("return window.innerWidth;");
        return width.is_number_integer() && width.get<int>() > 1024 && width.get<int>() < 1280;
    })) << page("return window.innerWidth;");
    press("ctrl+0");
    EXPECT_TRUE(page_width_becomes(1280));
}

// A desktop that lost the monitor the window was on still shows the window.
TEST_F(WindowViewTest, AWindowLeftOffScreenComesBackOntoIt) {
    start();
    auto window = main_window();
    ASSERT_TRUE(window);
    move_window(*window, 5000, 4000);
    close_and_wait();

    start();
    window = main_window();
    ASSERT_TRUE(window);
    auto screen = screen_size();
    ASSERT_TRUE(screen);
    auto position = window_position(*window);
    ASSERT_TRUE(position);
    EXPECT_GE(position->first, 0);
    EXPECT_GE(position->second, 0);
    EXPECT_LT(position->first + 100, screen->first);
    EXPECT_LT(position->second + 50, screen->second);
}

}  // namespace
}  // namespace cpt::e2e
