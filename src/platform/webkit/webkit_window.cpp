#include "platform/webkit/webkit_window.h"

#include "platform/app_local.h"
#include "platform/bridge_message.h"
#include "platform/gtk/app_icon.h"
#include "platform/gtk/confirmation_dialog.h"
#include "platform/gtk/monitors.h"
#include "platform/page_bridge_script.h"
#include "platform/services.h"
#include "platform/webkit/relay_script.h"
#include "platform/webkit/webkit_ownership.h"
#include "platform/window_placement.h"
#include "web/url.h"

namespace cpt::platform::webkit {

namespace {

// How long the page's unload may take before the window goes all the same: a page that hangs
// in it must not keep the user from closing.
constexpr guint kUnloadPatienceMs = 3000;

void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
    gtk::Owned<WebKitUserScript> script(
        world ? webkit_user_script_new_for_world(
                    source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
              : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                       nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace

WebKitWindow::WebKitWindow(WindowOptions options, WindowWiring wiring)
    : options_(std::move(options)), wiring_(std::move(wiring)) {}

WebKitWindow::~WebKitWindow() {
    if (!window_) return;
    report_view();
    // Quit, a restart or a signal: the page still hears of its end (its unload tells the server
    // that a call ended) before the web view goes.
    unload_page_and_wait();
    // The same path as the user's close (through on_window_destroyed), less the report of it.
    wiring_.on_destroyed = nullptr;
    gtk_widget_destroy(window_);
}

// The web view goes with the window; no signal of either, nor of the script messages' manager,
// may reach this object again.
void WebKitWindow::detach() {
    connections_.clear();
    content_.reset();
    view_ = nullptr;
    window_ = nullptr;
}

void WebKitWindow::connect(gpointer instance, const char* signal, GCallback handler) {
    connections_.emplace_back(instance, signal, handler, this);
}

// Leaving the page for an empty one runs its pagehide and unload handlers, which closing the
// web view alone does not; requests they start (beacons, keep-alive fetches) are then under way.
void WebKitWindow::unload_page_and_wait() {
    const gtk::OwnedObject<WebKitWebView> view = gtk::retain(view_);
    // A page kept for going back hears pagehide only; this one must hear unload.
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view.get()), FALSE);
    const gtk::Owned<GMainLoop> loop(g_main_loop_new(nullptr, FALSE));
    const gtk::SignalConnection loaded(
        view.get(), "load-changed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer loop) {
            if (event == WEBKIT_LOAD_FINISHED) g_main_loop_quit(static_cast<GMainLoop*>(loop));
        }),
        loop.get());
    const guint patience = g_timeout_add(
        kUnloadPatienceMs,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_CONTINUE;
        },
        loop.get());
    webkit_web_view_load_uri(view.get(), "about:blank");
    g_main_loop_run(loop.get());
    g_source_remove(patience);
}

Result<std::shared_ptr<WebKitWindow>> WebKitWindow::create(WebKitWebContext* context,
                                                           WindowOptions options,
                                                           WindowWiring wiring) {
    std::shared_ptr<WebKitWindow> window(new WebKitWindow(std::move(options), std::move(wiring)));
    CPT_TRY_VOID(window->build(context));
    return window;
}

Result<void> WebKitWindow::build(WebKitWebContext* context) {
    content_.reset(webkit_user_content_manager_new());
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content_.get(), kBridgeChannel, kBridgeWorld)) {
        content_.reset();
        return fail("cannot register the page bridge");
    }
    const std::string received =
        std::string("script-message-with-reply-received::") + kBridgeChannel;
    connect(content_.get(), received.c_str(), G_CALLBACK(on_bridge_message));
    install_user_content(content_.get());

    const gtk::OwnedObject<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_user_agent(settings.get(), options_.user_agent.c_str());
    webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
    // Calls: media capture always, peer connections where this build has them. Which page may
    // capture is the permission handler's decision.
    webkit_settings_set_enable_media_stream(settings.get(), TRUE);
    webkit_settings_set_enable_webrtc(settings.get(), TRUE);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                         "user-content-manager", content_.get(), "settings",
                                         settings.get(), nullptr));
    connect(view_, "decide-policy", G_CALLBACK(on_decide_policy));
    connect(view_, "load-failed", G_CALLBACK(on_load_failed));
    connect(view_, "permission-request", G_CALLBACK(on_permission_request));
    connect(view_, "query-permission-state", G_CALLBACK(on_permission_query));
    // WebKit emits "close" once the page's beforeunload has let the window go.
    connect(view_, "close", G_CALLBACK(on_page_closed));
    gtk_widget_set_size_request(GTK_WIDGET(view_), options_.min_width, options_.min_height);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), options_.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), options_.width, options_.height);
    // Title bars and task switchers pick the size they need.
    GList* icons = nullptr;
    for (GdkPixbuf* image : gtk::app_icon_images()) icons = g_list_append(icons, image);
    const gtk::Owned<GList> icon_list(icons);
    gtk_window_set_icon_list(GTK_WINDOW(window_), icon_list.get());
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    place_as_before();
    connect(window_, "destroy", G_CALLBACK(on_window_destroyed));
    connect(window_, "delete-event", G_CALLBACK(on_delete_event));
    // Before the web view sees them: these keys mean the same on every page.
    connect(window_, "key-press-event", G_CALLBACK(on_key_press));
    connect(window_, "window-state-event", G_CALLBACK(on_window_state));
    connect(window_, "configure-event", G_CALLBACK(on_configure));
    connect(view_, "button-press-event", G_CALLBACK(on_button_press));
    connect(view_, "scroll-event", G_CALLBACK(on_scroll));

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
    CPT_TRY_VOID(require_alive());
    gtk_widget_show(window_);
    return success();
}

