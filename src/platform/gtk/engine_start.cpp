/*
 * Picks the web engine from two environment settings, handing choose_engine the WebKit
 * peer-connection test and the PATH lookup for executables, then builds the chosen engine; an
 * error from choose_engine is returned unchanged through CPT_TRY.
 */
#include "platform/gtk/engine_start.h"

#include "config/environment.h"
#include "platform/chromium/chromium_engine.h"
#include "platform/engine_choice.h"
#include "platform/webkit/webkit_engine.h"

namespace cpt::platform::gtk {

Result<std::unique_ptr<WebEngine>> start_engine(const EngineFolders& folders,
                                                const DesktopIdentity& identity,
                                                std::function<void(int status)> on_fatal) {
    CPT_TRY(auto choice,
            choose_engine(EngineChoiceInputs{
                .engine_setting = config::process_environment("CPT_DESKTOP_ENGINE"),
                .chromium_setting = config::process_environment("CPT_DESKTOP_CHROMIUM"),
                .webkit_can_call = &webkit::WebKitEngine::has_peer_connections,
                .find_executable = &find_executable_on_path,
            }));
    // Chromium tells its version once it runs, and logs it then.
    if (choice.kind == EngineKind::Chromium)
        return std::unique_ptr<WebEngine>(
            std::make_unique<chromium::ChromiumEngine>(chromium::ChromiumEngine::Settings{
                .executable = choice.chromium_executable,
                .folders = folders,
                .identity = identity,
                .on_fatal = std::move(on_fatal),
            }));
    // WebKit is the engine whenever the choice is not Chromium; it does not take on_fatal, and its
    // info is logged at once.
    auto engine = std::make_unique<webkit::WebKitEngine>(folders, identity);
    log_engine_info(engine->info());
    return std::unique_ptr<WebEngine>(std::move(engine));
}

}  // namespace cpt::platform::gtk
