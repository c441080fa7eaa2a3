// The tray icon in a real StatusNotifierItem panel: a standalone tray bar and a watcher from the
// distribution, on the test display and the session's bus. What the user sees is checked on the
// screen: the icon is drawn, its menu opens and works, a click brings the window back.

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "e2e/support/process.h"
#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"
#include "e2e/support/x11_windows.h"

namespace cpt::e2e {
namespace {

using nlohmann::json;

constexpr int kPanelHeight = 32;
// A colour no icon and no window of the shell is drawn in.
constexpr unsigned kPanelColour = 0xff00ff;
// The bar puts its icons at its left end; the first ones are well within this.
constexpr int kSearchedWidth = 200;

void run(const std::string& command) {
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer;
        while (fgets(buffer.data(), buffer.size(), pipe)) {
        }
        pclose(pipe);
    }
}

struct Point {
    int x;
    int y;
};

class TrayPanelTest : public ShellTest {
  protected:
    void SetUp() override {
        auto screen = screen_size();
        ASSERT_TRUE(screen);
        panel_top_ = screen->second - kPanelHeight;
        // Kept after the test: what the panel logs tells why it drew nothing. The bar finds its
        // place on the screen only when it also reserves it (sets its strut).
        const std::filesystem::path logs = CPT_E2E_ARTIFACTS_DIR;
        std::filesystem::create_directories(logs);
        const std::string name =
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string(".");
        watcher_ = std::make_unique<Process>(
            std::vector<std::string>{"/usr/bin/status-notifier-watcher"}, session.environment,
            logs / (name + "watcher.out"), logs / (name + "watcher.err"));
        panel_ = std::make_unique<Process>(
            std::vector<std::string>{"/usr/bin/gtk-sni-tray-standalone", "--bottom", "--beginning",
                                     "--size", std::to_string(kPanelHeight), "--color", "#ff00ff"},
            session.environment, logs / (name + "panel.out"), logs / (name + "panel.err"));
        ASSERT_TRUE(wait_until([&] { return screen_pixel(0, middle()) == kPanelColour; }))
            << "the panel never showed " << save_screenshot("no-panel");
    }

    void TearDown() override {
        if (shell) shell->stop();
        if (panel_) panel_->stop();
        if (watcher_) watcher_->stop();
    }

    int middle() const { return panel_top_ + kPanelHeight / 2; }

    // The leftmost pixel of the bar's middle row that is not the bar's background.
    std::optional<Point> drawn_icon() const {
        for (int x = 0; x < kSearchedWidth; ++x) {
            auto pixel = screen_pixel(x, middle());
            if (pixel && *pixel != kPanelColour) return Point{x + kPanelHeight / 4, middle()};
        }
        return std::nullopt;
    }

    Point wait_for_icon() {
        std::optional<Point> icon;
        EXPECT_TRUE(wait_until([&] { return (icon = drawn_icon()).has_value(); }))
            << "the panel draws no icon " << save_screenshot("no-icon");
        return icon.value_or(Point{kPanelHeight / 2, middle()});
    }

    static void click(Point at, int button) {
        run("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click " +
            std::to_string(button));
    }

    void record_call_controls() {
        page(
            "window.callControls = [];"
            "addEventListener('cpt-call-control', (event) => callControls.push(event.detail));");
    }

    int panel_top_ = 0;
    std::unique_ptr<Process> watcher_;
    std::unique_ptr<Process> panel_;
};

TEST_F(TrayPanelTest, TheIconIsDrawnAndItsMenuReachesThePage) {
    start();
    record_call_controls();
    const Point icon = wait_for_icon();
    save_screenshot("icon");

    EXPECT_EQ(page("return await window.counselport.invoke('desktop_sync_tray_call_state', "
                   "{state: {active: true, muted: false}});"),
              nullptr);
    const int popups = viewable_popups();
    click(icon, 3);
    ASSERT_TRUE(wait_until([&] { return viewable_popups() > popups; }))
        << "no menu opened " << save_screenshot("no-menu");
    save_screenshot("menu");
    // The menu holds the keyboard while it is open: the second item is "Mute microphone".
    run("xdotool key Down Down Return");
    EXPECT_TRUE(wait_until([&] {
        return page("return window.callControls;") == json({"toggle-mute"});
    })) << save_screenshot("not-muted");
}

TEST_F(TrayPanelTest, AClickOnTheIconShowsAndFocusesAHiddenWindow) {
    start();
    const Point icon = wait_for_icon();
    auto window = main_window();
    ASSERT_TRUE(window);
    hide_window(*window);
    ASSERT_TRUE(wait_until([&] { return !window_is_viewable(*window); }));
    click(icon, 1);
    EXPECT_TRUE(wait_until([&] { return window_is_viewable(*window); }))
        << save_screenshot("still-hidden");
    EXPECT_TRUE(wait_until([&] { return page("return document.hasFocus();") == true; }));
}

}  // namespace
}  // namespace cpt::e2e
