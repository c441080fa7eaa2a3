#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/process.h"
#include "e2e/support/session.h"
#include "e2e/support/x11_windows.h"

namespace cpt::e2e {

// A test case that runs the shell in its own session.
class ShellTest : public ::testing::Test {
  protected:
    ~ShellTest() override;

    // Launches the shell and waits until its main window exists and the page that the driver
    // runs in answers; fails the test otherwise.
    void start(const std::vector<std::string>& args = {});
    // The main window of the running shell, waiting for it to appear.
    std::optional<unsigned long> main_window();
    // Runs `script` in the page and gives the value it returned; fails the test on an error or
    // when the page does not answer.
    nlohmann::json page(const std::string& script);
    // Runs `script` in the page just after the driver has answered, for scripts that may take
    // the page away.
    void page_later(const std::string& script);
    // Whether the main web view's inspector is open. With no window manager to place a window
    // of its own, it docks into the main window and takes room from the page, whose viewport
    // then falls short of the window; a detached inspector is a window titled "Web Inspector".
    // Chromium's inspector is a window titled "DevTools …".
    bool inspector_open();
    // Waits until the inspector is open or closed as asked.
    bool inspector_becomes(bool open);
    // Waits until the page's address is `url`.
    bool page_is_at(const std::string& url);
    // Saves a screenshot named after the test to the artifacts folder and gives its path.
    std::string save_screenshot(const std::string& name);

    Session session;
    std::unique_ptr<Process> shell;
};

}  // namespace cpt::e2e
