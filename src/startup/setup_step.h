#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/app.h"
#include "platform/builder.h"
#include "result.h"
#include "web/url.h"

namespace cpt::startup {

// What the set-up step is handed when it is installed.
struct SetupContext {
    web::Url app_url;
    std::string app_url_text;  // normalised
    bool diagnostics = false;
    // Off for a copy that is not its own bundle or that the system's package manager updates.
    bool self_update = true;
    std::function<void(platform::App&)> check_for_updates;
    // Where the main window's place and zoom are kept between starts; empty: not kept.
    std::filesystem::path window_view_file;
};

// "Counselport desktop started; app_url=… diagnostics=… updater=true" (false when this run does
// not update itself).
std::string start_line(const SetupContext& context);

// Runs once the event loop is ready: main window, tray, diagnostics shortcuts, deep links,
// inspector, start line, first update check. Only the window and the tray can fail it.
Result<void> run_setup_step(platform::App& app, const SetupContext& context);

// The line that marks the end of a run: "main window closed; quitting" when the user closed the
// window, "quitting; exit code N" for Quit, restarts and signals.
std::string quit_line(std::optional<int> exit_code);

// An exit request without a code hides the main window instead while that window exists;
// requests with a code always go through.
void handle_run_event(platform::App& app, platform::RunEvent& event);

}  // namespace cpt::startup
