// The log file as the user finds it: every line once, whatever the shell was started with,
// and the messages of the libraries beneath the shell in it too.

#include <string>
#include <vector>

#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class DiagnosticsTest : public ShellTest {};

// Started without standard output, the shell must not let the log file take its place: each
// line would then be written to the file twice.
TEST_F(DiagnosticsTest, WithoutStandardOutputEachLineIsLoggedOnce) {
    shell = std::make_unique<Process>(
        std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" >&- 2>&-", CPT_E2E_EXECUTABLE},
        session.environment, session.home() / "closed.out", session.home() / "closed.err");
    ASSERT_TRUE(main_window()) << "no main window appeared";
    EXPECT_EQ(page("return 1 + 1;"), 2);
    EXPECT_TRUE(wait_until([&] {
        return session.log_text().find("Counselport desktop started") != std::string::npos;
    }));
    const std::string log = session.log_text();
    EXPECT_EQ(count_of(log, "Counselport desktop started"), 1u) << log;
    EXPECT_TRUE(shell->running());
}

TEST_F(DiagnosticsTest, TheLibrariesMessagesReachTheLogFileUnderTheirOwnDomain) {
    session.environment["CPT_DESKTOP_DEBUG"] = "1";
    session.environment["G_MESSAGES_DEBUG"] = "all";
    start();
    EXPECT_TRUE(wait_until([&] {
        const std::string log = session.log_text();
        return log.find("][GLib-GIO][DEBUG] ") != std::string::npos ||
               log.find("][Gtk][DEBUG] ") != std::string::npos;
    })) << session.log_text();
}

}  // namespace
}  // namespace cpt::e2e
