/*
 * Routes one page call to its handler. dispatch_command checks access first. run_granted_command
 * refuses oversized arguments, wraps the call's arguments and catches anything a handler throws.
 * run_command matches the command name against the shell's own commands before handing the rest to
 * the built-in services. Handlers answer JSON null on success, a value where the command has one,
 * or a failure whose text goes back to the page.
 */
#include "bridge/commands.h"

#include <span>
#include <string>

#include "bridge/access.h"
#include "bridge/arguments.h"
#include "bridge/builtin_commands.h"
#include "bridge/call_state_payload.h"
#include "bridge/json_errors.h"
#include "config/app_state.h"
#include "platform/log_directory.h"
#include "window/call_control.h"
#include "window/main_window.h"

namespace cpt::bridge {

namespace {

using nlohmann::json;
using platform::CommandOutcome;

// Turns a void result into the page's answer: its failure passed on unchanged, otherwise JSON
// null.
Result<json> answer(const Result<void>& result) {
    CPT_TRY_VOID(result);
    return json(nullptr);
}

Result<json> get_configured_app_url(platform::App& app) {
    auto state = app.state().get<config::SharedAppState>();
    if (!state) return fail("app state not registered");
    CPT_TRY(auto url, state->app_url());
    return json(url);
}

Result<json> sync_tray_call_state(platform::App& app, const CallArguments& arguments) {
    auto receiver = app.state().get<CallStateReceiver>();
    if (!receiver) return fail("tray controller not registered");
    CPT_TRY(auto value, arguments.required("state"));
    // The raw member list of `state`, when arguments has one, lets read_call_state refuse a
    // repeated `active` or `muted` instead of taking the last; a missing `state` already failed
    // above.
    auto state = read_call_state(*value, arguments.members_of("state"));
    if (!state) return fail(arguments.error("state", state.error()));
    return answer(receiver->apply_call_state(*state));
}

Result<json> dispatch_call_control(platform::App& app, const CallArguments& arguments) {
    CPT_TRY(auto value, arguments.required("action"));
    if (!(value)->is_string()) {
        return fail(arguments.error("action", invalid_type_error(*value, "a string")));
    }
    const auto& action = (value)->get_ref<const std::string&>();
    // Only the two known actions reach the webview; any other string is refused with a fixed text
    // that does not echo the page's value.
    if (action != window::kToggleMute && action != window::kEndCall)
        return fail("invalid call control action");
    return answer(window::dispatch_call_control_to_webview(app, action));
}

CommandOutcome run_command(platform::App& app, const platform::Invocation& call,
                           const CallArguments& arguments, std::span<const Grant* const> grants,
                           std::string_view product_name) {
    const auto& name = call.command;
    if (name == "reload_main_webview") return answer(window::reload_main_webview(app));
    if (name == "get_configured_app_url") return get_configured_app_url(app);
    if (name == "desktop_toggle_devtools") {
        // toggle_devtools returns nothing to check, so this command always answers null.
        window::toggle_devtools(app);
        return json(nullptr);
    }
    if (name == "desktop_open_log_directory") return answer(platform::open_log_directory(app));
    if (name == "desktop_focus_main_window") return answer(window::focus_main_window(app));
    if (name == "desktop_sync_tray_call_state") return sync_tray_call_state(app, arguments);
    if (name == "desktop_dispatch_call_control") return dispatch_call_control(app, arguments);
    // Names not matched above fall through to the built-in services, which receive the grants and
    // the product name.
    return run_builtin_command(app, call, arguments, grants, product_name);
}

}  // namespace

CommandOutcome dispatch_command(platform::App& app, const platform::Invocation& call,
                                std::string_view product_name) {
    CPT_TRY(auto grants,
            check_access({call.command, call.window_label, call.webview_label, call.frame_url}));
    return run_granted_command(app, call, grants, product_name);
}

CommandOutcome run_granted_command(platform::App& app, const platform::Invocation& call,
                                   std::span<const Grant* const> grants,
                                   std::string_view product_name) {
    // The size check runs before CallArguments is built, so an oversized call is refused before
    // its arguments are read.
    if (auto refusal = oversized_arguments_error(call); !refusal.empty()) return fail(refusal);
    CallArguments arguments(call);
    try {
        return run_command(app, call, arguments, grants, product_name);
    } catch (const std::exception& error) {
        // Nothing a page sends may end the process; a reader that throws answers the page.
        return fail(error.what());
    }
}

}  // namespace cpt::bridge
