#include "platform/gtk/gtk_app.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include "platform/gtk/engine_start.h"
#include "platform/gtk/session_bus.h"

namespace cpt::platform::gtk {

namespace {

// Exit statuses of a shell ended by a signal, as shells report them (128 + signal number).
constexpr int kInterruptedStatus = 128 + SIGINT;
constexpr int kTerminatedStatus = 128 + SIGTERM;

gboolean run_task(gpointer task) {
    (*static_cast<std::function<void()>*>(task))();
    return G_SOURCE_REMOVE;
}

void delete_task(gpointer task) {
    delete static_cast<std::function<void()>*>(task);
}

}  // namespace

std::shared_ptr<Window> GtkApp::get_window(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return nullptr;
    return it->second;
}

Result<std::shared_ptr<Window>> GtkApp::create_window(WindowOptions options) {
    if (!loop_) return fail("windows can only be created while the application runs");
    if (windows_.contains(options.label))
        return fail("a window labelled " + options.label + " already exists");
    std::string label = options.label;
    WindowWiring wiring{
        .page_scripts = description_.page_scripts,
        .on_call = [this](const Invocation& call) -> CommandOutcome {
            if (!description_.commands) return kCommandNotHandled;
            return description_.commands(*this, call);
        },
        .on_destroyed = [this](const std::string& label) { window_destroyed(label); },
    };
    CPT_TRY(auto window, engine_->create_window(std::move(options), std::move(wiring)));
    windows_.emplace(label, window);
    return window;
}

void GtkApp::listen(const std::string& event,
                    std::function<void(const std::string& payload)> handler) {
    listeners_.emplace(event, std::move(handler));
}

void GtkApp::exit(int code) {
    run_on_main_thread([this, code] { request_exit(code); });
}

void GtkApp::restart(const std::string& executable) {
    run_on_main_thread([this, executable] {
        restart_executable_ = executable;
        request_exit(0);
    });
}

void GtkApp::run_on_main_thread(std::function<void()> task) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                    delete_task);
}

void GtkApp::set_second_instance_handler(SecondInstanceHandler handler) {
    second_instance_ = std::move(handler);
}

void GtkApp::hand_over(std::vector<std::string> args, std::string cwd) {
    hand_overs_.emplace_back(std::move(args), std::move(cwd));
    deliver_hand_overs();
}

void GtkApp::deliver_hand_overs() {
    // A hand-over that arrives while the handler runs (it may spin the loop) waits its turn.
    if (!set_up_ || delivering_) return;
    delivering_ = true;
    while (!hand_overs_.empty()) {
        auto [args, cwd] = std::move(hand_overs_.front());
        hand_overs_.pop_front();
        if (second_instance_) second_instance_(*this, std::move(args), std::move(cwd));
    }
    delivering_ = false;
}

Result<int> GtkApp::run(AppDescription description, RunEventHandler on_run_event) {
    // The desktop shows this name for the application (notifications, window lists); without it
    // GLib falls back to the executable's file name.
    if (!description.product_name.empty()) g_set_application_name(description.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    description_ = std::move(description);
    on_run_event_ = std::move(on_run_event);
    // Built once from the description: GLib's default application, which the tray and the
    // notifications once read it from, is gone whenever this copy runs without the
    // single-instance service.
    DesktopIdentity identity = desktop_identity(description_.product_name, description_.identifier);
    tray_.set_identity(identity);
    notifier_.set_identity(identity);
    CPT_TRY(engine_, start_engine(description_.engine_folders, identity,
                                  [this](int status) { exit(status); }));
    if (description_.assets) engine_->serve_app_local(description_.assets);

    loop_ = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(
        SIGINT,
        [](gpointer app) -> gboolean {
            static_cast<GtkApp*>(app)->request_exit(kInterruptedStatus);
            return G_SOURCE_CONTINUE;
        },
        this);
    g_unix_signal_add(
        SIGTERM,
        [](gpointer app) -> gboolean {
            static_cast<GtkApp*>(app)->request_exit(kTerminatedStatus);
            return G_SOURCE_CONTINUE;
        },
        this);
    // Set-up goes before anything else the loop has queued, hand-overs included.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer app) -> gboolean {
            static_cast<GtkApp*>(app)->run_setup();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_main_loop_run(loop_);
    // The engine ends cleanly before the process does: a browser writes its profile (the
    // user's sessions) as it closes.
    std::map<std::string, std::shared_ptr<Window>, std::less<>> closing = std::move(windows_);
    closing.clear();
    engine_.reset();
    // Answers to bus calls (the tray menu's Quit among them) may still wait in the connection's
    // queue when the loop ends; they go out before the process does.
    flush_shared_session_bus();

    if (setup_failure_) return fail(*setup_failure_);
    return exit_code_;
}

void GtkApp::run_setup() {
    if (description_.setup) {
        if (auto done = description_.setup(*this); !done) {
            setup_failure_ = "Failed to setup app: " + done.error();
            quit(1);
            return;
        }
    }
    set_up_ = true;
    RunEvent ready{.kind = RunEvent::Kind::Ready, .exit_code = std::nullopt, .prevent_exit = false};
    if (on_run_event_) on_run_event_(*this, ready);
    deliver_hand_overs();
}

void GtkApp::request_exit(std::optional<int> code) {
    RunEvent event{.kind = RunEvent::Kind::ExitRequested, .exit_code = code, .prevent_exit = false};
    if (on_run_event_) on_run_event_(*this, event);
    if (!code && event.prevent_exit && get_window("main")) return;
    quit(code.value_or(0));
}

void GtkApp::quit(int code) {
    exit_code_ = code;
    g_main_loop_quit(loop_);
}

void GtkApp::window_destroyed(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // The registry may hold the last reference; keep the window alive until its own
    // destroy handler has returned.
    std::shared_ptr<Window> closing = std::move(it->second);
    windows_.erase(it);
    run_on_main_thread([closing] {});
    if (windows_.empty()) request_exit(std::nullopt);
}

}  // namespace cpt::platform::gtk
