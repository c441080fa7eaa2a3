/*
 * Picks the engine from the two settings and the host. An explicit webkit returns before any
 * lookup; otherwise a Chromium is looked for first (the named one, else the first of four standard
 * names on the PATH), and only then is WebKit's WebRTC check asked. find_executable_on_path is the
 * system's own lookup, meant for EngineChoiceInputs::find_executable.
 */
#include "platform/engine_choice.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace cpt::platform {

namespace {

constexpr std::array<std::string_view, 4> kChromiumNames = {
    "chromium", "chromium-browser", "google-chrome-stable", "google-chrome"};

// Fails only when CPT_DESKTOP_CHROMIUM names an executable that is not there.
Result<std::optional<std::filesystem::path>> find_chromium(const EngineChoiceInputs& inputs) {
    // An empty CPT_DESKTOP_CHROMIUM counts as unset and falls back to the standard names.
    if (inputs.chromium_setting && !inputs.chromium_setting->empty()) {
        if (auto found = inputs.find_executable(*inputs.chromium_setting)) return found;
        return fail("CPT_DESKTOP_CHROMIUM names " + *inputs.chromium_setting +
                    ", which is not an executable file");
    }
    for (std::string_view name : kChromiumNames)
        if (auto found = inputs.find_executable(std::string(name))) return found;
    return std::optional<std::filesystem::path>{};
}

}  // namespace

Result<EngineChoice> choose_engine(const EngineChoiceInputs& inputs) {
    const std::string setting = inputs.engine_setting.value_or("");
    if (setting == "webkit") return EngineChoice{EngineKind::WebKit, {}};
    if (setting != "" && setting != "auto" && setting != "chromium")
        return fail("CPT_DESKTOP_ENGINE must be auto, webkit or chromium, not \"" + setting + "\"");

    // A named Chromium that is missing is a mistake worth saying, whichever engine would run.
    CPT_TRY(auto chromium, find_chromium(inputs));
    // With auto, no WebRTC in WebKit and chromium-browser on the PATH, this falls through and the
    // result is Chromium at that path; an empty webkit_can_call behaves as false.
    if (setting != "chromium" && inputs.webkit_can_call && inputs.webkit_can_call())
        return EngineChoice{EngineKind::WebKit, {}};
    if (chromium) return EngineChoice{EngineKind::Chromium, *chromium};
    if (setting == "chromium")
        return fail(
            "CPT_DESKTOP_ENGINE is chromium, but no Chromium was found (looked for chromium, "
            "chromium-browser, google-chrome-stable and google-chrome on the PATH; "
            "CPT_DESKTOP_CHROMIUM names another)");
    return EngineChoice{EngineKind::WebKit, {}};
}

std::optional<std::filesystem::path> find_executable_on_path(const std::string& name) {
    auto executable = [](const std::filesystem::path& path) {
        std::error_code error;
        // A regular file that the process may execute; the error_code form makes a failed stat
        // answer false rather than throw.
        return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
    };
    if (name.empty()) return std::nullopt;
    // A name with a slash is checked as given, a relative one against the working directory,
    // without any PATH search.
    if (name.find('/') != std::string::npos) {
        if (executable(name)) return std::filesystem::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to a fixed list; empty entries, as in a::b or a trailing colon, are
    // skipped rather than taken as the current directory.
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        std::size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        if (!folder.empty()) {
            std::filesystem::path candidate = std::filesystem::path(folder) / name;
            if (executable(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace cpt::platform
