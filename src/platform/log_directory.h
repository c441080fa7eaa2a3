#pragma once

#include "platform/app.h"
#include "result.h"

namespace cpt::platform {

// Creates the log folder when missing and shows it with the system's default handler, without
// waiting for it.
Result<void> open_log_directory(App& app);

}  // namespace cpt::platform
