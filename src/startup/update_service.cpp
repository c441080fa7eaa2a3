#include "startup/update_service.h"

#include <memory>

#include "config/bundle_config.h"
#include "logging/logging.h"
#include "tray/tray_controller.h"
#include "updates/bundle_locator.h"
#include "updates/download_and_install.h"
#include "updates/install.h"
#include "updates/self_update_rule.h"
#include "updates/update_check.h"
#include "updates/updater_config.h"

namespace cpt::startup {

namespace {

// Downloads, verifies and installs an announced release in place of the running bundle.
class BundleInstaller : public updates::UpdateInstaller {
  public:
    BundleInstaller(std::string public_key, std::string identifier, std::string platform)
        : public_key_(std::move(public_key)),
          identifier_(std::move(identifier)),
          platform_(std::move(platform)) {}

    Result<void> download_and_install(const updates::UpdateRecord& update) override {
        const updates::PackageSource source{update.download_url, update.signature,
                                            update.request.headers};
        // The package is fetched as the feed was: same headers, user agent, time-out and proxy.
        updates::DownloadSettings settings;
        settings.user_agent = updates::updater_user_agent(update.running_version);
        settings.timeout = update.request.timeout;
        settings.proxy = update.request.proxy;
        settings.limits = update.request.limits;
        const updates::ExpectedRelease expected{identifier_, update.version, platform_,
                                                update.running_version};
        return updates::download_and_install(source, public_key_, expected, update.bundle_path, {},
                                             settings);
    }

  private:
    std::string public_key_;
    std::string identifier_;
    std::string platform_;
};

updates::UpdateCheckSettings settings_for(platform::App& app, updates::UpdaterConfig updater) {
    updates::UpdateCheckSettings settings;
    // The release's identity names the short platform key, the one every package kind shares.
    settings.installer =
        std::make_shared<BundleInstaller>(updater.pubkey, config::bundle_config().identifier,
                                          updates::platform_keys(updates::current_target()).back());
    settings.config = std::move(updater);
    settings.running_version = config::bundle_config().version;
    settings.locate_bundle = &updates::locate_running_bundle;
    // Taken before any install: once the bundles have traded places, the system names the
    // running executable by where the old bundle went, and that is deleted.
    settings.restart = [&app, executable = updates::running_executable_path()] {
        // Without its own path the shell cannot start the new release; the update is in place
        // and the next start runs it.
        if (executable) app.restart(executable->string());
    };
    // A restart never cuts a call short: it waits until the page reports the call ended.
    settings.when_no_call_active = [&app](std::function<void()> restart) {
        app.run_on_main_thread([&app, restart = std::move(restart)]() mutable {
            if (auto tray = app.state().get<tray::TrayController>())
                tray->when_call_inactive(std::move(restart));
            else
                restart();
        });
    };
    return settings;
}

updates::SelfUpdateDecision self_update_decision() {
    auto executable = updates::running_executable_path();
    if (!executable)
        return {false,
                "updates are off: the running executable cannot be found: " + executable.error()};
    auto bundle = updates::bundle_path_for_executable(*executable);
    const auto identity =
        bundle ? updates::read_bundle_identity(*bundle)
               : Result<std::optional<updates::BundleIdentity>>(Error{bundle.error()});
    return updates::decide_self_update(identity, *executable, config::bundle_config().identifier);
}

}  // namespace

bool decide_self_update_for_this_run() {
    const auto decision = self_update_decision();
    if (!decision.allowed) logging::info(logging::kShellTarget, decision.reason);
    return decision.allowed;
}

void start_update_check(platform::App& app) {
    auto checker = app.state().get<updates::UpdateChecker>();
    if (!checker) {
        // The section passed this parse at start; the launch refuses to run otherwise.
        auto updater = updates::parse_updater_section(config::bundle_config().updater);
        if (!updater) return;
        checker = std::make_shared<updates::UpdateChecker>(settings_for(app, std::move(*updater)));
        static_cast<void>(app.state().manage(checker));
    }
    static_cast<void>(updates::check_for_app_updates(*checker));
}

void stop_update_checks(platform::StateRegistry& state) {
    if (auto checker = state.get<updates::UpdateChecker>()) checker->stop_and_wait();
}

void recover_interrupted_update() {
    // Only a folder that is the application's own bundle may be repaired in place.
    if (!self_update_decision().allowed) return;
    if (auto bundle = updates::locate_running_bundle())
        static_cast<void>(updates::recover_interrupted_install(*bundle));
}

}  // namespace cpt::startup
