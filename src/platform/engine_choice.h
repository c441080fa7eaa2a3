#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "result.h"

namespace cpt::platform {

enum class EngineKind { WebKit, Chromium };

struct EngineChoice {
    EngineKind kind = EngineKind::WebKit;
    std::filesystem::path chromium_executable;  // set for Chromium
};

// Finds an executable: a name with a slash is taken as a path, other names are looked up on
// the PATH. Nothing when there is no such executable file.
using ExecutableLookup = std::function<std::optional<std::filesystem::path>(const std::string&)>;

struct EngineChoiceInputs {
    std::optional<std::string> engine_setting;    // CPT_DESKTOP_ENGINE
    std::optional<std::string> chromium_setting;  // CPT_DESKTOP_CHROMIUM
    // Whether the WebKitGTK build has WebRTC; asked only when the choice depends on it, since
    // asking loads WebKit into a shell that may run Chromium.
    std::function<bool()> webkit_can_call;
    ExecutableLookup find_executable;
};

// Which engine runs the main window. "auto" (the default) takes WebKitGTK when it can make
// calls, otherwise Chromium when one is installed, otherwise WebKitGTK; "webkit" and
// "chromium" choose outright. An unknown setting, or a Chromium executable that is named but
// missing, is an error with the message for the user.
Result<EngineChoice> choose_engine(const EngineChoiceInputs& inputs);

// The lookup of this system: executable regular files, found through the PATH.
std::optional<std::filesystem::path> find_executable_on_path(const std::string& name);

}  // namespace cpt::platform
