/*
 * Creates Chromium-backed windows, each with launch settings built from the engine's settings and
 * the window's options. The browser's profile and cache go under the engine's data and cache
 * folders. The engine also keeps the version reported by the first window that reports one, and
 * logs its engine info then.
 */
#include "platform/chromium/chromium_engine.h"

#include <unistd.h>

#include "logging/logging.h"
#include "platform/chromium/chromium_window.h"
#include "platform/gtk/monitors.h"

namespace cpt::platform::chromium {

// The version stays empty until a window's browser answers.
ChromiumEngine::ChromiumEngine(Settings settings) : settings_(std::move(settings)) {
    info_.name = "Chromium";
    info_.calls_available = true;
}

Result<std::shared_ptr<Window>> ChromiumEngine::create_window(WindowOptions options,
                                                              WindowWiring wiring) {
    // Checked for each window, since the launch settings carry it; an effective user id of 0 is
    // root.
    const bool root = geteuid() == 0;
    if (root)
        logging::warn(logging::kShellTarget,
                      "running as root: the browser's sandbox cannot run and is off");
    std::optional<std::pair<int, int>> position;
    // A restored geometry is first fitted to the present monitors' work areas, which then sets
    // both size and position; without one, the options' own size stands and no position is given.
    if (options.restored_view.geometry) {
        const WindowGeometry placed =
            placed_on_monitors(*options.restored_view.geometry, gtk::monitor_work_areas());
        options.width = placed.width;
        options.height = placed.height;
        position = std::pair{placed.x, placed.y};
    }
    LaunchSettings launch{
        .executable = settings_.executable,
        .profile = settings_.folders.data / "chromium",
        .cache = settings_.folders.cache / "chromium",
        .window_class = settings_.identity.identifier,
        .user_agent = options.user_agent,
        .width = options.width,
        .height = options.height,
        .position = position,
        .running_as_root = root,
    };
    // The version callback holds the engine by raw pointer, so the engine has to outlive every
    // window it creates.
    CPT_TRY(auto window, ChromiumWindow::create(std::move(options), std::move(wiring),
                                                ChromiumWindow::Setup{
                                                    .launch = launch,
                                                    .assets = assets_,
                                                    .identity = settings_.identity,
                                                    .on_fatal = settings_.on_fatal,
                                                    .on_version =
                                                        [this](const std::string& version) {
                                                            // Only the first reported version is kept and
                                                            // logged, so later windows' reports change nothing.
                                                            if (!info_.version.empty()) return;
                                                            info_.version = version;
                                                            log_engine_info(info_);
                                                        },
                                                }));
    return std::shared_ptr<Window>(window);
}

}  // namespace cpt::platform::chromium
