/*
 * TrayController holds the page's call state in two guarded flags, rebuilds the tray menu on each
 * report, and keeps a queue of tasks waiting for the call to end. hooks_mutex_ guards that queue
 * and the update-check hook. setup_tray creates the icon and registers the controller in the state
 * registry both as itself and as the bridge's call-state receiver. Menu choices and icon clicks
 * are routed through handle_menu_item and handle_icon_event.
 */
#include "tray/tray_controller.h"

#include "platform/log_directory.h"
#include "tray/tray_menu.h"
#include "window/call_control.h"
#include "window/main_window.h"

namespace cpt::tray {

TrayController::TrayController(std::shared_ptr<platform::TrayIcon> tray, bool diagnostics,
                               bool update_check)
    : tray_(std::move(tray)), diagnostics_(diagnostics), update_check_offered_(update_check) {}

Result<void> TrayController::apply_call_state(const bridge::TrayCallStatePayload& state) {
    // If storing active fails, the report stops here and neither muted nor the menu is touched.
    CPT_TRY_VOID(active_.store(state.active));
    // Whoever waits for the call to end must hear of it even when the rest of the report fails.
    run_waiters_if_inactive();
    CPT_TRY_VOID(muted_.store(state.muted));

    // The menu is built from the values read back, each falling back to false if its load fails.
    const bool active = active_.load_or(false);
    const bool muted = muted_.load_or(false);
    return tray_->set_menu(tray_menu(diagnostics_, active, muted, update_check_offered_));
}

bool TrayController::call_active() const {
    return active_.load_or(false);
}

void TrayController::when_call_inactive(std::function<void()> task) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(hooks_mutex_);
        // Each waiter gets an id, so this call can later take back only its own task.
        id = next_waiter_id_++;
        waiters_.emplace_back(id, std::move(task));
    }
    // Queued before looking, so a report that ends the call meanwhile still finds the task.
    if (call_active()) return;
    std::function<void()> mine;
    {
        std::lock_guard lock(hooks_mutex_);
        // The task may already be gone: a report that ended the call between the check and this
        // lock has run it, leaving `mine` empty so it never runs twice.
        for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
            if (it->first != id) continue;
            mine = std::move(it->second);
            waiters_.erase(it);
            break;
        }
    }
    // Runs outside the lock, so the task can take hooks_mutex_ again without deadlocking on the
    // non-recursive mutex.
    if (mine) mine();
}

void TrayController::run_waiters_if_inactive() {
    if (call_active()) return;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> ready;
    {
        std::lock_guard lock(hooks_mutex_);
        // Swapping empties the queue under the lock; the tasks then run after release, each once.
        ready.swap(waiters_);
    }
    for (auto& [id, task] : ready) task();
}

void TrayController::set_update_check(std::function<void(platform::App&)> check) {
    std::lock_guard lock(hooks_mutex_);
    update_check_ = std::move(check);
}

void TrayController::request_update_check(platform::App& app) const {
    std::function<void(platform::App&)> check;
    {
        std::lock_guard lock(hooks_mutex_);
        // Copied under the lock and called outside it, so the check itself may call
        // set_update_check without deadlocking.
        check = update_check_;
    }
    if (check) check(app);
}

Result<void> setup_tray(platform::App& app, bool diagnostics, bool update_check) {
    platform::TrayOptions options;
    options.menu = tray_menu(diagnostics, false, false, update_check);
    options.tooltip = "Counselport";
    options.on_menu_item = [&app](const std::string& item_id) { handle_menu_item(app, item_id); };
    options.on_icon_event = [&app](const platform::TrayIconEvent& event) {
        handle_icon_event(app, event);
    };
    CPT_TRY(auto icon, app.tray().create(std::move(options)));
    // Registered twice, as itself for the window, the updater and the menu, and as the bridge's
    // receiver of reports.
    auto controller = std::make_shared<TrayController>(icon, diagnostics, update_check);
    CPT_TRY_VOID(app.state().manage(controller));
    return app.state().manage<bridge::CallStateReceiver>(controller);
}

void handle_menu_item(platform::App& app, const std::string& item_id) {
    if (item_id == item::kShow) {
        (void)window::focus_main_window(app);
    } else if (item_id == item::kMuteCall || item_id == item::kUnmuteCall) {
        (void)window::dispatch_call_control_to_webview(app, window::kToggleMute);
    } else if (item_id == item::kEndCall) {
        (void)window::dispatch_call_control_to_webview(app, window::kEndCall);
    } else if (item_id == item::kCheckUpdates) {
        if (auto controller = app.state().get<TrayController>()) {
            controller->request_update_check(app);
        }
    } else if (item_id == item::kOpenLogs) {
        (void)platform::open_log_directory(app);
    } else if (item_id == item::kDevtools) {
        window::toggle_devtools(app);
    } else if (item_id == item::kQuit) {
        // Exit code 0 means handle_run_event lets this request through instead of hiding the
        // window.
        app.exit(0);
    }
}

void handle_icon_event(platform::App& app, const platform::TrayIconEvent& event) {
    // Only the release of the left button focuses the window; presses and other buttons are
    // ignored.
    const bool left_click_released = event.kind == platform::TrayIconEvent::Kind::Click &&
                                     event.button == platform::MouseButton::Left &&
                                     event.button_state == platform::MouseButtonState::Up;
    if (left_click_released) (void)window::focus_main_window(app);
}

}  // namespace cpt::tray
