#pragma once

#include <filesystem>
#include <span>

#include "result.h"
#include "updates/admin_move.h"
#include "updates/feed_log.h"

namespace cpt::updates {

struct InstallSettings {
    AdminMove admin_move = run_admin_move;
    LogSink log = process_log_sink();
};

// Replaces the application bundle with the contents of a verified package (a gzip-compressed tar
// archive with one top-level folder). On success the new bundle is in place and the caller
// restarts; on failure the running bundle is where it was.
Result<void> install_package(std::span<const unsigned char> package,
                             const std::filesystem::path& bundle_path,
                             const InstallSettings& settings = {});

// Called early at every start: when an install was killed after it moved the running bundle
// aside, puts the bundle back, then removes what a killed install left behind. Does nothing
// while another process is installing.
Result<void> recover_interrupted_install(const std::filesystem::path& bundle_path);

}  // namespace cpt::updates
