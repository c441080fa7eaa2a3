/*
 * Builds a page script that raises the call-control event, and runs it in the main window's web
 * view. The action goes in as a JSON string literal, so quotes, backslashes or line breaks in it
 * cannot end the literal early.
 */
#include "window/call_control.h"

#include <nlohmann/json.hpp>

#include "window/main_window.h"

namespace cpt::window {

namespace {
constexpr std::string_view kScriptPrefix =
    "window.dispatchEvent(new CustomEvent('cpt-call-control',{detail:";
constexpr std::string_view kScriptSuffix = "}));";
}  // namespace

Result<std::string> call_control_script(std::string_view action) {
    std::string literal;
    try {
        // Strict UTF-8: an action that is not valid text must not reach the page half-escaped.
        literal = nlohmann::json(std::string(action)).dump();
    } catch (const nlohmann::json::exception& error) {
        // nlohmann's dump throws on invalid UTF-8 under its default error handler; that is
        // reported instead.
        return fail(std::string("serialize call control: ") + error.what());
    }
    std::string script;
    script.reserve(kScriptPrefix.size() + literal.size() + kScriptSuffix.size());
    // "end-call" gives window.dispatchEvent(new
    // CustomEvent('cpt-call-control',{detail:"end-call"}));
    script.append(kScriptPrefix).append(literal).append(kScriptSuffix);
    return script;
}

Result<void> dispatch_call_control_to_webview(platform::App& app, std::string_view action) {
    CPT_TRY(auto script, call_control_script(action));
    auto window = app.get_window(kMainWindowLabel);
    // Unlike reload_main_webview, a missing window is reported as a failure here.
    if (!window) return fail("main window not found");
    return window->eval(script);
}

}  // namespace cpt::window
