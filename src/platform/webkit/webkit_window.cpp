#include "platform/webkit/webkit_window.h"

#include "platform/app_local.h"
#include "platform/bridge_message.h"
#include "platform/gtk/app_icon.h"
#include "platform/page_bridge_script.h"
#include "platform/webkit/relay_script.h"
#include "web/url.h"

namespace cpt::platform::webkit {

namespace {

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

WebKitWindow::WebKitWindow(WindowOptions options, WindowWiring wiring)
    : options_(std::move(options)), wiring_(std::move(wiring)) {}

// Destroying the window here takes the same path as the user's close, less the report of it.
WebKitWindow::~WebKitWindow() {
    wiring_.on_destroyed = nullptr;
    if (window_) gtk_widget_destroy(window_);
}

Result<std::shared_ptr<WebKitWindow>> WebKitWindow::create(WebKitWebContext* context,
                                                           WindowOptions options,
                                                           WindowWiring wiring) {
    std::shared_ptr<WebKitWindow> window(new WebKitWindow(std::move(options), std::move(wiring)));
    if (auto built = window->build(context); !built) return fail(built.error());
    return window;
}

Result<void> WebKitWindow::build(WebKitWebContext* context) {
    content_ = webkit_user_content_manager_new();
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content_, kBridgeChannel, kBridgeWorld)) {
        g_object_unref(content_);
        content_ = nullptr;
        return fail("cannot register the page bridge");
    }
    const std::string received =
        std::string("script-message-with-reply-received::") + kBridgeChannel;
    g_signal_connect(content_, received.c_str(), G_CALLBACK(on_bridge_message), this);
    install_user_content(content_);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_user_agent(settings, options_.user_agent.c_str());
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    // Calls: media capture always, peer connections where this build has them. Which page may
    // capture is the permission handler's decision.
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_webrtc(settings, TRUE);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                         "user-content-manager", content_, "settings", settings,
                                         nullptr));
    g_object_unref(settings);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(view_, "query-permission-state", G_CALLBACK(on_permission_query), this);
    gtk_widget_set_size_request(GTK_WIDGET(view_), options_.min_width, options_.min_height);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), options_.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), options_.width, options_.height);
    // Title bars and task switchers pick the size they need.
    GList* icons = nullptr;
    for (GdkPixbuf* image : gtk::app_icon_images()) icons = g_list_append(icons, image);
    gtk_window_set_icon_list(GTK_WINDOW(window_), icons);
    g_list_free(icons);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(on_window_destroyed), this);

    webkit_web_view_load_uri(view_, options_.url.c_str());
    gtk_widget_show_all(window_);
    return success();
}

void WebKitWindow::install_user_content(WebKitUserContentManager* manager) {
    // The bridge's two halves find each other whatever order they run in; the page scripts
    // follow the page half in its world, so they can call at once.
    add_script(manager, relay_script(), kBridgeWorld);
    add_script(manager, page_bridge_script(), nullptr);
    for (const std::string& script : wiring_.page_scripts) add_script(manager, script, nullptr);
}

Result<void> WebKitWindow::require_alive() const {
    if (!window_) return fail("window " + options_.label + " is closed");
    return success();
}

Result<void> WebKitWindow::show() {
    if (auto alive = require_alive(); !alive) return alive;
    gtk_widget_show(window_);
    return success();
}

Result<void> WebKitWindow::hide() {
    if (auto alive = require_alive(); !alive) return alive;
    gtk_widget_hide(window_);
    return success();
}

Result<void> WebKitWindow::set_focus() {
    if (auto alive = require_alive(); !alive) return alive;
    gtk_window_present(GTK_WINDOW(window_));
    return success();
}

Result<void> WebKitWindow::navigate(const std::string& url) {
    if (auto alive = require_alive(); !alive) return alive;
    webkit_web_view_load_uri(view_, url.c_str());
    return success();
}

