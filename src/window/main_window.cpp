/*
 * Assembles the main window's options by wiring each engine callback to the shell's rule for it:
 * navigation, offline page, permissions, response types, closing and the saved view. The helpers
 * after it find the window by kMainWindowLabel to focus, inspect or reload it. The callbacks copy
 * app_url but hold `app` by reference, so the app must outlive the window.
 */
#include "window/main_window.h"

#include "config/app_state.h"
#include "config/settings.h"
#include "logging/logging.h"
#include "window/close_confirmation.h"
#include "window/offline_rule.h"
#include "window/page_response_rule.h"
#include "window/permission_policy.h"
#include "window/window_view_file.h"

namespace cpt::window {

std::string main_window_user_agent() {
    return "CounselportDesktop/" CPT_VERSION " (compatible; Counselport Desktop)";
}

platform::WindowOptions main_window_options(platform::App& app, const web::Url& app_url,
                                            MainWindowContext context) {
    platform::WindowOptions options;
    options.label = std::string(kMainWindowLabel);
    options.url = app_url.href();
    options.title = "Counselport";
    options.user_agent = main_window_user_agent();
    options.width = 1280;
    options.height = 800;
    options.min_width = 800;
    options.min_height = 600;
    // `app` is captured by reference for its opener; app_url is copied so the rule keeps working
    // after the caller's Url is gone.
    options.on_navigation = [&app, app_url](const platform::NavigationRequest& request) {
        if (navigation_rule(app_url, request.target_url) == NavigationRuling::Allow)
            return platform::NavigationDecision::Allow;
        // A frame of another site inside the page opens nothing: only what replaces the whole
        // page goes to the browser.
        if (!request.top_level) {
            // A refused frame is only logged, never opened.
            logging::debug(logging::kShellTarget, refused_frame_line(request.target_url));
            return platform::NavigationDecision::Refuse;
        }
        logging::debug(logging::kShellTarget, refused_navigation_line(request.target_url));
        // The browser is the user's; a failure to start it leaves nothing for the shell to do.
        static_cast<void>(app.opener().open_url(request.target_url));
        return platform::NavigationDecision::Refuse;
    };
    options.on_load_failed = [app_url](const platform::LoadFailure& failure) {
        // True lets the offline page replace the failed load, and only then is a warning logged.
        if (!shows_offline_page(app_url, failure)) return false;
        logging::warn(logging::kShellTarget, "cannot load " + failure.url + ": " + failure.reason +
                                                 "; showing the offline page");
        return true;
    };
    options.on_permission = [app_url](const platform::PermissionRequest& request) {
        auto decision = permission_policy(app_url, request);
        // Denials made ahead of a page's request are not logged, so the log shows only refusals of
        // requests the page made.
        if (decision == platform::PermissionDecision::Deny && !request.ahead_of_request)
            logging::info(logging::kShellTarget, permission_denied_line(request));
        return decision;
    };
    options.on_page_response = [](const std::string& mime_type) {
        return shows_as_page(mime_type);
    };
    // An empty call_active function counts as no call, so the window then closes without asking.
    options.on_close_request = [call_active = std::move(context.call_active)] {
        return close_confirmation(call_active && call_active());
    };
    // Without a view file nothing is restored or saved.
    if (!context.view_file.empty()) {
        options.restored_view = load_window_view(context.view_file);
        options.on_view_changed = [file = context.view_file](const platform::WindowView& view) {
            if (auto saved = save_window_view(file, view); !saved)
                logging::warn(logging::kShellTarget,
                              "the window's place and zoom are not kept: " + saved.error());
        };
    }
    return options;
}

Result<std::shared_ptr<platform::Window>> create_main_window(platform::App& app,
                                                             const web::Url& app_url,
                                                             MainWindowContext context) {
    return app.create_window(main_window_options(app, app_url, std::move(context)));
}

void bring_forward(platform::Window& window) {
    // Both results are dropped: a failed show must not keep the focus step from being tried.
    static_cast<void>(window.show());
    static_cast<void>(window.set_focus());
}

Result<void> focus_main_window(platform::App& app) {
    auto window = app.get_window(kMainWindowLabel);
    if (!window) return fail(std::string(kMainWindowNotFound));
    // Unlike bring_forward, a failed show stops here and the focus is not tried.
    CPT_TRY_VOID(window->show());
    return window->set_focus();
}

void toggle_devtools(platform::App& app) {
    auto window = app.get_window(kMainWindowLabel);
    if (!window) return;
    auto open = window->is_devtools_open();
    // An unknown inspector state is treated as closed, so the inspector is opened.
    if (open && *open) {
        window->close_devtools();
        return;
    }
    window->open_devtools();
    bring_forward(*window);
}

Result<void> reload_main_webview(platform::App& app) {
    auto state = app.state().get<config::SharedAppState>();
    if (!state) return fail("app state not registered");
    // The URL is read again from the shared state on each call, so a changed setting takes effect
    // on reload.
    CPT_TRY(auto app_url_text, state->app_url());
    CPT_TRY(auto app_url, config::parse_app_url(app_url_text));
    auto window = app.get_window(kMainWindowLabel);
    // With no window there is nothing to reload, which counts as success.
    if (!window) return success();
    CPT_TRY_VOID(window->navigate(app_url.href()));
    bring_forward(*window);
    return success();
}

}  // namespace cpt::window
