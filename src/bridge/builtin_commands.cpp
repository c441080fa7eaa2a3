/*
 * Runs the built-in commands by exact name. notify reads an options object whose four text members
 * are each optional, builds a notification titled by the product name when none is given, and
 * sends it through the app's notifier. The permission queries answer fixed values. Focus and show
 * act on the window named by the call's window label. open_url opens a URL only when it matches a
 * scope of one of the grants that admitted the call. Any other name returns kCommandNotHandled.
 */
#include "bridge/builtin_commands.h"

#include <optional>
#include <string>

#include "bridge/access.h"
#include "bridge/json_errors.h"
#include "bridge/page_notification.h"

namespace cpt::bridge {

namespace {

using nlohmann::json;
using platform::CommandOutcome;

// An optional text member: absent and null both mean "not given".
Result<std::optional<std::string>> optional_text(const json& options, const char* member) {
    auto found = options.find(member);
    if (found == options.end() || found->is_null()) return std::optional<std::string>();
    // A present value of another type is refused, with its actual type named in the message.
    if (!found->is_string()) return fail(invalid_type_error(*found, "a string"));
    return std::optional<std::string>(found->get<std::string>());
}

Result<json> notify(platform::App& app, const CallArguments& arguments,
                    std::string_view product_name) {
    // An argument error from required, such as an absent key or unreadable text, is returned as
    // is.
    CPT_TRY(auto options, arguments.required("options"));
    const json& value = *options;
    if (!value.is_object()) {
        return fail(
            arguments.error("options", invalid_type_error(value, "struct NotificationOptions")));
    }
    PageNotificationOptions page_options;
    // Members are read in this order, and the first bad one ends the call; its error is reported
    // under the key "options".
    const std::pair<const char*, std::optional<std::string>*> members[] = {
        {"title", &page_options.title},
        {"body", &page_options.body},
        {"icon", &page_options.icon},
        {"sound", &page_options.sound},
    };
    for (const auto& [name, into] : members) {
        auto text = optional_text(value, name);
        if (!text) return fail(arguments.error("options", text.error()));
        *into = std::move(*text);
    }
    app.notifier().notify(page_notification(page_options, std::string(product_name)));
    return json(nullptr);
}

// The action is a member-function pointer, so one helper serves both set_focus and show on the
// calling window.
Result<json> on_calling_window(platform::App& app, const platform::Invocation& call,
                               Result<void> (platform::Window::*action)()) {
    auto window = app.get_window(call.window_label);
    // A label with no open window fails before any action runs.
    if (!window) return fail("webview not found");
    CPT_TRY_VOID(((*window).*action)());
    return json(nullptr);
}

// Reuses the window glob matcher for URLs: any scope of any admitting grant is enough, and with no
// grants or no scopes nothing is in scope.
bool in_scope(std::string_view url, std::span<const Grant* const> grants) {
    for (const auto* grant : grants) {
        for (auto allowed : grant->scope_urls) {
            if (window_pattern_matches(allowed, url)) return true;
        }
    }
    return false;
}

Result<json> open_url(platform::App& app, const CallArguments& arguments,
                      std::span<const Grant* const> grants) {
    CPT_TRY(auto url, arguments.required("url"));
    if (!(url)->is_string())
        return fail(arguments.error("url", invalid_type_error(*url, "a string")));
    // get_ref reads the string in place without a copy.
    const auto& text = (url)->get_ref<const std::string&>();
    // The check comes before the opener, so an out-of-scope URL is never handed to it.
    if (!in_scope(text, grants)) return fail("Not allowed to open url " + text);
    CPT_TRY_VOID(app.opener().open_url(text));
    return json(nullptr);
}

}  // namespace

CommandOutcome run_builtin_command(platform::App& app, const platform::Invocation& call,
                                   const CallArguments& arguments,
                                   std::span<const Grant* const> grants,
                                   std::string_view product_name) {
    const auto& name = call.command;
    if (name == "plugin:notification|notify") return notify(app, arguments, product_name);
    // Every call gets true and "granted" below; no permission is ever asked for.
    if (name == "plugin:notification|is_permission_granted") return json(true);
    if (name == "plugin:notification|request_permission") return json("granted");
    if (name == "plugin:webview|set_webview_focus") {
        return on_calling_window(app, call, &platform::Window::set_focus);
    }
    if (name == "plugin:webview|webview_show") {
        return on_calling_window(app, call, &platform::Window::show);
    }
    if (name == "plugin:opener|open_url") return open_url(app, arguments, grants);
    // The marker that this name is not one of the built-in commands.
    return platform::kCommandNotHandled;
}

}  // namespace cpt::bridge
