#pragma once

#include "platform/app.h"
#include "platform/state.h"

namespace cpt::startup {

// Whether this run may replace its own bundle: only a bundle folder whose identity file names
// this product, and not one the system's package manager owns. When not, logs one info line
// saying why, and the shell neither checks nor offers "Check for updates…".
bool decide_self_update_for_this_run();

// Starts an update check in the background and returns at once; a request while a check runs is
// ignored. The start-up check and the tray's "Check for updates…" share one updater, built from
// the bundle configuration on first use. Failures are logged by the check itself.
void start_update_check(platform::App& app);

// Ends a running check and waits for it; called before the process exits.
void stop_update_checks(platform::StateRegistry& state);

// Puts the running application back together after an install that was killed part-way, and
// clears what it left beside the bundle. Run early at every start; a failure leaves things as
// they are and the start goes on.
void recover_interrupted_update();

}  // namespace cpt::startup