Result<void> WebKitWindow::eval(const std::string& script) {
    if (auto alive = require_alive(); !alive) return alive;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return success();
}

// The user may also open and close the inspector from the page's context menu; WebKit knows.
Result<bool> WebKitWindow::is_devtools_open() {
    if (auto alive = require_alive(); !alive) return fail(alive.error());
    return webkit_web_inspector_get_web_view(webkit_web_view_get_inspector(view_)) != nullptr;
}

void WebKitWindow::open_devtools() {
    if (!window_) return;
    webkit_web_inspector_show(webkit_web_view_get_inspector(view_));
}

void WebKitWindow::close_devtools() {
    if (!window_) return;
    webkit_web_inspector_close(webkit_web_view_get_inspector(view_));
}

gboolean WebKitWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
    auto* window = static_cast<WebKitWindow*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return window->replaces_failed_response(decision);
    if (window->retries_instead(decision, type)) return TRUE;
    if (!window->options_.on_navigation) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // WebKit does not say which frame navigates. A new window, a link followed, a form sent,
    // a move in the history, a reload, anything the user's input started and a redirect of
    // any of these is taken as the page's own; what frames load by themselves (an embedded
    // site, a script without the user's input) is not.
    const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
    const bool top_level = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                           kind != WEBKIT_NAVIGATION_TYPE_OTHER ||
                           webkit_navigation_action_is_user_gesture(action) ||
                           webkit_navigation_action_is_redirect(action);
    if (window->options_.on_navigation({uri ? uri : "", top_level}) == NavigationDecision::Refuse) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean WebKitWindow::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                             gpointer self) {
    auto* window = static_cast<WebKitWindow*>(self);
    // WebKit does not say which frame asked. Frames of another origin are stopped before they
    // can ask by the Permissions Policy ("self" for capture), unless the page itself delegated
    // the feature to them, so the request is judged as the top frame's.
    const gchar* uri = webkit_web_view_get_uri(view);
    auto page = web::parse_url(uri ? uri : "");
    const std::string origin = page ? page->origin() : "null";

    std::vector<PermissionKind> kinds;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_display_device(media))
            kinds.push_back(PermissionKind::ScreenShare);
        if (webkit_user_media_permission_is_for_audio_device(media))
            kinds.push_back(PermissionKind::Microphone);
        if (webkit_user_media_permission_is_for_video_device(media))
            kinds.push_back(PermissionKind::Camera);
    }
    if (kinds.empty()) kinds.push_back(PermissionKind::Other);

    // A request for several devices goes through only when each of them would.
    bool allowed = static_cast<bool>(window->options_.on_permission);
    for (PermissionKind kind : kinds) {
        if (!allowed) break;
        PermissionDecision decision = window->options_.on_permission(
            PermissionRequest{.kind = kind, .frame_origin = origin, .top_origin = origin});
        // WebKit shows its own picker for display capture once the request is allowed.
        allowed = decision != PermissionDecision::Deny;
    }
    if (allowed)
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    return TRUE;
}

// What navigator.permissions.query() answers follows the same policy, so that a page sees its
// microphone as granted before it asks, and other origins see theirs as denied.
gboolean WebKitWindow::on_permission_query(WebKitWebView* view, WebKitPermissionStateQuery* query,
                                           gpointer self) {
    auto* window = static_cast<WebKitWindow*>(self);
    const std::string name = webkit_permission_state_query_get_name(query);
    PermissionKind kind = name == "microphone" ? PermissionKind::Microphone
                          : name == "camera"   ? PermissionKind::Camera
                                               : PermissionKind::Other;
    gchar* frame =
        webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query));
    const std::string frame_origin = frame ? frame : "null";
    g_free(frame);
    const gchar* uri = webkit_web_view_get_uri(view);
    auto page = web::parse_url(uri ? uri : "");
    PermissionDecision decision = window->options_.on_permission
                                      ? window->options_.on_permission(PermissionRequest{
                                            .kind = kind,
                                            .frame_origin = frame_origin,
                                            .top_origin = page ? page->origin() : "null"})
                                      : PermissionDecision::Deny;
    webkit_permission_state_query_finish(
        query, decision == PermissionDecision::Grant           ? WEBKIT_PERMISSION_STATE_GRANTED
               : decision == PermissionDecision::AskWithPicker ? WEBKIT_PERMISSION_STATE_PROMPT
                                                               : WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
}

