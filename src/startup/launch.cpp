/*
 * Runs the start-up in a fixed order: settings, then services one by one, the shared state, the
 * application description and finally the event loop. Each failure ends it with status 1 and the
 * error on standard error. The logger is installed right after its service is added, so every
 * later step can log. A handover to an already running instance ends with 0 before any shared
 * state exists.
 */
#include "startup/launch.h"

#include <memory>

#include "bridge/commands.h"
#include "bridge/page_scripts.h"
#include "config/app_state.h"
#include "config/bundle_config.h"
#include "config/data_folders.h"
#include "config/settings.h"
#include "links/second_instance.h"
#include "logging/log_folder.h"
#include "logging/shell_logger.h"
#include "startup/offline_page.h"
#include "startup/setup_step.h"
#include "updates/updater_config.h"

namespace cpt::startup {

namespace {

constexpr int kFailedStart = 1;

int fatal(std::ostream& standard_error, const std::string& error) {
    standard_error << "error while running the application: " << error << "\n" << std::flush;
    return kFailedStart;
}

}  // namespace

int launch(platform::Builder& builder, const LaunchInputs& inputs) {
    bool diagnostics = config::decide_diagnostics(inputs.env, inputs.args);
    auto app_url = config::decide_app_url(inputs.env);
    if (!app_url) {
        // An unusable app URL is reported alone, without the prefix that fatal adds.
        inputs.standard_error << app_url.error() << "\n" << std::flush;
        return kFailedStart;
    }
    if (diagnostics) inputs.standard_error << config::kDiagnosticsBanner << "\n" << std::flush;
    // Runs before the service loop, so no service has started while the interrupted install is
    // repaired.
    inputs.recover_interrupted_update();

    const config::BundleConfig& bundle = config::bundle_config();
    using platform::Service;
    // The order matters: the logger comes up inside the loop before the single-instance claim and
    // the remaining services are added.
    for (Service service :
         {Service::GlobalShortcut, Service::Logging, Service::Opener, Service::SingleInstance,
          Service::DeepLink, Service::Notification, Service::Updater, Service::Process}) {
        if (auto added = builder.add_service(service); !added)
            return fatal(inputs.standard_error, added.error());
        if (service == Service::Logging) {
            if (auto logger =
                    logging::install_shell_logger(diagnostics, bundle.identifier, inputs.env);
                !logger)
                return fatal(inputs.standard_error, logger.error());
        }
        if (service == Service::SingleInstance) {
            // The claim is made as soon as its service is added; a handover returns 0, and the
            // services after it in the list are never added.
            auto role = builder.claim_single_instance(bundle.identifier, inputs.args,
                                                      &links::handle_second_instance);
            if (role == platform::InstanceRole::HandedOver) return 0;
        }
    }

    auto state =
        std::make_shared<config::SharedAppState>(config::AppState{app_url->text, diagnostics});
    if (auto managed = builder.state().manage(state); !managed)
        return fatal(inputs.standard_error, managed.error());

    // The update service refuses a configuration it cannot use before anything runs.
    if (auto updater = updates::parse_updater_section(bundle.updater); !updater)
        return fatal(inputs.standard_error, updater.error());

    platform::AppDescription description;
    description.identifier = bundle.identifier;
    description.product_name = bundle.product_name;
    description.deep_link_schemes = bundle.deep_link_schemes;
    description.page_scripts = bridge::core_page_scripts();
    description.assets = &serve_offline_page;
    auto folders = config::engine_folders(bundle.identifier, inputs.env);
    if (!folders) return fatal(inputs.standard_error, folders.error());
    // The window's layout is state in the base-directory sense, like the log beside it; the
    // data folder belongs to the engine alone.
    auto state_folder = logging::log_folder(bundle.identifier, inputs.env);
    // Without a state folder the window's view file is an empty path.
    const std::filesystem::path window_view_file =
        state_folder ? *state_folder / "window.json" : std::filesystem::path();
    description.engine_folders = std::move(*folders);
    description.commands = [product_name = bundle.product_name](platform::App& app,
                                                                const platform::Invocation& call) {
        return bridge::dispatch_command(app, call, product_name);
    };
    // Decided after the service loop, so the reason it logs for not updating goes through the
    // installed logger.
    const bool self_update = inputs.decide_self_update();
    description.setup = [context = SetupContext{app_url->parsed, app_url->text, diagnostics,
                                                self_update, inputs.check_for_updates,
                                                window_view_file}](platform::App& app) {
        return run_setup_step(app, context);
    };

    auto ran = builder.run(std::move(description), &handle_run_event);
    // The process exits next: no check may still be running (or logging) by then.
    inputs.stop_update_checks(builder.state());
    if (!ran) return fatal(inputs.standard_error, ran.error());
    // On success the exit status is the event loop's own exit code.
    return *ran;
}

}  // namespace cpt::startup
