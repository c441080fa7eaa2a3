#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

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
// the feed announced nothing newer. A requested stop ends its transfers and skips what is left.
Result<std::optional<UpdateRecord>> run_update_check(const UpdateCheckSettings& settings,
                                                     std::stop_token stop = {});

inline constexpr char kCheckStoppedMessage[] = "the check was stopped as the shell quits";

// The handle through which the shell starts checks. Copies share one record of whether a check
// is running: the start-up check and the tray item use copies of the same handle. The check runs
// on a worker that the last copy stops and joins, so that no check outlives the shell's exit
// (the process logger, among others, is gone once exit has begun).
class UpdateChecker {
  public:
    explicit UpdateChecker(UpdateCheckSettings settings);

    // Ends a running check (its transfers stop within a second) and waits for it; later
    // requests are ignored. Called before the process exits.
    void stop_and_wait() const;

  private:
    friend bool check_for_app_updates(UpdateChecker checker);
    struct Shared {
        explicit Shared(UpdateCheckSettings settings) : settings(std::move(settings)) {}
        ~Shared();
        UpdateCheckSettings settings;
        std::mutex mutex;  // guards the three members below
        bool running = false;
        bool stopped = false;
        std::jthread worker;
    };
    std::shared_ptr<Shared> shared_;
};

// Starts a check in the background and returns at once; the check is never waited for. A request
// while a check runs, after one installed a release that waits for its restart, or once the
// checks were stopped, is ignored and yields false: two checks reaching the install would both
// replace the bundle.
bool check_for_app_updates(UpdateChecker checker);

}  // namespace cpt::updates
