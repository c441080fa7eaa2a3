#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services.h"
#include "platform/state.h"
#include "platform/window.h"
#include "result.h"

namespace cpt::platform {

// The application handle that set-up, commands, menus, shortcuts and links act through.
// Window, tray and listener work happens on the main thread; exit(), restart() and
// run_on_main_thread() may be called from any thread.
class App {
  public:
    virtual ~App() = default;

    virtual std::shared_ptr<Window> get_window(std::string_view label) = 0;
    virtual Result<std::shared_ptr<Window>> create_window(WindowOptions options) = 0;

    virtual StateRegistry& state() = 0;
    virtual Opener& opener() = 0;
    virtual TrayService& tray() = 0;
    virtual Notifier& notifier() = 0;
    virtual ShortcutService& shortcuts() = 0;
    virtual DeepLinkService& deep_links() = 0;

    // Listens to an app-wide event for the life of the process; the payload is JSON text.
    virtual void listen(const std::string& event,
                        std::function<void(const std::string& payload)> handler) = 0;

    // An exit request carrying `code`; the run-event handler sees it and cannot cancel it.
    virtual void exit(int code) = 0;
    // Ends this process through the exit path and starts `executable` with the original arguments.
    virtual void restart(const std::string& executable) = 0;
    virtual void run_on_main_thread(std::function<void()> task) = 0;
};

}  // namespace cpt::platform
