/*
 * Builds and drives one GTK top-level window holding a WebKit view. build() registers a message
 * handler that can reply for the page bridge, injects the bridge and page scripts, hooks
 * navigation policy, inspector close and window destroy, then loads the URL. Each bridge message
 * is parsed, labelled with this window's label and answered through the wiring's call handler.
 * Once the native window is destroyed its pointers are null, and every public action then fails or
 * does nothing.
 */
#include "platform/gtk/gtk_web_window.h"

#include "platform/gtk/bridge_message.h"
#include "platform/gtk/bridge_scripts.h"

namespace cpt::platform::gtk {

namespace {

// Scripts run at document start in all frames; with a world name they run in that isolated script
// world, without one in the page's own world.
void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
    WebKitUserScript* script =
        world
            ? webkit_user_script_new_for_world(
                  source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

}  // namespace

GtkWebWindow::GtkWebWindow(WindowOptions options, Wiring wiring)
    : options_(std::move(options)), wiring_(std::move(wiring)) {}

// window_ is non-null only if the destroy signal has not run; handlers go first, so destroying the
// window does not call on_window_destroyed on an object that is being destructed.
GtkWebWindow::~GtkWebWindow() {
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(window_);
    }
}

Result<std::shared_ptr<GtkWebWindow>> GtkWebWindow::create(WindowOptions options, Wiring wiring) {
    // Built with new because the constructor is private; the window is returned only if build()
    // succeeded.
    std::shared_ptr<GtkWebWindow> window(new GtkWebWindow(std::move(options), std::move(wiring)));
    if (auto built = window->build(); !built) return fail(built.error());
    return window;
}

Result<void> GtkWebWindow::build() {
    content_ = webkit_user_content_manager_new();
    // On failure no view or window exists yet, so the destructor finds window_ null and does
    // nothing.
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content_, kBridgeChannel, kBridgeWorld)) {
        g_object_unref(content_);
        content_ = nullptr;
        return fail("cannot register the page bridge");
    }
    // The signal detail limits this handler to messages on that one channel name.
    g_signal_connect(content_, "script-message-with-reply-received::counselport",
                     G_CALLBACK(on_bridge_message), this);
    install_user_content(content_);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_user_agent(settings, options_.user_agent.c_str());
    webkit_settings_set_enable_developer_extras(settings, TRUE);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_,
                                         "settings", settings, nullptr));
    g_object_unref(settings);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(webkit_web_view_get_inspector(view_), "closed",
                     G_CALLBACK(on_inspector_closed), this);
    // The minimum size sits on the view, so the window cannot shrink below it.
    gtk_widget_set_size_request(GTK_WIDGET(view_), options_.min_width, options_.min_height);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), options_.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), options_.width, options_.height);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // Every handler is connected with this as data, so the disconnect-by-data calls in the
    // destructor and in on_window_destroyed remove them.
    g_signal_connect(window_, "destroy", G_CALLBACK(on_window_destroyed), this);

    webkit_web_view_load_uri(view_, options_.url.c_str());
    gtk_widget_show_all(window_);
    return success();
}

void GtkWebWindow::install_user_content(WebKitUserContentManager* manager) {
    // The bridge's two halves find each other whatever order they run in; the page scripts
    // follow the page half in its world, so they can call at once.
    add_script(manager, relay_script(), kBridgeWorld);
    add_script(manager, page_bridge_script(), nullptr);
    for (const std::string& script : wiring_.page_scripts) add_script(manager, script, nullptr);
}

Result<void> GtkWebWindow::require_alive() const {
    if (!window_) return fail("window " + options_.label + " is closed");
    return success();
}

Result<void> GtkWebWindow::show() {
    if (auto alive = require_alive(); !alive) return alive;
    gtk_widget_show(window_);
    return success();
}

Result<void> GtkWebWindow::hide() {
    if (auto alive = require_alive(); !alive) return alive;
    gtk_widget_hide(window_);
    return success();
}

Result<void> GtkWebWindow::set_focus() {
    if (auto alive = require_alive(); !alive) return alive;
    gtk_window_present(GTK_WINDOW(window_));
    return success();
}

Result<void> GtkWebWindow::navigate(const std::string& url) {
    if (auto alive = require_alive(); !alive) return alive;
    webkit_web_view_load_uri(view_, url.c_str());
    return success();
}

Result<void> GtkWebWindow::eval(const std::string& script) {
    if (auto alive = require_alive(); !alive) return alive;
    // No cancellable and no callback are passed, so the result and any script error are not
    // reported back.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return success();
}

Result<bool> GtkWebWindow::is_devtools_open() {
    if (auto alive = require_alive(); !alive) return fail(alive.error());
    // The value is tracked here and not read from the inspector: open and close set it, and
    // on_inspector_closed clears it when the user closes the inspector.
    return devtools_open_;
}

void GtkWebWindow::open_devtools() {
    if (!window_) return;
    webkit_web_inspector_show(webkit_web_view_get_inspector(view_));
    devtools_open_ = true;
}

void GtkWebWindow::close_devtools() {
    if (!window_) return;
    webkit_web_inspector_close(webkit_web_view_get_inspector(view_));
    devtools_open_ = false;
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
    // Only navigation and new-window decisions are filtered; returning FALSE leaves the decision
    // to WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* window = static_cast<GtkWebWindow*>(self);
    if (!window->options_.on_navigation) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A request without a URI is checked as the empty string. Ignoring the decision and returning
    // TRUE stops the navigation; otherwise it goes ahead.
    if (window->options_.on_navigation(uri ? uri : "") == NavigationDecision::Refuse) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean GtkWebWindow::on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                         WebKitScriptMessageReply* reply, gpointer self) {
    auto* window = static_cast<GtkWebWindow*>(self);
    std::string answer;
    // Every path ends in the reply below, error answers included.
    if (!jsc_value_is_string(value)) {
        answer = bridge_error_answer("malformed bridge message");
    } else {
        gchar* text = jsc_value_to_string(value);
        Result<Invocation> call = parse_bridge_message(text);
        g_free(text);
        if (!call) {
            answer = bridge_error_answer(call.error());
        } else {
            // Both labels are this window's, since it holds exactly one web view.
            call->window_label = window->options_.label;
            call->webview_label = window->options_.label;
            answer = bridge_answer(call->command, window->wiring_.on_call(*call));
        }
    }
    // The answer is created in the same JavaScript context as the message it answers.
    JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), answer.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    return TRUE;
}

void GtkWebWindow::on_inspector_closed(WebKitWebInspector*, gpointer self) {
    static_cast<GtkWebWindow*>(self)->devtools_open_ = false;
}

void GtkWebWindow::on_window_destroyed(GtkWidget*, gpointer self) {
    auto* window = static_cast<GtkWebWindow*>(self);
    // The web view goes with the window; no signal of either may reach this object again.
    g_signal_handlers_disconnect_by_data(window->view_, window);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_inspector(window->view_), window);
    g_signal_handlers_disconnect_by_data(window->content_, window);
    // Only the content manager is this object's reference from build(); the view and window go
    // with the destroy, so they are only forgotten.
    g_object_unref(window->content_);
    window->content_ = nullptr;
    window->view_ = nullptr;
    window->window_ = nullptr;
    // Told last, once every native pointer is null, so whatever the handler does sees this window
    // as closed.
    if (window->wiring_.on_destroyed) window->wiring_.on_destroyed(window->options_.label);
}

}  // namespace cpt::platform::gtk
