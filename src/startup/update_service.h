#pragma once

#include "platform/app.h"

namespace cpt::startup {

// Starts an update check in the background and returns at once; a request while a check runs is
// ignored. The start-up check and the tray's "Check for updates…" share one updater, built from
// the bundle configuration on first use. Failures are logged by the check itself.
void start_update_check(platform::App& app);

// Puts the running application back together after an install that was killed part-way, and
// clears what it left beside the bundle. Run early at every start; a failure leaves things as
// they are and the start goes on.
void recover_interrupted_update();

}  // namespace cpt::startup
