#include "bridge/page_notification.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "text/unicode_text.h"
#include "web/url.h"

namespace cpt::bridge {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::size_t kMaxThemeNameLength = 128;

// Valid UTF-8 without NUL, at most `max_chars` characters, the last an ellipsis when cut.
std::string shown_text(std::string_view page_text, std::size_t max_chars) {
    std::string text = text::utf8_with_replacements(page_text);
    for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at)) {
        text.replace(at, 1, kReplacement);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t end = 0;
    U8_FWD_N(bytes, end, length, static_cast<std::int32_t>(max_chars));
    if (end == length) return text;
    std::int32_t cut = 0;
    U8_FWD_N(bytes, cut, length, static_cast<std::int32_t>(max_chars - 1));
    text.resize(static_cast<std::size_t>(cut));
    return text += kEllipsis;
}

// Icon and sound theme names are words joined by dots, hyphens or underscores; anything else
// (a path, "../", a URL) would make the server read something the page chose.
bool is_theme_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxThemeNameLength) return false;
    auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    };
    return std::all_of(name.begin(), name.end(), allowed) && name.front() != '.' &&
           name.find("..") == std::string_view::npos;
}

// The icon as the server may be given it: a theme name as it is, an https address in its
// normal form (the shell fetches it); nothing otherwise.
std::optional<std::string> usable_icon(std::string_view icon) {
    if (is_theme_name(icon)) return std::string(icon);
    auto url = web::parse_url(icon);
    if (url && url->scheme() == "https") return url->href();
    return std::nullopt;
}

}  // namespace

platform::Notification page_notification(const PageNotificationOptions& options,
                                         const std::string& default_title) {
    platform::Notification notification;
    notification.title =
        shown_text(options.title.value_or(default_title), kMaxNotificationTitleChars);
    if (options.body) notification.body = shown_text(*options.body, kMaxNotificationBodyChars);
    if (options.icon) notification.icon = usable_icon(*options.icon);
    if (options.sound && is_theme_name(*options.sound)) notification.sound = options.sound;
    return notification;
}

}  // namespace cpt::bridge
