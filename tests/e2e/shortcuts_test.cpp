// The diagnostics shortcuts run for real: key presses sent to the X server reach the shell's
// grabs whichever window has the focus, and a combination that another client holds is
// reported once and leaves the shell running.

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace cpt::e2e {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer;
        while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
        pclose(pipe);
    }
    return output;
}

void press(const std::string& keys) {
    run("xdotool key --clearmodifiers " + keys);
}

std::string read_text(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Another X client holding Control+Shift+Alt with a key, with and without the lock keys, as
// an application with the same global shortcut would.
class KeyHolder {
  public:
    explicit KeyHolder(KeySym key) : display_(XOpenDisplay(nullptr)) {
        if (!display_) {
            ADD_FAILURE() << "no X display";
            return;
        }
        keycode_ = XKeysymToKeycode(display_, key);
        for (unsigned lock : kLocks) {
            XGrabKey(display_, keycode_, kModifiers | lock, DefaultRootWindow(display_), False,
                     GrabModeAsync, GrabModeAsync);
        }
        XSync(display_, False);
    }
    ~KeyHolder() {
        if (display_) XCloseDisplay(display_);
    }
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;

  private:
    static constexpr unsigned kModifiers = ShiftMask | ControlMask | Mod1Mask;
    static constexpr std::array<unsigned, 4> kLocks = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
    Display* display_;
    KeyCode keycode_ = 0;
};

class ShortcutsTest : public ShellTest {
  protected:
    // A file manager that writes down each folder it is asked to show.
    void install_file_manager() {
        opened_folders = session.home() / "opened-folders.txt";
        const fs::path recorder = session.home() / "record-folder.sh";
        std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '"
                                << opened_folders.string() << "'\n";
        fs::permissions(recorder, fs::perms::owner_all);
        std::ofstream(session.home() / ".local/share/applications/cpt-test-files.desktop")
            << "[Desktop Entry]\nType=Application\nName=Test files\nExec=" << recorder.string()
            << " %u\nMimeType=inode/directory;\n";
        std::ofstream(session.home() / ".config/mimeapps.list", std::ios::app)
            << "inode/directory=cpt-test-files.desktop\n";
    }

    fs::path opened_folders;
};

TEST_F(ShortcutsTest, WithDiagnosticsOffTheInspectorShortcutTogglesTheInspector) {
    start();
    ASSERT_FALSE(inspector_open());
    press("ctrl+shift+alt+i");
    EXPECT_TRUE(inspector_becomes(true)) << save_screenshot("opened");
    press("ctrl+shift+alt+i");
    EXPECT_TRUE(inspector_becomes(false)) << save_screenshot("closed");
}

// The shell asks the engine whether its inspector is open rather than remembering what it did
// itself, so an inspector the user opened from the page's context menu closes at the first press.
TEST_F(ShortcutsTest, TheShortcutClosesAnInspectorOpenedFromTheContextMenu) {
    start();
    auto window = main_window();
    ASSERT_TRUE(window);
    // The last item of the page's context menu is the engine's own "Inspect".
    run("xdotool mousemove --window " + std::to_string(*window) +
        " 300 300 click 3 sleep 1 key Up key Return");
    ASSERT_TRUE(inspector_becomes(true)) << save_screenshot("context-menu");
    press("ctrl+shift+alt+i");
    EXPECT_TRUE(inspector_becomes(false)) << save_screenshot("closed");
}

TEST_F(ShortcutsTest, TheLogFolderShortcutShowsTheLogFolder) {
    install_file_manager();
    start();
    press("ctrl+shift+alt+l");
    const std::string folder = session.log_file().parent_path().string();
    EXPECT_TRUE(wait_until([&] {
        return read_text(opened_folders).find(folder) != std::string::npos;
    })) << "opened: "
        << read_text(opened_folders);
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(ShortcutsTest, ACombinationHeldByAnotherApplicationIsReportedOnce) {
    KeyHolder holder(XK_i);
    install_file_manager();
    start();
    const std::string warning =
        "[WARN] global shortcut registration failed: the key combination Control+Shift+Alt+I "
        "is already taken by another application\n";
    EXPECT_TRUE(wait_until([&] { return session.log_text().find(warning) != std::string::npos; }))
        << session.log_text();
    const std::string log = session.log_text();
    EXPECT_EQ(log.find("global shortcut registration failed"),
              log.rfind("global shortcut registration failed"));

    // Registration stops at the first refusal: the log-folder shortcut is not taken either.
    press("ctrl+shift+alt+l");
    EXPECT_FALSE(wait_until([&] { return fs::exists(opened_folders); }, std::chrono::seconds(2)));
    EXPECT_TRUE(shell->running());
    EXPECT_EQ(page("return 1 + 1;"), 2);
}

}  // namespace
}  // namespace cpt::e2e
