#include "platform/gtk/engine_start.h"

#include "platform/chromium/chromium_engine.h"
#include "platform/engine_choice.h"
#include "platform/webkit/webkit_engine.h"
#include "startup/environment.h"
#include "startup/logging.h"

namespace cpt::platform::gtk {

namespace {

void log_engine(const EngineInfo& info) {
    logging::info(logging::kShellTarget,
                  "web engine: " + info.name + " " + info.version +
                      (info.calls_available ? ", calls available" : ", calls not available"));
    if (!info.calls_available)
        logging::warn(logging::kShellTarget,
                      "calls are not available: " + info.calls_unavailable_reason);
}

}  // namespace

Result<std::unique_ptr<WebEngine>> start_engine(const EngineFolders& folders,
                                                const std::string& identifier,
                                                std::function<void(int status)> on_fatal) {
    auto choice = choose_engine(EngineChoiceInputs{
        .engine_setting = startup::process_environment("CPT_DESKTOP_ENGINE"),
        .chromium_setting = startup::process_environment("CPT_DESKTOP_CHROMIUM"),
        .webkit_can_call = webkit::WebKitEngine::has_peer_connections(),
        .find_executable = &find_executable_on_path,
    });
    if (!choice) return fail(choice.error());
    std::unique_ptr<WebEngine> engine;
    if (choice->kind == EngineKind::Chromium)
        engine = std::make_unique<chromium::ChromiumEngine>(chromium::ChromiumEngine::Settings{
            .executable = choice->chromium_executable,
            .folders = folders,
            .window_class = identifier,
            .on_fatal = std::move(on_fatal),
        });
    else
        engine = std::make_unique<webkit::WebKitEngine>(folders);
    log_engine(engine->info());
    return engine;
}

}  // namespace cpt::platform::gtk
