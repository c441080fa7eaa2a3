#include "links/second_instance.h"

#include <algorithm>

#include "links/deep_link.h"
#include "window/main_window.h"

namespace cpt::links {

namespace {
constexpr std::string_view kDeepLinkPrefix = "counselport://";
}  // namespace

void handle_second_instance(platform::App& app, std::vector<std::string> args,
                            std::string /*cwd*/) {
    const bool wants_inspector = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
        // Only "--debug" and "--devtools" count here; the single-dash forms accepted at start are
        // not checked.
        return arg == "--debug" || arg == "--devtools";
    });
    if (wants_inspector) window::toggle_devtools(app);

    if (auto window = app.get_window(window::kMainWindowLabel)) window::bring_forward(*window);

    for (const auto& arg : args) {
        // Each link is sent to handle_deep_link alone, so every link gets routed even though that
        // function acts only on the first of its list. An argument that does not parse is skipped.
        if (!arg.starts_with(kDeepLinkPrefix)) continue;
        auto url = web::parse_url(arg);
        if (!url) continue;
        handle_deep_link(app, {std::move(*url)});
    }
}

}  // namespace cpt::links
