#include "startup/update_service.h"

#include <memory>

#include "startup/bundle_config.h"
#include "tray/tray_controller.h"
#include "updates/bundle_locator.h"
#include "updates/download_and_install.h"
#include "updates/install.h"
#include "updates/semver.h"
#include "updates/update_check.h"
#include "updates/updater_config.h"

namespace cpt::startup {

namespace {

// Downloads, verifies and installs an announced release in place of the running bundle.
class BundleInstaller : public updates::UpdateInstaller {
  public:
    explicit BundleInstaller(std::string public_key) : public_key_(std::move(public_key)) {}

    Result<void> download_and_install(const updates::UpdateRecord& update) override {
        updates::PackageSource source{update.download_url, update.signature, {}};
        for (const auto& header : update.request.headers)
            source.headers.emplace_back(header.name, header.value);
        // The package is fetched as the feed was: same user agent, time-out and proxy.
        updates::DownloadSettings settings;
        if (auto running = updates::parse_semver(update.running_version))
            settings.user_agent = updates::updater_user_agent(*running);
        settings.timeout = update.request.timeout;
        settings.proxy = update.request.proxy;
        return updates::download_and_install(source, public_key_, update.bundle_path, {}, settings);
    }

  private:
    std::string public_key_;
};

updates::UpdateCheckSettings settings_for(platform::App& app, updates::UpdaterConfig config) {
    updates::UpdateCheckSettings settings;
    settings.installer = std::make_shared<BundleInstaller>(config.pubkey);
    settings.config = std::move(config);
    settings.running_version = bundle_config().version;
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

}  // namespace

void start_update_check(platform::App& app) {
    auto checker = app.state().get<updates::UpdateChecker>();
    if (!checker) {
        // The section passed this parse at start; the launch refuses to run otherwise.
        auto config = updates::parse_updater_section(bundle_config().updater);
        if (!config) return;
        checker = std::make_shared<updates::UpdateChecker>(settings_for(app, std::move(*config)));
        static_cast<void>(app.state().manage(checker));
    }
    static_cast<void>(updates::check_for_app_updates(*checker));
}

void recover_interrupted_update() {
    if (auto bundle = updates::locate_running_bundle())
        static_cast<void>(updates::recover_interrupted_install(*bundle));
}

}  // namespace cpt::startup
