#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bridge/call_state_payload.h"
#include "guarded.h"
#include "platform/app.h"
#include "result.h"

namespace cpt::tray {

inline constexpr std::string_view kTrayStateLockPoisoned = "tray state lock poisoned";

// Keeps the call state that the page reports, and the tray icon whose menu mirrors it.
class TrayController : public bridge::CallStateReceiver {
  public:
    TrayController(std::shared_ptr<platform::TrayIcon> tray, bool diagnostics,
                   bool update_check = true);

    // Stores the reported state and rebuilds the menu, also when nothing changed.
    Result<void> apply_call_state(const bridge::TrayCallStatePayload& state) override;

    bool diagnostics() const { return diagnostics_; }

    // For the updater, which must not restart the shell in the middle of a call.
    bool call_active() const;
    // Runs `task` now when no call is active, else once a report ends the call (on the thread
    // that delivered that report).
    void when_call_inactive(std::function<void()> task);

    // What "Check for updates…" starts; wired by the start-up to the updater.
    void set_update_check(std::function<void(platform::App&)> check);
    void request_update_check(platform::App& app) const;

    Guarded<bool>& active_flag_for_testing() { return active_; }
    Guarded<bool>& muted_flag_for_testing() { return muted_; }

  private:
    void run_waiters_if_inactive();

    std::shared_ptr<platform::TrayIcon> tray_;
    Guarded<bool> active_{false, std::string(kTrayStateLockPoisoned)};
    Guarded<bool> muted_{false, std::string(kTrayStateLockPoisoned)};
    const bool diagnostics_;
    const bool update_check_offered_;

    mutable std::mutex hooks_mutex_;
    std::function<void(platform::App&)> update_check_;
    std::uint64_t next_waiter_id_ = 0;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> waiters_;
};

// Creates the tray icon with its first menu, then the controller, registered in the app's
// state registry as std::shared_ptr<TrayController> and as the bridge's receiver of call-state
// reports. Without `update_check` the menu never
// offers "Check for updates…".
Result<void> setup_tray(platform::App& app, bool diagnostics, bool update_check = true);

// What choosing a menu item and clicking the icon do; failures of the actions are discarded.
void handle_menu_item(platform::App& app, const std::string& item_id);
void handle_icon_event(platform::App& app, const platform::TrayIconEvent& event);

}  // namespace cpt::tray
