#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/environment.h"
#include "result.h"
#include "web/url.h"

namespace cpt::config {

inline constexpr const char* kAppUrlVariable = "CPT_DESKTOP_APP_URL";
inline constexpr const char* kDebugVariable = "CPT_DESKTOP_DEBUG";

// Fixed when the shell is built.
inline constexpr std::string_view kDefaultAppUrl = CPT_DEFAULT_APP_URL;

inline constexpr std::string_view kDiagnosticsBanner =
    "Counselport desktop: diagnostics enabled (CPT_DESKTOP_DEBUG or --devtools). Logs: shell "
    "LogDir; inspector: tray, Ctrl+Shift+Alt+I, or counselport://devtools";

// The variable's value when it is set and valid UTF-8; a value that is not counts as unset.
std::optional<std::string> unicode_variable(const EnvLookup& env, const char* name);

// Whether a CPT_DESKTOP_DEBUG value switches diagnostics on ("1", "on", "yes", "true", trimmed,
// ASCII letters in any case).
bool debug_value_is_on(std::string_view value);

// Whether one argument is a diagnostics flag (exact match, nothing trimmed).
bool is_diagnostics_flag(std::string_view argument);

// The variable first; the arguments (program path included) only when it does not switch
// diagnostics on.
bool decide_diagnostics(const EnvLookup& env, const std::vector<std::string>& args);

// The variable's value unless it is unset, not Unicode or blank; else the default app URL.
std::string chosen_app_url_text(const EnvLookup& env);

// Trimmed of Unicode white space and of every trailing '/'; letter case kept.
std::string normalise_app_url(std::string_view text);

// The normalised text as an absolute http or https URL, or the message for the user.
Result<web::Url> parse_app_url(std::string_view normalised_text);

// The app URL in both forms the shell keeps.
struct AppUrl {
    std::string text;  // normalised
    web::Url parsed;
};

Result<AppUrl> decide_app_url(const EnvLookup& env);

}  // namespace cpt::config
