#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "config/environment.h"
#include "platform/app.h"
#include "platform/builder.h"
#include "startup/update_service.h"

namespace cpt::startup {

struct LaunchInputs {
    std::vector<std::string> args;  // the program's own path first
    config::EnvLookup env;
    std::ostream& standard_error;
    // Starts an update check in the background: at the end of set-up and from the tray.
    std::function<void(platform::App&)> check_for_updates = start_update_check;
    // Repairs what a killed install left; before any service starts.
    std::function<void()> recover_interrupted_update = startup::recover_interrupted_update;
    // Whether this run updates itself, decided once logging is up (it logs why not).
    std::function<bool()> decide_self_update = decide_self_update_for_this_run;
    // Ends a running check before the process exits.
    std::function<void(platform::StateRegistry&)> stop_update_checks = startup::stop_update_checks;
};

// The whole start-up: settings, services, shared state, the application description, then the
// event loop. Gives the process's exit status: 1 for an unusable app URL or a failed start, 0
// after handing over to the running instance, otherwise the event loop's exit code.
int launch(platform::Builder& builder, const LaunchInputs& inputs);

}  // namespace cpt::startup
