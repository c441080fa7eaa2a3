// Writing in the page as in any desktop text field: undo and redo by the usual keys, spelling
// checked in the desktop's language.

#include <cstdlib>

#include "e2e/support/engine.h"
#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

// Runs xdotool through the shell and fails the test on a non-zero status. An ASSERT in a helper
// returns only from the helper, so the test body goes on.
void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

class TextWorkTest : public ShellTest {
  protected:
    // Polls the page until the notes field holds exactly text, which waits out the typing delay;
    // false when wait_until gives up.
    bool notes_read(const std::string& text) {
        return wait_until(
            [&] { return page("return document.getElementById('notes').value;") == text; });
    }
};

TEST_F(TextWorkTest, UndoAndRedoInATextField) {
    session.environment["CPT_DESKTOP_APP_URL"] = session.origin() + "/notes.html";
    start();
    // The click puts focus in the page so that the typed keys reach the notes field.
    xdotool("mousemove 400 300 click 1");
    xdotool("type --delay 50 draft");
    ASSERT_TRUE(notes_read("draft"));
    // --clearmodifiers releases modifiers held at that moment, so only the named chord reaches the
    // page.
    xdotool("key --clearmodifiers ctrl+z");
    EXPECT_TRUE(notes_read(""));
    xdotool("key --clearmodifiers ctrl+shift+z");
    EXPECT_TRUE(notes_read("draft"));
}

// The engine marks a misspelt word with a red wavy line under it.
bool red_marks_under_the_first_line() {
    // Scans the band y 10–23, x 0–199 for one pixel with a strong red channel and weak green and
    // blue. A failed pixel read ends the scan with false.
    for (int y = 10; y < 24; ++y) {
        for (int x = 0; x < 200; ++x) {
            auto pixel = screen_pixel(x, y);
            if (!pixel) return false;
            const unsigned red = *pixel >> 16, green = (*pixel >> 8) & 0xFF, blue = *pixel & 0xFF;
            if (red > 150 && green < 110 && blue < 110) return true;
        }
    }
    return false;
}

TEST_F(TextWorkTest, MisspeltWordsAreMarkedInTheDesktopsLanguage) {
    CPT_SKIP_ON_ENGINE("chromium",
                       "the browser marks nothing yet: no spelling dictionary is set up in "
                       "the shell's profile");
    session.environment["LANG"] = "en_US.UTF-8";
    session.environment["CPT_DESKTOP_APP_URL"] = session.origin() + "/notes.html";
    start();
    xdotool("mousemove 400 300 click 1");
    // Three misspelt words, so one mark anywhere in the scanned band is enough.
    xdotool("type --delay 30 'Thiss sentense has erors. '");
    ASSERT_TRUE(notes_read("Thiss sentense has erors. "));
    EXPECT_TRUE(wait_until(red_marks_under_the_first_line)) << save_screenshot("spelling");
}

}  // namespace
}  // namespace cpt::e2e
