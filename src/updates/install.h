#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <system_error>

#include "result.h"
#include "updates/admin_move.h"
#include "updates/feed_log.h"
#include "updates/install_exchange.h"

namespace cpt::updates {

// Swaps the new bundle with the running one; tests stand in file systems that cannot.
using PathExchange =
    std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)>;

struct InstallSettings {
    AdminMove admin_move = run_admin_move;
    PathExchange exchange = exchange_paths;
    LogSink log = process_log_sink();
};

// Replaces the application bundle with the contents of a verified package (a gzip-compressed tar
// archive with one top-level folder). On success the new bundle is in place and the caller
// restarts; on failure the running bundle is where it was. The two bundles trade places in one
// step, so that whenever the install stops, a complete bundle, old or new, is at its path; on a
// file system that cannot do that, nothing is installed.
Result<void> install_package(std::span<const unsigned char> package,
                             const std::filesystem::path& bundle_path,
                             const InstallSettings& settings = {});

// Called early at every start: removes what a killed install left beside the bundle (the
// bundle itself is whole at every step). Does nothing while another process is installing.
Result<void> recover_interrupted_install(const std::filesystem::path& bundle_path);

}  // namespace cpt::updates
