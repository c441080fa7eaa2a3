#pragma once

#include <string_view>
#include <vector>

#include "platform/services.h"

namespace cpt::tray {

namespace item {
inline constexpr std::string_view kShow = "show";
inline constexpr std::string_view kMuteCall = "mute_call";
inline constexpr std::string_view kUnmuteCall = "unmute_call";
inline constexpr std::string_view kEndCall = "end_call";
inline constexpr std::string_view kCheckUpdates = "check_updates";
inline constexpr std::string_view kOpenLogs = "open_logs";
inline constexpr std::string_view kDevtools = "devtools";
inline constexpr std::string_view kQuit = "quit";
}  // namespace item

// The tray menu, top to bottom, for the diagnostics flag and the page's last call state.
// `muted` only matters while a call is active. `update_check` is false for a run that does not
// update itself, which then offers no "Check for updates…".
std::vector<platform::MenuItem> tray_menu(bool diagnostics, bool call_active, bool muted,
                                          bool update_check = true);

}  // namespace cpt::tray
