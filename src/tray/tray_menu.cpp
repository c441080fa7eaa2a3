/*
 * Builds the tray menu from the current flags in a fixed order: show, the call controls while a
 * call is active, check for updates, log folder, developer tools, quit.
 */
#include "tray/tray_menu.h"

#include <string>

namespace cpt::tray {

namespace {
platform::MenuItem make_item(std::string_view id, std::string_view text) {
    return {std::string(id), std::string(text)};
}
}  // namespace

std::vector<platform::MenuItem> tray_menu(bool diagnostics, bool call_active, bool muted,
                                          bool update_check) {
    // For example, a diagnostic session with an active, unmuted call gets six items: Show, Mute
    // microphone, End call, Open log folder…, Developer tools, Quit.
    std::vector<platform::MenuItem> menu;
    menu.push_back(make_item(item::kShow, "Show Counselport"));
    if (call_active) {
        // A single item flips its id and text with the muted state; handle_menu_item sends the
        // same toggle for both ids.
        menu.push_back(muted ? make_item(item::kUnmuteCall, "Unmute microphone")
                             : make_item(item::kMuteCall, "Mute microphone"));
        menu.push_back(make_item(item::kEndCall, "End call"));
    }
    // The updater stays out of diagnostic sessions, which get the inspector instead.
    if (!diagnostics && update_check)
        menu.push_back(make_item(item::kCheckUpdates, "Check for updates\u2026"));
    menu.push_back(make_item(item::kOpenLogs, "Open log folder\u2026"));
    if (diagnostics) menu.push_back(make_item(item::kDevtools, "Developer tools"));
    menu.push_back(make_item(item::kQuit, "Quit"));
    return menu;
}

}  // namespace cpt::tray
