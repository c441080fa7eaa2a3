#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/app.h"
#include "platform/window.h"
#include "result.h"
#include "web/url.h"
#include "window/navigation_rule.h"

namespace cpt::window {

// Every part of the shell finds the main window by this label; its absence is a normal case.
inline constexpr std::string_view kMainWindowLabel = "main";

inline constexpr std::string_view kMainWindowNotFound = "main window not found";

// "CounselportDesktop/<version> (compatible; Counselport Desktop)", fixed at build time.
std::string main_window_user_agent();

// What the main window needs of the rest of the shell.
struct MainWindowContext {
    // Whether the page reports a call under way; asked when the user closes the window.
    std::function<bool()> call_active;
    // Where the window's place and the page's zoom are kept between starts; none: not kept.
    std::filesystem::path view_file;
};

// The options of the main window on `app_url`; its navigations go through navigation_rule, and
// those sent to the browser are opened through `app`'s opener.
platform::WindowOptions main_window_options(platform::App& app, const web::Url& app_url,
                                            MainWindowContext context);

Result<std::shared_ptr<platform::Window>> create_main_window(platform::App& app,
                                                             const web::Url& app_url,
                                                             MainWindowContext context);

// Shows the main window and gives it focus.
Result<void> focus_main_window(platform::App& app);

// Shows `window` and gives it the focus, trying each step whatever became of the other, for
// callers to which a window that does not come forward is no failure.
void bring_forward(platform::Window& window);

// Closes the main web view's inspector when open; otherwise opens it and brings the window
// forward. Does nothing without a main window.
void toggle_devtools(platform::App& app);

// Sends the main web view back to the configured app URL and brings the window forward.
Result<void> reload_main_webview(platform::App& app);

}  // namespace cpt::window
