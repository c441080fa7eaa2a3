#include "updates/update_check.h"

#include <exception>
#include <system_error>
#include <utility>

namespace cpt::updates {

using logging::Level;

Result<std::optional<UpdateRecord>> run_update_check(const UpdateCheckSettings& settings,
                                                     std::stop_token stop) {
    RequestSettings request;
    request.limits.stop = stop;
    CPT_TRY(auto updater, build_updater(settings.config, settings.running_version, settings.target,
                                        settings.locate_bundle, std::move(request)));
    auto update = check_feed(updater, settings.log);
    if (!update || !update->has_value()) return update;

    settings.log(Level::Info, logging::kShellTarget,
                 "desktop update available: " + (*update)->version);
    if (stop.stop_requested()) return fail(kCheckStoppedMessage);
    CPT_TRY_VOID(settings.installer->download_and_install(**update));
    // The new release is in place and the next start runs it; a quitting shell is not restarted.
    if (stop.stop_requested()) return fail(kCheckStoppedMessage);
    if (settings.when_no_call_active) {
        settings.when_no_call_active(settings.restart);
    } else {
        settings.restart();
    }
    return update;
}

UpdateChecker::UpdateChecker(UpdateCheckSettings settings)
    : shared_(std::make_shared<Shared>(std::move(settings))) {}

UpdateChecker::Shared::~Shared() {
    std::jthread ending;
    {
        std::lock_guard lock(mutex);
        stopped = true;
        ending = std::move(worker);
    }
    // The jthread asks its check to stop and joins it.
}

void UpdateChecker::stop_and_wait() const {
    std::jthread ending;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopped = true;
        ending = std::move(shared_->worker);
    }
}

namespace {

// The body of one background check. The worker holds no share of the checker: the last copy
// of the checker joins it, which it could not do from the worker itself.
void run_in_background(const UpdateCheckSettings& settings, std::stop_token stop, std::mutex& mutex,
                       bool& running) {
    Result<std::optional<UpdateRecord>> outcome = std::optional<UpdateRecord>{};
    try {
        outcome = run_update_check(settings, stop);
    } catch (const std::exception& error) {
        // Nothing may end the process from a background check.
        outcome = fail(error.what());
    }
    // An installed release only waits for its restart; a new check would install it again.
    // A new request may start as soon as this one is known to have failed; it takes over this
    // worker's handle and joins it.
    const bool installed = outcome && outcome->has_value();
    if (!installed) {
        std::lock_guard lock(mutex);
        running = false;
    }
    if (!outcome) {
        settings.log(Level::Warn, logging::kShellTarget,
                     "desktop update check failed: " + outcome.error());
    }
}

}  // namespace

bool check_for_app_updates(UpdateChecker checker) {
    auto* shared = checker.shared_.get();
    std::jthread finished;
    std::lock_guard lock(shared->mutex);
    if (shared->running || shared->stopped) return false;
    // The previous check has ended; its worker only has to be joined.
    finished = std::move(shared->worker);
    try {
        shared->running = true;
        shared->worker = std::jthread([shared](std::stop_token stop) {
            run_in_background(shared->settings, std::move(stop), shared->mutex, shared->running);
        });
    } catch (const std::system_error& error) {
        shared->running = false;
        shared->settings.log(Level::Warn, logging::kShellTarget,
                             std::string("desktop update check failed: ") + error.what());
        return false;
    }
    return true;
}

}  // namespace cpt::updates
