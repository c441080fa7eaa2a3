/*
 * Drives WebKitGTK for the shell. The constructor builds one web context whose website data, cache
 * and cookies persist in the shell's folders. It records the engine's name, version and whether
 * calls are possible, routes the context's downloads through the owned DownloadCenter, and turns
 * on spell checking from the desktop's languages. Every window created afterwards is built on that
 * same context, and serve_app_local registers the app-local scheme on it.
 */
#include "platform/webkit/webkit_engine.h"

#include <string>
#include <vector>

#include "platform/spelling_languages.h"
#include "platform/webkit/app_scheme.h"
#include "platform/webkit/webkit_downloads.h"
#include "platform/webkit/webkit_ownership.h"
#include "platform/webkit/webkit_window.h"

namespace cpt::platform::webkit {

namespace {

// WebKit's feature identifier of RTCPeerConnection; a build without WebRTC does not list it.
constexpr std::string_view kPeerConnectionFeature = "PeerConnection";

// Joins WebKit's major, minor and micro numbers with dots.
std::string engine_version() {
    return std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}

// Cookies are kept in memory unless the cookie manager is given a file: without one, every
// start would sign the user out.
gtk::OwnedObject<WebKitWebContext> persistent_context(const EngineFolders& folders) {
    // Data and cache each get a "webkit" subfolder of the shell's own folder.
    const std::string data = (folders.data / "webkit").string();
    const std::string cache = (folders.cache / "webkit").string();
    gtk::OwnedObject<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    const std::string cookies = (folders.data / "webkit" / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return gtk::OwnedObject<WebKitWebContext>(
        webkit_web_context_new_with_website_data_manager(manager.get()));
}

// In the user's languages, from the desktop's locale; the context menu then offers WebKit's
// suggestions for a misspelt word.
void check_spelling(WebKitWebContext* context) {
    std::vector<std::string> names;
    for (const gchar* const* name = g_get_language_names(); *name; ++name)
        names.emplace_back(*name);
    // When spelling_languages returns nothing, spell checking is simply left off.
    const std::vector<std::string> languages = spelling_languages(names);
    if (languages.empty()) return;
    std::vector<const gchar*> list;
    for (const std::string& language : languages) list.push_back(language.c_str());
    // WebKit takes a null-terminated array; its pointers point into `languages`, which outlives
    // the call.
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, list.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace

bool WebKitEngine::has_peer_connections() {
    gtk::Owned<WebKitFeatureList> features(webkit_settings_get_all_features());
    for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
        const char* id = webkit_feature_get_identifier(webkit_feature_list_get(features.get(), i));
        // Comparing with a string_view compares the text, not the pointer.
        if (id && id == kPeerConnectionFeature) return true;
    }
    return false;
}

WebKitEngine::WebKitEngine(const EngineFolders& folders, const gtk::DesktopIdentity& identity)
    : downloads_(identity), context_(persistent_context(folders)) {
    info_.name = "WebKitGTK";
    info_.version = engine_version();
    info_.calls_available = has_peer_connections();
    if (!info_.calls_available)
        info_.calls_unavailable_reason = "this WebKitGTK build has no WebRTC (RTCPeerConnection)";
    routed_downloads_ = route_downloads(context_.get(), downloads_);
    check_spelling(context_.get());
}

void WebKitEngine::serve_app_local(AssetHandler assets) {
    register_app_scheme(context_.get(), std::move(assets));
}

Result<std::shared_ptr<Window>> WebKitEngine::create_window(WindowOptions options,
                                                            WindowWiring wiring) {
    CPT_TRY(auto window,
            WebKitWindow::create(context_.get(), std::move(options), std::move(wiring)));
    // The concrete window is returned through its Window base.
    return std::shared_ptr<Window>(window);
}

}  // namespace cpt::platform::webkit
