/*
 * Routes counselport links to the main window. A link naming the inspector toggles it; any other
 * link becomes a path under the app URL, and the main web view is sent there. Links arrive either
 * at process start, from the app's deep-link source, or later as a JSON array of strings on
 * kDeepLinkEvent. Both routes pass through parse_link_list and then handle_deep_link, which acts
 * on the first link only. The app URL is read from the shared app state for each link, so a newly
 * stored URL applies to the next one.
 */
#include "links/deep_link.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "config/app_state.h"
#include "config/settings.h"
#include "window/main_window.h"

namespace cpt::links {

namespace {

constexpr std::array<std::string_view, 3> kInspectorNames = {"devtools", "debug", "support"};

bool is_inspector_path(std::string_view path) {
    for (auto name : kInspectorNames) {
        // Needs exactly one leading slash followed by the name: "/devtools" matches, but
        // "/devtools/" and "/DevTools" do not.
        if (path.size() == name.size() + 1 && path.front() == '/' && path.substr(1) == name) {
            return true;
        }
    }
    return false;
}

// The diagnostics banner advertises counselport://devtools, whose name lands in the host, not
// the path; such a link has nothing else to route, so it is taken as the inspector link.
bool is_inspector_host(const web::Url& url) {
    const auto path = url.pathname();
    if (!path.empty() && path != "/") return false;
    for (auto name : kInspectorNames) {
        if (url.hostname() == name) return true;
    }
    return false;
}

std::optional<std::string> copy_app_url(platform::App& app) {
    // If there is no shared state, or reading the stored URL fails, there is nowhere to navigate
    // and the link is dropped.
    auto state = app.state().get<config::SharedAppState>();
    if (!state) return std::nullopt;
    auto text = state->app_url();
    if (!text) return std::nullopt;
    return std::move(*text);
}

bool same_scheme_host_port(const web::Url& a, const web::Url& b) {
    return a.scheme() == b.scheme() && a.hostname() == b.hostname() && a.port() == b.port();
}

void navigate_to(platform::App& app, const web::Url& link) {
    const auto path = link.pathname();
    const std::string query = link.query() ? "?" + std::string(*link.query()) : "";
    const std::string fragment = link.fragment() ? "#" + std::string(*link.fragment()) : "";

    auto app_url_text = copy_app_url(app);
    if (!app_url_text) return;
    // The stored text is parsed again here only so that its scheme, host and port can be compared
    // with the target below.
    auto app_url = config::parse_app_url(*app_url_text);
    if (!app_url) return;

    std::string target_text = *app_url_text;
    if (!path.empty() && path != "/") target_text.append(path).append(query).append(fragment);
    auto target = web::parse_url(target_text);
    // Any link whose joined text does not parse, or parses to a different scheme, host or port
    // than the app URL, is dropped.
    if (!target || !same_scheme_host_port(*target, *app_url)) return;

    auto window = app.get_window(window::kMainWindowLabel);
    if (!window) return;
    (void)window->navigate(target->href());
    window::bring_forward(*window);
}

}  // namespace

void handle_deep_link(platform::App& app, std::vector<web::Url> urls) {
    // An empty list does nothing; in a longer list, only the first link is acted on.
    if (urls.empty()) return;
    const web::Url& link = urls.front();
    if (is_inspector_path(link.pathname()) || is_inspector_host(link)) {
        window::toggle_devtools(app);
        if (auto window = app.get_window(window::kMainWindowLabel)) window::bring_forward(*window);
        return;
    }
    navigate_to(app, link);
}

namespace {

std::optional<std::vector<web::Url>> parse_link_list(const std::vector<std::string>& texts) {
    std::vector<web::Url> urls;
    urls.reserve(texts.size());
    for (const auto& text : texts) {
        auto url = web::parse_url(text);
        // One entry that does not parse rejects the whole list, so nothing from that delivery is
        // routed.
        if (!url) return std::nullopt;
        urls.push_back(std::move(*url));
    }
    return urls;
}

std::optional<std::vector<std::string>> read_string_array(const std::string& payload) {
    // With exceptions off, malformed JSON yields a discarded value, which is not an array, so the
    // payload is rejected.
    auto parsed = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_array()) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& element : parsed) {
        if (!element.is_string()) return std::nullopt;
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

}  // namespace

void route_start_links_and_subscribe(platform::App& app) {
    // Links present at start are routed before the listener is registered.
    if (auto current = app.deep_links().current()) {
        if (auto urls = parse_link_list(*current)) handle_deep_link(app, std::move(*urls));
    }
    // The handler captures app by reference, so app must outlive this subscription.
    app.listen(kDeepLinkEvent, [&app](const std::string& payload) {
        auto texts = read_string_array(payload);
        if (!texts) return;
        auto urls = parse_link_list(*texts);
        if (!urls) return;
        handle_deep_link(app, std::move(*urls));
    });
}

}  // namespace cpt::links
