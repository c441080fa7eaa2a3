/*
 * Checks the table from resolved_grants against sets written out here. It covers which commands
 * the local page gets, which commands remote pages get and under which URL patterns, that every
 * grant names the main window, and the opener's URL scope. prefixed builds full command names from
 * a service and its method names, and join merges sets, so the expected sets read as per-service
 * lists. A grant is either local or carries one remote pattern, so a remote command appears once
 * for each pattern.
 */
#include "bridge/grants.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace cpt::bridge {
namespace {

using Names = std::set<std::string>;

// Forms names as plugin:service|name, the form the grants use; as a set, it drops repeats.
Names prefixed(const std::string& service, const std::vector<std::string>& names) {
    Names out;
    for (const auto& name : names) out.insert("plugin:" + service + "|" + name);
    return out;
}

Names join(std::initializer_list<Names> parts) {
    Names out;
    for (const auto& part : parts) out.insert(part.begin(), part.end());
    return out;
}

// Granted to remote pages and to the local page alike: the three desktop commands plus the
// notification and webview calls, 21 names in all.
const Names kRemoteAndLocal = join({
    {"desktop_dispatch_call_control", "desktop_focus_main_window", "desktop_sync_tray_call_state"},
    prefixed("notification",
             {"batch", "cancel", "check_permissions", "create_channel", "delete_channel",
              "get_active", "get_pending", "is_permission_granted", "list_channels", "notify",
              "permission_state", "register_action_types", "register_listener", "remove_active",
              "request_permission", "show"}),
    prefixed("webview", {"set_webview_focus", "webview_show"}),
});

// Granted only to the local page, 101 names in all.
const Names kLocalOnly = join({
    prefixed("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                     "supports_multiple_windows", "version", "platform_version"}),
    prefixed("deep-link", {"get_current"}),
    prefixed("event", {"emit", "emit_to", "listen", "unlisten"}),
    prefixed("image", {"from_bytes", "from_path", "new", "rgba", "size"}),
    prefixed("log", {"log"}),
    prefixed("menu", {"append",
                      "create_default",
                      "get",
                      "insert",
                      "is_checked",
                      "is_enabled",
                      "items",
                      "new",
                      "popup",
                      "prepend",
                      "remove",
                      "remove_at",
                      "set_accelerator",
                      "set_as_app_menu",
                      "set_as_help_menu_for_nsapp",
                      "set_as_window_menu",
                      "set_as_windows_menu_for_nsapp",
                      "set_checked",
                      "set_enabled",
                      "set_icon",
                      "set_text",
                      "text"}),
    prefixed("opener", {"open_url", "reveal_item_in_dir"}),
    prefixed("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                      "resolve", "resolve_directory"}),
    prefixed("process", {"restart"}),
    prefixed("resources", {"close"}),
    prefixed("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                      "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}),
    prefixed("updater", {"check", "download", "download_and_install", "install"}),
    prefixed("webview",
             {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}),
    prefixed(
        "window",
        {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
         "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
         "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
         "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
         "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
         "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
         "scale_factor",       "scene_identifier",   "theme",           "title"}),
});

// The order matters, since each remote command's list of patterns is compared with this vector
// element by element.
const std::vector<std::string> kRemotePatterns = {
    "https://counselport.com/*",
    "https://*.counselport.com/*",
    "https://counselport-*.preview.counselport.app/*",
    "https://counselport-web-*.preview.counselport.app/*",
    "http://localhost:*",
    "http://127.0.0.1:*",
};

// The sizes are checked first, so a typo that merges two names or repeats one shows up as a wrong
// count.
TEST(ResolvedGrants, LocalPagesGetTheRemoteSetAndTheLocalOnlySet) {
    Names local;
    for (const auto& grant : resolved_grants()) {
        if (grant.local) local.insert(std::string(grant.command));
    }
    // The two sets must not overlap for the union below to hold all 122 names the local page is
    // expected to have.
    EXPECT_EQ(kRemoteAndLocal.size(), 21u);
    EXPECT_EQ(kLocalOnly.size(), 101u);
    EXPECT_EQ(local, join({kRemoteAndLocal, kLocalOnly}));
}

// Grouping remote grants by command and comparing each list with kRemotePatterns shows that every
// remote command has all six patterns, in table order, with none extra. It also shows that no
// local-only command is granted remotely.
TEST(ResolvedGrants, EveryRemoteCommandHasTheSixPatternsInOrder) {
    std::map<std::string, std::vector<std::string>> patterns;
    for (const auto& grant : resolved_grants()) {
        if (!grant.local) {
            patterns[std::string(grant.command)].emplace_back(grant.remote_pattern);
        }
    }
    Names remote;
    for (const auto& [command, list] : patterns) {
        remote.insert(command);
        EXPECT_EQ(list, kRemotePatterns) << command;
    }
    EXPECT_EQ(remote, kRemoteAndLocal);
}

// Each of the four shell commands is checked against every grant, remote or local, so no page can
// reach any of them through a grant.
TEST(ResolvedGrants, EveryGrantIsForTheMainWindowAndNoneForTheUngrantedShellCommands) {
    for (const auto& grant : resolved_grants()) {
        EXPECT_EQ(grant.window, "main");
        for (const char* refused : {"reload_main_webview", "get_configured_app_url",
                                    "desktop_toggle_devtools", "desktop_open_log_directory"}) {
            EXPECT_NE(grant.command, refused);
        }
    }
}

// Only the open_url grants are inspected, and their scope is compared as an ordered list, so a
// change of order fails as well.
TEST(ResolvedGrants, OpenerScopeAllowsTheFourSchemes) {
    for (const auto& grant : resolved_grants()) {
        if (grant.command != "plugin:opener|open_url") continue;
        EXPECT_EQ(std::vector<std::string>(grant.scope_urls.begin(), grant.scope_urls.end()),
                  (std::vector<std::string>{"http://*", "https://*", "mailto:*", "tel:*"}));
    }
}

}  // namespace
}  // namespace cpt::bridge
