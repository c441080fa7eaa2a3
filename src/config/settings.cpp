/*
 * Decides two launch settings from an environment lookup and the arguments: whether diagnostics
 * are on, and which app URL the shell loads. Variables are read through unicode_variable, so a
 * value that is not valid UTF-8 acts as unset. The app URL goes through three steps: chosen text,
 * then normalised text, then parse and scheme check. decide_app_url chains these steps and keeps
 * the normalised text next to the parsed URL.
 */
#include "config/settings.h"

#include <algorithm>
#include <array>

#include "text/unicode_text.h"

namespace cpt::config {

std::optional<std::string> unicode_variable(const EnvLookup& env, const char* name) {
    auto value = env(name);
    if (!value || !text::is_valid_utf8(*value)) return std::nullopt;
    return value;
}

bool debug_value_is_on(std::string_view value) {
    std::string lowered(text::trim_unicode_white_space(value));
    // Only ASCII A to Z are lowered, by adding 32. Every other byte, including each byte of a
    // UTF-8 sequence, stays as it is, so " TRUE " matches but a non-ASCII lookalike does not.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return lowered == "1" || lowered == "on" || lowered == "yes" || lowered == "true";
}

bool is_diagnostics_flag(std::string_view argument) {
    constexpr std::array<std::string_view, 4> kFlags = {"--devtools", "-devtools", "--debug",
                                                        "-debug"};
    return std::find(kFlags.begin(), kFlags.end(), argument) != kFlags.end();
}

bool decide_diagnostics(const EnvLookup& env, const std::vector<std::string>& args) {
    // A variable set to anything that is not an on value, such as "0", does not turn diagnostics
    // off; a flag among the arguments still turns them on.
    if (auto value = unicode_variable(env, kDebugVariable); value && debug_value_is_on(*value))
        return true;
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& argument) { return is_diagnostics_flag(argument); });
}

std::string chosen_app_url_text(const EnvLookup& env) {
    auto value = unicode_variable(env, kAppUrlVariable);
    // Blankness is judged on the trimmed value, but the untrimmed value is returned;
    // normalise_app_url does the trimming afterwards.
    if (value && !text::trim_unicode_white_space(*value).empty()) return *value;
    return std::string(kDefaultAppUrl);
}

std::string normalise_app_url(std::string_view text) {
    std::string_view trimmed = text::trim_unicode_white_space(text);
    while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
    return std::string(trimmed);
}

Result<web::Url> parse_app_url(std::string_view normalised_text) {
    auto parsed = web::parse_url(normalised_text);
    if (!parsed) return fail("Invalid CPT_DESKTOP_APP_URL: " + parsed.error());
    if (parsed->scheme() != "http" && parsed->scheme() != "https")
        return fail("App URL must use http or https");
    return parsed;
}

Result<AppUrl> decide_app_url(const EnvLookup& env) {
    std::string text = normalise_app_url(chosen_app_url_text(env));
    CPT_TRY(auto parsed, parse_app_url(text));
    return AppUrl{std::move(text), std::move(parsed)};
}

}  // namespace cpt::config
