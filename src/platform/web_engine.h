#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bridge.h"
#include "platform/builder.h"
#include "platform/window.h"
#include "result.h"

namespace cpt::platform {

// Everything a web engine must supply for the shell's main window. The rest of a desktop
// backend (event loop, tray, notifications, single instance, shortcuts, opener) does not depend
// on the engine.

// What the engine is, for the start-up log.
struct EngineInfo {
    std::string name;     // "WebKitGTK", "Chromium"
    std::string version;  // the engine's own version text
    bool calls_available = false;
    // Why calls are not available; empty when they are.
    std::string calls_unavailable_reason;
};

// Writes the start-up lines about the engine: which one runs, its version, and whether calls are
// available (and why not, when they are not).
void log_engine_info(const EngineInfo& info);

// How a window reaches the rest of the shell.
struct WindowWiring {
    // Injected at document start into every frame, in the page's own world.
    std::vector<std::string> page_scripts;
    // Answers one page call; the window and web-view labels are already filled in.
    std::function<CommandOutcome(const Invocation&)> on_call;
    // Told once, after the user closed the window; the window is dead from then on.
    std::function<void(const std::string& label)> on_destroyed;
};

class WebEngine {
  public:
    virtual ~WebEngine() = default;
    virtual const EngineInfo& info() const = 0;
    // Serves the app-local origin from `assets` for every window created afterwards.
    virtual void serve_app_local(AssetHandler assets) = 0;
    // A top-level window holding one web view on `options.url`, with the page bridge, the page
    // scripts, the navigation and permission handlers in place before the first page runs.
    virtual Result<std::shared_ptr<Window>> create_window(WindowOptions options,
                                                          WindowWiring wiring) = 0;
};

}  // namespace cpt::platform
