#include "updates/update_check.h"

#include <exception>
#include <system_error>
#include <thread>

namespace cpt::updates {

using logging::Level;

Result<std::optional<UpdateRecord>> run_update_check(const UpdateCheckSettings& settings) {
    auto updater = build_updater(settings.config, settings.running_version, settings.target,
                                 settings.locate_bundle);
    if (!updater) return Error{updater.error()};
    auto update = check_feed(*updater, settings.log);
    if (!update || !update->has_value()) return update;

    settings.log(Level::Info, logging::kShellTarget,
                 "desktop update available: " + (*update)->version);
    if (auto installed = settings.installer->download_and_install(**update); !installed) {
        return Error{installed.error()};
    }
    if (settings.when_no_call_active) {
        settings.when_no_call_active(settings.restart);
    } else {
        settings.restart();
    }
    return update;
}

UpdateChecker::UpdateChecker(UpdateCheckSettings settings)
    : shared_(std::make_shared<Shared>(std::move(settings))) {}

bool check_for_app_updates(UpdateChecker checker) {
    auto shared = std::move(checker.shared_);
    if (shared->running.exchange(true)) return false;

    auto task = [shared] {
        Result<std::optional<UpdateRecord>> outcome = std::optional<UpdateRecord>{};
        try {
            outcome = run_update_check(shared->settings);
        } catch (const std::exception& error) {
            // Nothing may end the process from a background check.
            outcome = fail(error.what());
        }
        // An installed release only waits for its restart; a new check would install it again.
        const bool installed = outcome && outcome->has_value();
        if (!installed) shared->running = false;
        if (!outcome) {
            shared->settings.log(Level::Warn, logging::kShellTarget,
                                 "desktop update check failed: " + outcome.error());
        }
    };
    try {
        std::thread(std::move(task)).detach();
    } catch (const std::system_error& error) {
        shared->running = false;
        shared->settings.log(Level::Warn, logging::kShellTarget,
                             std::string("desktop update check failed: ") + error.what());
        return false;
    }
    return true;
}

}  // namespace cpt::updates
