/*
 * Builds the shell once the event loop runs and decides what an exit request does. run_setup_step
 * creates the main window if none exists, then the tray, shortcuts, link routing, inspector, start
 * line and first update check. The window's call_active callback reads the tray's controller from
 * the state registry at each call. handle_run_event turns an exit request without a code into
 * hiding the main window, so the shell stays in the tray.
 */
#include "startup/setup_step.h"

#include "links/deep_link.h"
#include "links/shortcuts.h"
#include "logging/logging.h"
#include "tray/tray_controller.h"
#include "window/main_window.h"

namespace cpt::startup {

std::string start_line(const SetupContext& context) {
    return "Counselport desktop started; app_url=" + context.app_url_text +
           " diagnostics=" + (context.diagnostics ? "true" : "false") +
           " updater=" + (context.self_update ? "true" : "false");
}

Result<void> run_setup_step(platform::App& app, const SetupContext& context) {
    // Skipped when a window with the main label already exists, so no second main window is built.
    if (!app.get_window(window::kMainWindowLabel)) {
        // The tray keeps the call state the page reports; it is built after the window.
        CPT_TRY_VOID(window::create_main_window(
            app, context.app_url,
            window::MainWindowContext{.call_active =
                                          [&app] {
                                              // The controller is looked up on each call rather
                                              // than captured, because the tray is created after
                                              // the window; until setup_tray succeeds this reports
                                              // no call.
                                              auto tray = app.state().get<tray::TrayController>();
                                              return tray && tray->call_active();
                                          },
                                      .view_file = context.window_view_file}));
    }

    CPT_TRY_VOID(tray::setup_tray(app, context.diagnostics, context.self_update));
    // Only a self-updating run wires "Check for updates…" to the updater; otherwise
    // request_update_check finds no check and does nothing.
    if (auto controller = app.state().get<tray::TrayController>();
        controller && context.self_update)
        controller->set_update_check(context.check_for_updates);

    // A shortcut failure is only logged; the step still succeeds.
    if (auto shortcuts = links::setup_diagnostics_shortcuts(app); !shortcuts)
        logging::warn(logging::kShellTarget,
                      "global shortcut registration failed: " + shortcuts.error());

    links::route_start_links_and_subscribe(app);

    if (context.diagnostics) {
        if (auto window = app.get_window(window::kMainWindowLabel)) window->open_devtools();
    }

    logging::info(logging::kShellTarget, start_line(context));
    if (context.self_update) context.check_for_updates(app);
    return success();
}

std::string quit_line(std::optional<int> exit_code) {
    if (exit_code) return "quitting; exit code " + std::to_string(*exit_code);
    return "main window closed; quitting";
}

void handle_run_event(platform::App& app, platform::RunEvent& event) {
    if (event.kind != platform::RunEvent::Kind::ExitRequested) return;
    // With an exit code the window is not looked up at all: Quit calls app.exit(0), exit_code is
    // 0, window stays null, and "quitting; exit code 0" is logged.
    auto window = event.exit_code ? nullptr : app.get_window(window::kMainWindowLabel);
    if (!window) {
        logging::info(logging::kShellTarget, quit_line(event.exit_code));
        return;
    }
    // The shell keeps running in the tray; a window that will not hide is no reason to quit.
    static_cast<void>(window->hide());
    event.prevent_exit = true;
}

}  // namespace cpt::startup
