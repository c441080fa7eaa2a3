/*
 * gtest fixture that owns one Session and the shell launched in it. start() launches the shell,
 * then requires a main window and a page that answers an eval. page() and its relatives turn eval
 * answers into test failures or plain values. The inspector helpers combine X11 window titles with
 * page measurements. The destructor prints the shell's output only when the test failed.
 */
#include "e2e/support/shell_test.h"

#include <filesystem>

#include "e2e/support/engine.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {

ShellTest::~ShellTest() {
    // Members are destroyed after this body, so the session's launch files still exist here.
    // Nothing prints if start() was never called.
    if (shell && ::testing::Test::HasFailure()) {
        std::cerr << "--- shell stdout ---\n"
                  << session.stdout_text(*shell) << "--- shell stderr ---\n"
                  << session.stderr_text(*shell) << std::endl;
    }
}

void ShellTest::start(const std::vector<std::string>& args) {
    shell = session.launch(args);
    // ASSERT_TRUE in a void function returns early, so the eval below runs only once a window
    // exists.
    ASSERT_TRUE(main_window()) << "no main window appeared";
    auto answer = session.eval("return location.href;");
    ASSERT_TRUE(answer && (*answer)["ok"] == true) << "the start page does not answer";
}

std::optional<unsigned long> ShellTest::main_window() {
    std::optional<unsigned long> window;
    wait_until([&] {
        window = find_main_window(shell->pid());
        // Stops waiting as soon as the shell exits, so a crash returns nullopt quickly instead of
        // after kPatience.
        return window.has_value() || !shell->running();
    });
    return window;
}

nlohmann::json ShellTest::page(const std::string& script) {
    auto answer = session.eval(script);
    if (!answer) {
        ADD_FAILURE() << "the page did not answer: " << script;
        // ADD_FAILURE does not stop the test, so callers receive a JSON null and carry on.
        return nullptr;
    }
    if ((*answer)["ok"] != true) {
        ADD_FAILURE() << "the page script failed: " << answer->dump();
        return nullptr;
    }
    return (*answer)["value"];
}

void ShellTest::page_later(const std::string& script) {
    // The 100 ms delay lets the driver send its answer before the script runs.
    page("setTimeout(() => { " + script + " }, 100);");
}

bool ShellTest::inspector_open() {
    for (const std::string& title : viewable_window_titles(shell->pid()))
        if (title.find("Web Inspector") != std::string::npos || title.starts_with("DevTools"))
            return true;
    // Chromium's inspector is always a window of its own; the browser's own bars take room
    // from the page too, so the docked test below does not hold there.
    if (engine() == "chromium") return false;
    auto window = find_main_window(shell->pid());
    auto size = window ? window_size(*window) : std::nullopt;
    auto viewport = page("return window.innerHeight;");
    // Docked detection: the page's innerHeight falls short of the window's height only when
    // something inside the window takes room.
    return size && viewport.is_number_integer() && viewport.get<int>() < size->second;
}

bool ShellTest::inspector_becomes(bool open) {
    return wait_until([&] { return inspector_open() == open; });
}

bool ShellTest::page_is_at(const std::string& url) {
    return wait_until([&] {
        // Each poll gets at most 5 s, so one stuck eval does not use up the whole wait. An
        // unanswered poll counts as "not yet".
        auto answer = session.eval("return location.href;", std::chrono::seconds(5));
        return answer && (*answer)["value"] == url;
    });
}

std::string ShellTest::save_screenshot(const std::string& name) {
    std::filesystem::create_directories(CPT_E2E_ARTIFACTS_DIR);
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path file =
        std::filesystem::path(CPT_E2E_ARTIFACTS_DIR) /
        (std::string(info->test_suite_name()) + "." + info->name() + "." + name + ".png");
    screenshot(file);
    return file.string();
}

}  // namespace cpt::e2e
