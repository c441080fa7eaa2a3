#include "platform/chromium/chromium_engine.h"

#include <glib.h>
#include <unistd.h>

#include "platform/chromium/chromium_window.h"
#include "startup/logging.h"

namespace cpt::platform::chromium {

namespace {

// "Chromium 156.0.8078.149 built on …" → "156.0.8078.149".
std::string browser_version(const std::filesystem::path& executable) {
    gchar* out = nullptr;
    const gchar* argv[] = {executable.c_str(), "--version", nullptr};
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDERR_TO_DEV_NULL,
                      nullptr, nullptr, &out, nullptr, nullptr, nullptr))
        return "(version unknown)";
    std::string text = out ? out : "";
    g_free(out);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find_first_of(" \n", start);
        std::string word = text.substr(start, end - start);
        if (!word.empty() && std::isdigit(static_cast<unsigned char>(word.front()))) return word;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "(version unknown)";
}

}  // namespace

ChromiumEngine::ChromiumEngine(Settings settings) : settings_(std::move(settings)) {
    info_.name = "Chromium";
    info_.version = browser_version(settings_.executable);
    info_.calls_available = true;
}

Result<std::shared_ptr<Window>> ChromiumEngine::create_window(WindowOptions options,
                                                              WindowWiring wiring) {
    const bool root = geteuid() == 0;
    if (root)
        logging::warn(logging::kShellTarget,
                      "running as root: the browser's sandbox cannot run and is off");
    LaunchSettings launch{
        .executable = settings_.executable,
        .profile = settings_.folders.data / "chromium",
        .cache = settings_.folders.cache / "chromium",
        .window_class = settings_.window_class,
        .user_agent = options.user_agent,
        .width = options.width,
        .height = options.height,
        .running_as_root = root,
    };
    auto window = ChromiumWindow::create(
        std::move(options), std::move(wiring),
        ChromiumWindow::Setup{.launch = launch, .assets = assets_, .on_fatal = settings_.on_fatal});
    if (!window) return fail(window.error());
    return std::shared_ptr<Window>(*window);
}

}  // namespace cpt::platform::chromium
