// Writing in the page as in any desktop text field: undo and redo by the usual keys.

#include <cstdlib>

#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

class TextWorkTest : public ShellTest {
  protected:
    bool notes_read(const std::string& text) {
        return wait_until(
            [&] { return page("return document.getElementById('notes').value;") == text; });
    }
};

TEST_F(TextWorkTest, UndoAndRedoInATextField) {
    session.environment["CPT_DESKTOP_APP_URL"] = session.origin() + "/notes.html";
    start();
    xdotool("mousemove 400 300 click 1");
    xdotool("type --delay 50 draft");
    ASSERT_TRUE(notes_read("draft"));
    xdotool("key --clearmodifiers ctrl+z");
    EXPECT_TRUE(notes_read(""));
    xdotool("key --clearmodifiers ctrl+shift+z");
    EXPECT_TRUE(notes_read("draft"));
}

}  // namespace
}  // namespace cpt::e2e
