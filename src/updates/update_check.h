#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "result.h"
#include "updates/feed.h"
#include "updates/feed_log.h"
#include "updates/target.h"
#include "updates/updater_config.h"

namespace cpt::updates {

// The package half of the update service as the check uses it.
class UpdateInstaller {
  public:
    virtual ~UpdateInstaller() = default;
    // Downloads the package, checks it against its signature and puts it in place of the bundle.
    virtual Result<void> download_and_install(const UpdateRecord& update) = 0;
};

// How the shell's checks are wired; `locate_bundle`, `installer` and `restart` must be set.
struct UpdateCheckSettings {
    UpdaterConfig config;
    std::string running_version;
    Target target = current_target();
    BundleLocator locate_bundle;
    std::shared_ptr<UpdateInstaller> installer;
    // Ends this process and starts the installed release.
    std::function<void()> restart;
    // Runs the given restart at once, or as soon as the page no longer reports an active call,
    // so that an update never cuts a call short. When empty the restart runs at once.
    std::function<void(std::function<void()> restart)> when_no_call_active;
    LogSink log = process_log_sink();
};

// One check: build the updater, ask the feed, and when a newer release applies announce it,
// install it and hand the restart to the call gate. Yields the installed release, or none when
// the feed announced nothing newer.
Result<std::optional<UpdateRecord>> run_update_check(const UpdateCheckSettings& settings);

// The handle through which the shell starts checks. Copies share one record of whether a check
// is running: the start-up check and the tray item use copies of the same handle.
class UpdateChecker {
  public:
    explicit UpdateChecker(UpdateCheckSettings settings);

  private:
    friend bool check_for_app_updates(UpdateChecker checker);
    struct Shared {
        UpdateCheckSettings settings;
        std::atomic<bool> running = false;
    };
    std::shared_ptr<Shared> shared_;
};

// Starts a check in the background and returns at once; the check is never waited for. A request
// while a check runs, or after one installed a release that waits for its restart, is ignored
// and yields false: two checks reaching the install would both replace the bundle.
bool check_for_app_updates(UpdateChecker checker);

}  // namespace cpt::updates
