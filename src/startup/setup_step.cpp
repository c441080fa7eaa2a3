#include "startup/setup_step.h"

#include "links/deep_link.h"
#include "links/shortcuts.h"
#include "startup/logging.h"
#include "tray/tray_controller.h"
#include "window/main_window.h"

namespace cpt::startup {

std::string start_line(const SetupContext& context) {
    return "Counselport desktop started; app_url=" + context.app_url_text +
           " diagnostics=" + (context.diagnostics ? "true" : "false") +
           " updater=" + (context.self_update ? "true" : "false");
}

Result<void> run_setup_step(platform::App& app, const SetupContext& context) {
    if (!app.get_window(window::kMainWindowLabel)) {
        auto created = window::create_main_window(app, context.app_url);
        if (!created) return fail(created.error());
    }

    if (auto tray = tray::setup_tray(app, context.diagnostics, context.self_update); !tray)
        return tray;
    if (auto controller = app.state().get<tray::TrayController>();
        controller && context.self_update)
        controller->set_update_check(context.check_for_updates);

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

void handle_run_event(platform::App& app, platform::RunEvent& event) {
    if (event.kind != platform::RunEvent::Kind::ExitRequested || event.exit_code) return;
    auto window = app.get_window(window::kMainWindowLabel);
    if (!window) return;
    // The shell keeps running in the tray; a window that will not hide is no reason to quit.
    static_cast<void>(window->hide());
    event.prevent_exit = true;
}

}  // namespace cpt::startup
