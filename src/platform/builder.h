#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/data_folders.h"
#include "platform/app.h"
#include "platform/app_local.h"
#include "platform/bridge.h"
#include "result.h"

namespace cpt::platform {

// Services of the platform, in the order the launch sequence registers them.
enum class Service {
    GlobalShortcut,
    Logging,
    Opener,
    SingleInstance,
    DeepLink,
    Notification,
    Updater,
    Process,
};

struct RunEvent {
    enum class Kind { Ready, ExitRequested, Other } kind = Kind::Other;
    // Set for exit requests that the shell asked for itself (Quit, restart).
    std::optional<int> exit_code;
    // The handler sets this to keep the application running (only honoured without a code).
    bool prevent_exit = false;
};

using SetupHook = std::function<Result<void>(App&)>;
using RunEventHandler = std::function<void(App&, RunEvent&)>;
using SecondInstanceHandler =
    std::function<void(App&, std::vector<std::string> args, std::string cwd)>;
using CommandHandler = std::function<CommandOutcome(App&, const Invocation&)>;
using AssetHandler = std::function<AssetResponse(const std::string& path)>;

using EngineFolders = config::EngineFolders;

// What the shell hands to the platform before the event loop runs.
struct AppDescription {
    std::string identifier;  // also the single-instance rendezvous name
    std::string product_name;
    std::vector<std::string> deep_link_schemes;
    std::vector<std::string> page_scripts;  // injected into every page and frame
    AssetHandler assets;                    // serves the app-local origin
    EngineFolders engine_folders;
    CommandHandler commands;
    SetupHook setup;
};

enum class InstanceRole { Primary, HandedOver, Independent };

// The desktop web-view shell: registers services, then builds and runs the application.
class Builder {
  public:
    virtual ~Builder() = default;

    // Records a service; the platform starts it with the application. Fails when the service
    // cannot be set up on this system.
    virtual Result<void> add_service(Service service) = 0;

    // Finds out whether another copy runs. When it does, hands over `args` and the working
    // directory and answers HandedOver: the caller then ends with status 0. Hand-overs to the
    // primary reach `handler` one at a time, in order, on the main thread.
    virtual InstanceRole claim_single_instance(const std::string& identifier,
                                               const std::vector<std::string>& args,
                                               SecondInstanceHandler handler) = 0;

    virtual StateRegistry& state() = 0;

    // Builds the application and runs its event loop; returns the exit code.
    virtual Result<int> run(AppDescription description, RunEventHandler on_run_event) = 0;
};

}  // namespace cpt::platform