Result<void> WebKitWindow::hide() {
    CPT_TRY_VOID(require_alive());
    gtk_widget_hide(window_);
    return success();
}

Result<void> WebKitWindow::set_focus() {
    CPT_TRY_VOID(require_alive());
    gtk_window_present(GTK_WINDOW(window_));
    return success();
}

Result<void> WebKitWindow::navigate(const std::string& url) {
    CPT_TRY_VOID(require_alive());
    webkit_web_view_load_uri(view_, url.c_str());
    return success();
}

Result<void> WebKitWindow::eval(const std::string& script) {
    CPT_TRY_VOID(require_alive());
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return success();
}

// The user may also open and close the inspector from the page's context menu; WebKit knows.
Result<bool> WebKitWindow::is_devtools_open() {
    CPT_TRY_VOID(require_alive());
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
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        if (window->replaces_failed_response(decision)) return TRUE;
        return decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision), self);
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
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

gboolean WebKitWindow::decide_response(WebKitResponsePolicyDecision* decision, gpointer self) {
    auto* window = static_cast<WebKitWindow*>(self);
    if (!window->options_.on_page_response ||
        !webkit_response_policy_decision_is_main_frame_main_resource(decision))
        return FALSE;
    const gchar* mime_type =
        webkit_uri_response_get_mime_type(webkit_response_policy_decision_get_response(decision));
    if (window->options_.on_page_response(mime_type ? mime_type : "")) return FALSE;
    webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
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
    const gtk::Owned<gchar> frame(
        webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query)));
    const std::string frame_origin = frame ? frame.get() : "null";
    const gchar* uri = webkit_web_view_get_uri(view);
    auto page = web::parse_url(uri ? uri : "");
    PermissionDecision decision = window->options_.on_permission
                                      ? window->options_.on_permission(PermissionRequest{
                                            .kind = kind,
                                            .frame_origin = frame_origin,
                                            .top_origin = page ? page->origin() : "null",
                                            .ahead_of_request = true})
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
        const gtk::Owned<gchar> text(jsc_value_to_string(value));
        Result<Invocation> call = parse_bridge_message(text.get());
        if (!call) {
            answer = bridge_error_answer(call.error());
        } else {
            call->window_label = window->options_.label;
            call->webview_label = window->options_.label;
            answer = bridge_answer(call->command, window->wiring_.on_call(*call));
        }
    }
    const gtk::OwnedObject<JSCValue> result(
        jsc_value_new_string(jsc_value_get_context(value), answer.c_str()));
    webkit_script_message_reply_return_value(reply, result.get());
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

gboolean WebKitWindow::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<WebKitWindow*>(self)->request_close();
    return TRUE;  // the window goes only once the page has let it
}

void WebKitWindow::request_close() {
    if (asking_to_close_) return;
    if (options_.on_close_request) {
        if (auto confirmation = options_.on_close_request()) {
            asking_to_close_ = true;
            const bool go_ahead = gtk::ask_to_confirm(GTK_WINDOW(window_), *confirmation);
            asking_to_close_ = false;
            if (!go_ahead || !window_) return;
        }
    }
    // Runs the page's beforeunload; its prompt may keep the window.
    webkit_web_view_try_close(view_);
}

