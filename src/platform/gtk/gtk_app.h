/*
 * Declares the GTK application object, which owns the platform services, the web engine, the
 * labelled windows and the GLib main loop, and exposes them through the App interface. run() opens
 * the display, starts the engine and spins the loop, and set-up runs first on that loop. Launches
 * handed over from later processes wait in hand_overs_ until set_up_ is true. Signals, exit() and
 * the last window closing all go through request_exit, and the run-event handler can prevent an
 * exit only when no exit code was given.
 */
#pragma once

#include <glib.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/app.h"
#include "platform/builder.h"
#include "platform/gtk/freedesktop_notifier.h"
#include "platform/gtk/gio_opener.h"
#include "platform/gtk/sni_tray.h"
#include "platform/gtk/start_deep_links.h"
#include "platform/gtk/x11_shortcuts.h"
#include "platform/web_engine.h"

namespace cpt::platform::gtk {

// The running application: its windows, services and event loop. Nothing here touches the
// display before run().
class GtkApp : public App {
  public:
    GtkApp() = default;
    GtkApp(const GtkApp&) = delete;
    GtkApp& operator=(const GtkApp&) = delete;

    std::shared_ptr<Window> get_window(std::string_view label) override;
    Result<std::shared_ptr<Window>> create_window(WindowOptions options) override;

    StateRegistry& state() override { return state_; }
    Opener& opener() override { return opener_; }
    TrayService& tray() override { return tray_; }
    Notifier& notifier() override { return notifier_; }
    ShortcutService& shortcuts() override { return shortcuts_; }
    DeepLinkService& deep_links() override { return deep_links_; }
    // The same object as deep_links() with its concrete type, so the builder can set the start
    // links before run().
    StartDeepLinks& start_deep_links() { return deep_links_; }

    void listen(const std::string& event,
                std::function<void(const std::string& payload)> handler) override;
    void exit(int code) override;
    void restart(const std::string& executable) override;
    void run_on_main_thread(std::function<void()> task) override;

    void set_second_instance_handler(SecondInstanceHandler handler);
    // Queues a later launch's command line; it reaches the handler once set-up is done.
    void hand_over(std::vector<std::string> args, std::string cwd);

    // Runs set-up and the event loop until an exit request goes through.
    Result<int> run(AppDescription description, RunEventHandler on_run_event);
    // The executable a restart asked for, once run() has returned.
    const std::optional<std::string>& restart_executable() const { return restart_executable_; }

  private:
    void run_setup();
    void request_exit(std::optional<int> code);
    void quit(int code);
    void deliver_hand_overs();
    void window_destroyed(const std::string& label);

    StateRegistry state_;
    GioOpener opener_;
    SniTrayService tray_;
    FreedesktopNotifier notifier_;
    X11ShortcutService shortcuts_;
    StartDeepLinks deep_links_;

    AppDescription description_;
    RunEventHandler on_run_event_;
    std::unique_ptr<WebEngine> engine_;
    // Keyed by label; std::less<> lets get_window look up a string_view without building a string.
    // Entries leave in window_destroyed, and run() empties the map before it resets the engine.
    std::map<std::string, std::shared_ptr<Window>, std::less<>> windows_;
    std::multimap<std::string, std::function<void(const std::string&)>> listeners_;

    SecondInstanceHandler second_instance_;
    // Each entry is one later launch's arguments and working directory, in arrival order.
    std::deque<std::pair<std::vector<std::string>, std::string>> hand_overs_;
    bool set_up_ = false;
    // True while deliver_hand_overs drains the queue, so a nested hand_over only queues its entry.
    bool delivering_ = false;

    // Null until run() creates the loop; create_window refuses while it is null.
    GMainLoop* loop_ = nullptr;
    int exit_code_ = 0;
    // Set when the description's setup fails; run() then returns this as an error instead of the
    // exit code.
    std::optional<std::string> setup_failure_;
    std::optional<std::string> restart_executable_;
};

}  // namespace cpt::platform::gtk
