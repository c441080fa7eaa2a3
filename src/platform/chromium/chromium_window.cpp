#include "platform/chromium/chromium_window.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "logging/logging.h"
#include "platform/bridge_message.h"
#include "platform/chromium/relay_script.h"
#include "platform/gtk/app_icon.h"
#include "platform/gtk/glib_ownership.h"
#include "platform/page_bridge_script.h"
#include "text/ascii_text.h"
#include "web/url.h"

namespace cpt::platform::chromium {

using nlohmann::json;

namespace {

// Calls a frame may make before the browser has reported the frame's bridge world; more are
// dropped, so that no page can hold the shell's memory this way.
constexpr std::size_t kMaxEarlyCalls = 64;

constexpr auto kLastAnswerGrace = std::chrono::milliseconds(500);
constexpr auto kUnloadGrace = std::chrono::seconds(1);

// How often the window's place is read while the shell runs.
constexpr guint kBoundsIntervalSeconds = 1;

// A browser that dies again this soon after being restarted is not restarted again.
constexpr auto kRestartInterval = std::chrono::minutes(1);

// The browser's reasons for a response that never came because the server could not be
// reached. Others ("Failed", which also ends a download whose body breaks off, "Aborted", a
// blocked response) are not the network's doing.
bool server_unreachable(const std::string& reason) {
    static const std::set<std::string, std::less<>> reasons = {
        "TimedOut",          "ConnectionClosed",     "ConnectionReset",
        "ConnectionRefused", "ConnectionAborted",    "ConnectionFailed",
        "NameNotResolved",   "InternetDisconnected", "AddressUnreachable"};
    return reasons.contains(reason);
}

std::string text_of(const json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string origin_of(const std::string& url) {
    auto parsed = web::parse_url(url);
    return parsed ? parsed->origin() : "null";
}

void later(std::function<void()> task) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::string base64(const std::string& bytes) {
    const gtk::Owned<gchar> encoded(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
    return encoded.get();
}

}  // namespace

ChromiumWindow::ChromiumWindow(WindowOptions options, WindowWiring wiring, Setup setup)
    : options_(std::move(options)),
      wiring_(std::move(wiring)),
      setup_(std::move(setup)),
      app_local_origin_(kInterceptedAppLocalOrigin),
      current_url_(options_.url) {}

ChromiumWindow::~ChromiumWindow() {
    if (bounds_watch_) g_source_remove(bounds_watch_);
    // The shell may end right after answering the page (an update restarts as soon as the page
    // reports its call ended); the browser runs on meanwhile, so what the page does with its
    // last answer (telling its server) still goes out.
    if (!closed_ && browser_) {
        std::this_thread::sleep_for(kLastAnswerGrace);
        // Closing the browser skips the page's unload, which tells the server that a call
        // ended; leaving the page runs it, and its requests get the same moment to go out.
        if (!main_session_.empty()) {
            send("Page.navigate", {{"url", "about:blank"}}, main_session_);
            std::this_thread::sleep_for(kLastAnswerGrace);
        }
    } else if (browser_) {
        // The user closed the window: the browser ran the page's unload itself, and what it
        // sent gets its moment to go out before the browser ends.
        std::this_thread::sleep_for(kUnloadGrace);
    }
    closed_ = true;
    browser_.reset();
}

Result<std::shared_ptr<ChromiumWindow>> ChromiumWindow::create(WindowOptions options,
                                                               WindowWiring wiring, Setup setup) {
    std::shared_ptr<ChromiumWindow> window(
        new ChromiumWindow(std::move(options), std::move(wiring), std::move(setup)));
    CPT_TRY_VOID(window->launch());
    return window;
}

Result<void> ChromiumWindow::launch() {
    // The window outlives neither its browser nor the pipe's callbacks: both go in its
    // destructor, before anything they might reach.
    CPT_TRY(browser_, BrowserProcess::start(
                          launch_arguments(setup_.launch), launch_environment(setup_.launch),
                          DevToolsPipe::Handlers{
                              .on_event = [this](const json& event) { on_event(event); },
                              .on_closed = [this] { on_browser_closed(); },
                          }));
    native_window_ =
        std::make_unique<X11BrowserWindow>(browser_->pid(), setup_.launch.window_class);
    sessions_.clear();
    inspectors_.clear();
    main_target_.clear();
    main_session_.clear();
    window_id_.reset();
    send("Browser.getVersion", json::object(), {}, [this](const json& reply) {
        // "Chrome/156.0.8078.149" (or "HeadlessChrome/…"): the version follows the slash.
        std::string product = text_of(reply.value("result", json::object()), "product");
        if (setup_.on_version && !product.empty())
            setup_.on_version(product.substr(product.find('/') + 1));
    });
    route_downloads();
    send("Target.setDiscoverTargets", {{"discover", true}});
    send("Target.setAutoAttach",
         {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
    return success();
}

Result<void> ChromiumWindow::require_alive() const {
    if (closed_) return fail("window " + options_.label + " is closed");
    return success();
}

void ChromiumWindow::send(const std::string& method, json params, const std::string& session,
                          DevToolsPipe::Reply reply) {
    if (browser_) browser_->pipe().send(method, std::move(params), session, std::move(reply));
}

void ChromiumWindow::on_event(const json& event) {
    const std::string method = text_of(event, "method");
    const std::string session = text_of(event, "sessionId");
    static const json no_params = json::object();
    auto found = event.find("params");
    const json& params = found != event.end() && found->is_object() ? *found : no_params;
    if (method == "Target.attachedToTarget") {
        attached(text_of(params, "sessionId"), params.value("targetInfo", json::object()),
                 params.value("waitingForDebugger", false));
    } else if (method == "Target.detachedFromTarget") {
        sessions_.erase(text_of(params, "sessionId"));
    } else if (method == "Target.targetCreated" || method == "Target.targetInfoChanged") {
        json info = params.value("targetInfo", json::object());
        if (text_of(info, "type") == "page" && text_of(info, "url").starts_with("devtools://"))
            inspectors_.insert(text_of(info, "targetId"));
    } else if (method == "Target.targetDestroyed") {
        target_destroyed(text_of(params, "targetId"));
    } else if (method == "Browser.downloadWillBegin") {
        download_names_[text_of(params, "guid")] = text_of(params, "suggestedFilename");
    } else if (method == "Browser.downloadProgress") {
        download_progress(params);
    } else if (!sessions_.contains(session)) {
        return;
    } else if (method == "Fetch.requestPaused") {
        request_paused(session, params);
    } else if (method == "Runtime.bindingCalled") {
        binding_called(session, params);
    } else if (method == "Runtime.executionContextCreated") {
        json context = params.value("context", json::object());
        if (text_of(context, "name") != kBridgeWorld || !context["id"].is_number_integer()) return;
        json aux = context.value("auxData", json::object());
        const long long id = context["id"].get<long long>();
        Session& frames = sessions_[session];
        frames.bridge_contexts[id] = Context{text_of(aux, "frameId"), text_of(context, "origin"),
                                             text_of(context, "uniqueId")};
        auto early = frames.early_calls.extract(id);
        if (!early.empty())
            for (const json& call : early.mapped()) binding_called(session, call);
    } else if (method == "Runtime.executionContextDestroyed") {
        if (params.contains("executionContextId") &&
            params["executionContextId"].is_number_integer()) {
            const long long id = params["executionContextId"].get<long long>();
            sessions_[session].bridge_contexts.erase(id);
            sessions_[session].early_calls.erase(id);
        }
    } else if (method == "Runtime.executionContextsCleared") {
        sessions_[session].bridge_contexts.clear();
        sessions_[session].early_calls.clear();
    } else if (method == "Page.frameNavigated") {
        json frame = params.value("frame", json::object());
        std::string url = text_of(frame, "url") + text_of(frame, "urlFragment");
        sessions_[session].frame_urls[text_of(frame, "id")] = url;
        if (session == main_session_ && !frame.contains("parentId")) current_url_ = url;
    } else if (method == "Page.loadEventFired" && session == main_session_) {
        // The app window appears with the first page, and the browser gives it its own icon
        // or the page's while the page loads.
        show_app_icon();
    } else if (method == "Page.navigatedWithinDocument") {
        sessions_[session].frame_urls[text_of(params, "frameId")] = text_of(params, "url");
    } else if (method == "Page.frameDetached") {
        sessions_[session].frame_urls.erase(text_of(params, "frameId"));
    }
}

void ChromiumWindow::attached(const std::string& session, const json& target, bool waiting) {
    if (closed_) {
        if (waiting) send("Runtime.runIfWaitingForDebugger", json::object(), session);
        return;
    }
    const std::string type = text_of(target, "type");
    const std::string url = text_of(target, "url");
    const bool inspector = url.starts_with("devtools://");
    if (type == "page" && !inspector && main_target_.empty()) {
        main_target_ = text_of(target, "targetId");
        main_session_ = session;
        sessions_[session].target_id = main_target_;
        set_up_frame_session(session);
        set_up_main_page(session);
        return;
    }
    if (type == "iframe") {
        sessions_[session].target_id = text_of(target, "targetId");
        set_up_frame_session(session);
        return;
    }
    if (type == "page" && !inspector) {
        // A popup: its address goes through the navigation rule (another origin opens in the
        // user's browser), and the popup itself never stays.
        const std::string target_id = text_of(target, "targetId");
        if (!url.empty() && url != "about:blank" && options_.on_navigation)
            options_.on_navigation({url, /*top_level=*/true});
        send("Target.closeTarget", {{"targetId", target_id}});
        return;
    }
    // Inspectors, the browser's own views, workers: nothing of the shell's runs there.
    if (waiting) send("Runtime.runIfWaitingForDebugger", json::object(), session);
    send("Target.detachFromTarget", {{"sessionId", session}});
}

void ChromiumWindow::set_up_frame_session(const std::string& session) {
    send("Page.enable", json::object(), session);
    send("Runtime.enable", json::object(), session);
    send("Fetch.enable",
         {{"patterns",
           json::array({{{"resourceType", "Document"}, {"requestStage", "Request"}},
                        {{"urlPattern", app_local_origin_ + "/*"}, {"requestStage", "Request"}}})}},
         session);
    send("Runtime.addBinding", {{"name", kBridgeChannel}, {"executionContextName", kBridgeWorld}},
         session);
    send("Page.addScriptToEvaluateOnNewDocument",
         {{"source", relay_script()}, {"worldName", kBridgeWorld}, {"runImmediately", true}},
         session);
    std::string page_side = page_bridge_script();
    for (const std::string& script : wiring_.page_scripts) page_side += "\n;" + script;
    send("Page.addScriptToEvaluateOnNewDocument", {{"source", page_side}, {"runImmediately", true}},
         session);
    send("Target.setAutoAttach",
         {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, session);
    send("Runtime.runIfWaitingForDebugger", json::object(), session);
}

void ChromiumWindow::set_up_main_page(const std::string& session) {
    send("Browser.getWindowForTarget", {{"targetId", main_target_}}, {}, [this](const json& reply) {
        json result = reply.value("result", json::object());
        auto id = result.find("windowId");
        if (id != result.end() && id->is_number_integer()) window_id_ = id->get<long long>();
        if (window_id_ && options_.restored_view.geometry &&
            options_.restored_view.geometry->maximized)
            set_window_state("maximized");
        follow_window_bounds();
    });
    grant_permissions();
    send("Page.navigate", {{"url", current_url_}}, session);
}

void ChromiumWindow::grant_permissions() {
    const std::string app_origin = origin_of(options_.url);
    json granted = json::array();
    const std::pair<PermissionKind, const char*> kinds[] = {
        {PermissionKind::Microphone, "audioCapture"},
        {PermissionKind::Camera, "videoCapture"},
        {PermissionKind::ScreenShare, "displayCapture"},
    };
    for (const auto& [kind, name] : kinds) {
        if (!options_.on_permission) break;
        PermissionDecision decision =
            options_.on_permission(PermissionRequest{.kind = kind,
                                                     .frame_origin = app_origin,
                                                     .top_origin = app_origin,
                                                     .ahead_of_request = true});
        // Chromium shows its picker for display capture whatever the permission says.
        if (decision != PermissionDecision::Deny) granted.push_back(name);
    }
    // Writing to the clipboard never asks in a browser tab; refused, the app's copy buttons
    // would stop working.
    granted.push_back("clipboardSanitizedWrite");
    // Every origin is refused everything, so that nothing ever prompts; then the app's own
    // origin gets what the policy grants it (and is refused everything else).
    send("Browser.grantPermissions", {{"permissions", json::array()}});
    if (app_origin != "null")
        send("Browser.grantPermissions", {{"permissions", granted}, {"origin", app_origin}});
}

void ChromiumWindow::fulfill_with_asset(const std::string& session, const std::string& request_id,
                                        const std::string& path) {
    AssetResponse asset = setup_.assets ? setup_.assets(path) : AssetResponse{};
    json headers = json::array({{{"name", "Content-Type"}, {"value", asset.mime_type}}});
    if (!asset.content_security_policy.empty())
        headers.push_back(
            {{"name", "Content-Security-Policy"}, {"value", asset.content_security_policy}});
    send("Fetch.fulfillRequest",
         {{"requestId", request_id},
          {"responseCode", setup_.assets ? 200 : 404},
          {"responseHeaders", headers},
          {"body", base64(asset.body)}},
         session);
}

void ChromiumWindow::request_paused(const std::string& session, const json& params) {
    if (params.contains("responseStatusCode") || params.contains("responseErrorReason"))
        return response_paused(session, params);
    const std::string request_id = text_of(params, "requestId");
    const std::string url = text_of(params.value("request", json::object()), "url");
    if (origin_of(url) == app_local_origin_) {
        auto path = web::parse_url(url);
        fulfill_with_asset(session, request_id, path ? std::string(path->pathname()) : "/");
        return;
    }
    // A page's main frame has its target's identifier; every other frame, and every frame of
    // another session (a frame of another site runs in its own), lies inside the page.
    const bool top_level = session == main_session_ && text_of(params, "frameId") == main_target_;
    if (text_of(params, "resourceType") == "Document" && options_.on_navigation &&
        options_.on_navigation({url, top_level}) == NavigationDecision::Refuse) {
        // An aborted navigation leaves the frame on its page; any other failure would put an
        // error page in its place.
        send("Fetch.failRequest", {{"requestId", request_id}, {"errorReason", "Aborted"}}, session);
        return;
    }
    // The response of the top frame's document is looked at before it replaces the app.
    const bool page_document = text_of(params, "resourceType") == "Document" &&
                               session == main_session_ &&
                               text_of(params, "frameId") == main_target_;
    send("Fetch.continueRequest", {{"requestId", request_id}, {"interceptResponse", page_document}},
         session);
}

// Only the top frame's documents stop here after their response (see request_paused). A failed
// one is replaced by the offline page under its own address, so that reloading it tries that
// address again. A document that the browser would show bare in place of the app (a PDF, a
// CSV) is marked as an attachment, which the browser saves as a download and leaves the page
// where it is.
void ChromiumWindow::response_paused(const std::string& session, const json& params) {
    const std::string request_id = text_of(params, "requestId");
    const std::string reason = text_of(params, "responseErrorReason");
    const int status = reason.empty() ? params.value("responseStatusCode", 0) : 0;
    const bool failed = server_unreachable(reason) || status >= 500;
    LoadFailure failure{text_of(params.value("request", json::object()), "url"),
                        reason.empty() ? "the server answered " + std::to_string(status) : reason,
                        status};
    if (failed && options_.on_load_failed && options_.on_load_failed(failure)) {
        offline_page_shown_ = true;
        fulfill_with_asset(session, request_id, "/index.html");
        return;
    }
    if (!failed) offline_page_shown_ = false;
    if (!reason.empty()) {
        send("Fetch.continueRequest", {{"requestId", request_id}}, session);
        return;
    }
    json headers = params.value("responseHeaders", json::array());
    std::string mime_type;
    bool attachment = false;
    for (const json& header : headers) {
        const std::string name = text::ascii_lowercase(text_of(header, "name"));
        if (name == "content-type") mime_type = text_of(header, "value");
        if (name == "content-disposition") attachment = true;
    }
    if (status < 200 || status >= 300 || attachment || !options_.on_page_response ||
        options_.on_page_response(mime_type)) {
        send("Fetch.continueResponse", {{"requestId", request_id}}, session);
        return;
    }
    headers.push_back({{"name", "Content-Disposition"}, {"value", "attachment"}});
    send("Fetch.continueResponse",
         {{"requestId", request_id}, {"responseCode", status}, {"responseHeaders", headers}},
         session);
}

void ChromiumWindow::retry_after_offline() {
    if (!offline_page_shown_ || main_session_.empty()) return;
    send("Page.reload", json::object(), main_session_);
}

void ChromiumWindow::binding_called(const std::string& session, const json& params) {
    if (text_of(params, "name") != kBridgeChannel) return;
    auto context_id = params.find("executionContextId");
    if (context_id == params.end() || !context_id->is_number_integer()) return;
    Session& calls_from = sessions_[session];
    auto context = calls_from.bridge_contexts.find(context_id->get<long long>());
    if (context == calls_from.bridge_contexts.end()) {
        auto& waiting = calls_from.early_calls[context_id->get<long long>()];
        if (waiting.size() < kMaxEarlyCalls) waiting.push_back(params);
        return;
    }

    const std::string payload = text_of(params, "payload");
    if (payload.size() > kMaxBridgeMessageBytes) return;
    json request = json::parse(payload, nullptr, false);
    if (!request.is_object() || !request["id"].is_number()) return;
    // The frame's address as the browser knows it; a frame whose address is not of its own
    // origin (about:blank, srcdoc) is known by its origin alone.
    std::string frame_url = calls_from.frame_urls[context->second.frame_id];
    if (origin_of(frame_url) != context->second.origin) frame_url = context->second.origin;
    request["frame_url"] = frame_url;

    std::string answer;
    Result<Invocation> call = bridge_invocation(request);
    if (!call) {
        answer = bridge_error_answer(call.error());
    } else {
        call->window_label = options_.label;
        call->webview_label = options_.label;
        answer = bridge_answer(call->command, wiring_.on_call(*call));
    }
    send("Runtime.evaluate",
         {{"expression", answer_expression(request["id"].get<double>(), answer)},
          {"uniqueContextId", context->second.unique_id}},
         session);
}

void ChromiumWindow::target_destroyed(const std::string& target_id) {
    inspectors_.erase(target_id);
    if (target_id != main_target_ || closed_) return;
    // The user closed the window. A browser without any page left skips writing its newest
    // cookies as it ends, so a blank page stands in until it has been asked to close.
    closed_ = true;
    closing_by_user_ = true;
    send("Target.createTarget", {{"url", "about:blank"}, {"newWindow", true}, {"background", true}},
         {}, [this](const json&) { finish_close_by_user(); });
}

void ChromiumWindow::finish_close_by_user() {
    if (!closing_by_user_) return;
    closing_by_user_ = false;
    if (wiring_.on_destroyed) wiring_.on_destroyed(options_.label);
}

void ChromiumWindow::on_browser_closed() {
    // A browser that ends while the user's close is under way ends that close as well.
    if (closed_) return finish_close_by_user();
    const auto now = std::chrono::steady_clock::now();
    if (last_restart_ && now - *last_restart_ < kRestartInterval) {
        logging::error(logging::kShellTarget,
                       "the browser of the main window ended again within a minute; giving up");
        closed_ = true;
        if (setup_.on_fatal) setup_.on_fatal(1);
        return;
    }
    logging::error(logging::kShellTarget,
                   "the browser of the main window ended unexpectedly; starting it again");
    last_restart_ = now;
    current_url_ = options_.url;
    // Not from inside the pipe's own callback: the pipe goes with the old browser.
    later([weak = weak_from_this()] {
        auto window = weak.lock();
        if (!window || window->closed_) return;
        if (auto relaunched = window->launch(); !relaunched) {
            logging::error(logging::kShellTarget,
                           "cannot start the browser of the main window: " + relaunched.error());
            window->closed_ = true;
            if (window->setup_.on_fatal) window->setup_.on_fatal(1);
        }
    });
}

// The browser writes each download under its own id in the staging folder, which no name from
// the page or the server can change; the shell files it away once it is complete.
void ChromiumWindow::route_downloads() {
    auto staging = downloads_.staging_folder();
    if (!staging) {
        logging::warn(logging::kShellTarget, "downloads are refused: " + staging.error());
        send("Browser.setDownloadBehavior", {{"behavior", "deny"}});
        return;
    }
    send("Browser.setDownloadBehavior", {{"behavior", "allowAndName"},
                                         {"downloadPath", staging->string()},
                                         {"eventsEnabled", true}});
}

void ChromiumWindow::download_progress(const json& params) {
    const std::string state = text_of(params, "state");
    if (state != "completed" && state != "canceled") return;
    auto name = download_names_.extract(text_of(params, "guid"));
    if (name.empty()) return;
    auto staged = downloads_.staging_file(name.key());
    if (!staged) return;
    if (state == "completed")
        downloads_.finished(*staged, name.mapped());
    else
        downloads_.failed(*staged, name.mapped(), "the download was cancelled or broke off");
}

void ChromiumWindow::follow_window_bounds() {
    if (bounds_watch_ || !options_.on_view_changed) return;
    bounds_watch_ = g_timeout_add_seconds(
        kBoundsIntervalSeconds,
        [](gpointer self) -> gboolean {
            auto* window = static_cast<ChromiumWindow*>(self);
            if (window->closed_ || !window->window_id_) return G_SOURCE_CONTINUE;
            window->send(
                "Browser.getWindowBounds", {{"windowId", *window->window_id_}}, {},
                [window](const json& reply) {
                    window->bounds_read(
                        reply.value("result", json::object()).value("bounds", json::object()));
                });
            return G_SOURCE_CONTINUE;
        },
        this);
}

// The state comes from the browser, the place from the X server. Only a change is written
// down; a maximised or full-screen window keeps its normal place.
void ChromiumWindow::bounds_read(const json& bounds) {
    const std::string state = text_of(bounds, "windowState");
    WindowGeometry geometry = geometry_.value_or(WindowGeometry{});
    if (state == "normal") {
        auto place = native_window_ ? native_window_->geometry() : std::nullopt;
        if (!place) return;
        geometry.x = place->x;
        geometry.y = place->y;
        geometry.width = place->width;
        geometry.height = place->height;
    } else if (!geometry_ || state == "minimized") {
        return;
    }
    geometry.maximized = state == "maximized";
    if (geometry_ &&
        std::tie(geometry_->x, geometry_->y, geometry_->width, geometry_->height,
                 geometry_->maximized) ==
            std::tie(geometry.x, geometry.y, geometry.width, geometry.height, geometry.maximized))
        return;
    geometry_ = geometry;
    options_.on_view_changed(
        WindowView{.geometry = geometry_, .zoom = options_.restored_view.zoom});
}

void ChromiumWindow::set_window_state(const char* state) {
    if (window_id_)
        send("Browser.setWindowBounds",
             {{"windowId", *window_id_}, {"bounds", {{"windowState", state}}}});
}

void ChromiumWindow::show_app_icon() {
    static const std::vector<unsigned long> icon = [] {
        std::vector<gtk::RgbaImage> images;
        for (GdkPixbuf* image : gtk::app_icon_images()) images.push_back(gtk::rgba_image(image));
        return gtk::net_wm_icon_data(images);
    }();
    if (native_window_) native_window_->set_icon(icon);
}

Result<void> ChromiumWindow::show() {
    CPT_TRY_VOID(require_alive());
    set_window_state("normal");
    if (native_window_) native_window_->map();
    show_app_icon();
    return success();
}

// Without an X display to take the window off, the nearest thing is to minimise it.
Result<void> ChromiumWindow::hide() {
    CPT_TRY_VOID(require_alive());
    if (!native_window_ || !native_window_->unmap()) set_window_state("minimized");
    return success();
}

Result<void> ChromiumWindow::set_focus() {
    CPT_TRY_VOID(require_alive());
    set_window_state("normal");
    if (native_window_) native_window_->map();
    show_app_icon();
    send("Page.bringToFront", json::object(), main_session_);
    return success();
}

Result<void> ChromiumWindow::navigate(const std::string& url) {
    CPT_TRY_VOID(require_alive());
    current_url_ = url;
    // Before the page is attached, set-up takes it to current_url_.
    if (!main_session_.empty()) send("Page.navigate", {{"url", url}}, main_session_);
    return success();
}

Result<void> ChromiumWindow::eval(const std::string& script) {
    CPT_TRY_VOID(require_alive());
    if (main_session_.empty())
        return fail("the page of window " + options_.label + " is not ready");
    send("Runtime.evaluate", {{"expression", script}}, main_session_);
    return success();
}

// Read from the browser: inspectors are targets of their own, seen as they come and go.
Result<bool> ChromiumWindow::is_devtools_open() {
    CPT_TRY_VOID(require_alive());
    return !inspectors_.empty();
}

void ChromiumWindow::open_devtools() {
    if (closed_ || main_target_.empty()) return;
    send("Target.openDevTools", {{"targetId", main_target_}}, {}, [this](const json& reply) {
        std::string id = text_of(reply.value("result", json::object()), "targetId");
        if (!id.empty()) inspectors_.insert(id);
    });
}

void ChromiumWindow::close_devtools() {
    if (closed_) return;
    for (const std::string& id : inspectors_) send("Target.closeTarget", {{"targetId", id}});
    inspectors_.clear();
}

}  // namespace cpt::platform::chromium