gboolean WebKitWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
    unsigned modifiers = 0;
    if (event->state & GDK_SHIFT_MASK) modifiers |= static_cast<unsigned>(Modifier::Shift);
    if (event->state & GDK_CONTROL_MASK) modifiers |= static_cast<unsigned>(Modifier::Control);
    if (event->state & GDK_MOD1_MASK) modifiers |= static_cast<unsigned>(Modifier::Alt);
    if (event->state & GDK_SUPER_MASK) modifiers |= static_cast<unsigned>(Modifier::Super);
    const gchar* name = gdk_keyval_name(gdk_keyval_to_lower(event->keyval));
    auto command = page_command_for_key(KeyPress{modifiers, name ? name : ""});
    if (!command) return FALSE;
    static_cast<WebKitWindow*>(self)->run_page_command(*command);
    return TRUE;
}

gboolean WebKitWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    auto command = page_command_for_button(event->button);
    if (!command) return FALSE;
    static_cast<WebKitWindow*>(self)->run_page_command(*command);
    return TRUE;
}

// Control with the wheel zooms, as in the desktop's other windows.
gboolean WebKitWindow::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
    if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
    double delta = 0;
    if (event->direction == GDK_SCROLL_UP) delta = -1;
    if (event->direction == GDK_SCROLL_DOWN) delta = 1;
    if (event->direction == GDK_SCROLL_SMOOTH) delta = event->delta_y;
    if (delta != 0)
        static_cast<WebKitWindow*>(self)->run_page_command(delta < 0 ? PageCommand::ZoomIn
                                                                     : PageCommand::ZoomOut);
    return TRUE;
}

gboolean WebKitWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* window = static_cast<WebKitWindow*>(self);
    window->full_screen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    window->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    return FALSE;
}

gboolean WebKitWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
    auto* window = static_cast<WebKitWindow*>(self);
    if (window->maximized_ || window->full_screen_) return FALSE;
    WindowGeometry geometry;
    gtk_window_get_position(GTK_WINDOW(window->window_), &geometry.x, &geometry.y);
    gtk_window_get_size(GTK_WINDOW(window->window_), &geometry.width, &geometry.height);
    window->normal_geometry_ = geometry;
    return FALSE;
}

void WebKitWindow::place_as_before() {
    webkit_web_view_set_zoom_level(view_, options_.restored_view.zoom);
    if (!options_.restored_view.geometry) return;
    const WindowGeometry placed =
        placed_on_monitors(*options_.restored_view.geometry, gtk::monitor_work_areas());
    gtk_window_set_default_size(GTK_WINDOW(window_), placed.width, placed.height);
    gtk_window_move(GTK_WINDOW(window_), placed.x, placed.y);
    if (placed.maximized) gtk_window_maximize(GTK_WINDOW(window_));
    normal_geometry_ = placed;
}

void WebKitWindow::report_view() {
    if (!options_.on_view_changed || !view_) return;
    WindowView view{.geometry = normal_geometry_, .zoom = webkit_web_view_get_zoom_level(view_)};
    if (view.geometry) view.geometry->maximized = maximized_;
    options_.on_view_changed(view);
}

void WebKitWindow::run_page_command(PageCommand command) {
    switch (command) {
        case PageCommand::Back:
            webkit_web_view_go_back(view_);
            return;
        case PageCommand::Forward:
            webkit_web_view_go_forward(view_);
            return;
        case PageCommand::Reload:
            webkit_web_view_reload(view_);
            return;
        case PageCommand::ZoomIn:
        case PageCommand::ZoomOut:
        case PageCommand::ZoomReset:
            webkit_web_view_set_zoom_level(
                view_, zoom_after(webkit_web_view_get_zoom_level(view_), command));
            report_view();
            return;
        // WebKitGTK binds neither key to its editor.
        case PageCommand::Undo:
            webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_UNDO);
            return;
        case PageCommand::Redo:
            webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_REDO);
            return;
        case PageCommand::ToggleFullScreen:
            if (full_screen_)
                gtk_window_unfullscreen(GTK_WINDOW(window_));
            else
                gtk_window_fullscreen(GTK_WINDOW(window_));
            return;
    }
}

void WebKitWindow::on_page_closed(WebKitWebView*, gpointer self) {
    auto* window = static_cast<WebKitWindow*>(self);
    if (!window->window_) return;
    window->report_view();
    window->unload_page_and_wait();
    if (window->window_) gtk_widget_destroy(window->window_);
}

void WebKitWindow::on_window_destroyed(GtkWidget*, gpointer self) {
    auto* window = static_cast<WebKitWindow*>(self);
    window->detach();
    if (window->wiring_.on_destroyed) window->wiring_.on_destroyed(window->options_.label);
}

}  // namespace cpt::platform::webkit