gboolean WebKitWindow::on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                         WebKitScriptMessageReply* reply, gpointer self) {
    auto* window = static_cast<WebKitWindow*>(self);
    std::string answer;
    if (!jsc_value_is_string(value)) {
        answer = bridge_error_answer("malformed bridge message");
    } else {
        gchar* text = jsc_value_to_string(value);
        Result<Invocation> call = parse_bridge_message(text);
        g_free(text);
        if (!call) {
            answer = bridge_error_answer(call.error());
        } else {
            call->window_label = window->options_.label;
            call->webview_label = window->options_.label;
            answer = bridge_answer(call->command, window->wiring_.on_call(*call));
        }
    }
    JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), answer.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    return TRUE;
}

bool WebKitWindow::retries_instead(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (offline_retry_url_.empty() || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return false;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto target = web::parse_url(uri ? uri : "");
    if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_RELOAD ||
        !target || !is_app_local(*target))
        return false;
    webkit_policy_decision_ignore(decision);
    retry_after_offline();
    return true;
}

bool WebKitWindow::replaces_failed_response(WebKitPolicyDecision* decision) {
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision))
        return false;
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
    const int status = static_cast<int>(webkit_uri_response_get_status_code(response));
    if (status < 500) return false;
    const gchar* uri = webkit_uri_response_get_uri(response);
    if (!wants_offline_page(
            {uri ? uri : "", "the server answered " + std::to_string(status), status}))
        return false;
    webkit_policy_decision_ignore(decision);
    show_offline_page();
    return true;
}

gboolean WebKitWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri,
                                      GError* error, gpointer self) {
    // A load stopped on purpose (refused, replaced by another, a download) failed nothing.
    if (error->domain == WEBKIT_POLICY_ERROR ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        return FALSE;
    auto* window = static_cast<WebKitWindow*>(self);
    if (!window->wants_offline_page({failing_uri ? failing_uri : "", error->message, 0}))
        return FALSE;
    window->show_offline_page();
    return TRUE;
}

bool WebKitWindow::wants_offline_page(const LoadFailure& failure) {
    if (!options_.on_load_failed || !options_.on_load_failed(failure)) return false;
    offline_retry_url_ = failure.url;
    return true;
}

// The page is the app-local one, so that it is served with its own policy; a reload of it
// comes back to retries_instead().
void WebKitWindow::show_offline_page() {
    const std::string offline_page =
        std::string(kAppLocalScheme) + "://" + std::string(kAppLocalHost) + "/index.html";
    webkit_web_view_load_uri(view_, offline_page.c_str());
}

void WebKitWindow::retry_after_offline() {
    if (offline_retry_url_.empty() || !view_) return;
    const std::string url = std::exchange(offline_retry_url_, std::string());
    webkit_web_view_load_uri(view_, url.c_str());
}

void WebKitWindow::on_window_destroyed(GtkWidget*, gpointer self) {
    auto* window = static_cast<WebKitWindow*>(self);
    // The web view goes with the window; no signal of either, nor of the script messages'
    // manager, may reach this object again.
    g_signal_handlers_disconnect_by_data(window->window_, window);
    g_signal_handlers_disconnect_by_data(window->view_, window);
    g_signal_handlers_disconnect_by_data(window->content_, window);
    g_object_unref(window->content_);
    window->content_ = nullptr;
    window->view_ = nullptr;
    window->window_ = nullptr;
    if (window->wiring_.on_destroyed) window->wiring_.on_destroyed(window->options_.label);
}

}  // namespace cpt::platform::webkit
