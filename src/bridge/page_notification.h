#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/services.h"

namespace cpt::bridge {

// Longest title and body a page's notification keeps, in characters: more than any bubble
// shows, and far below what the notification server's bus accepts.
inline constexpr std::size_t kMaxNotificationTitleChars = 256;
inline constexpr std::size_t kMaxNotificationBodyChars = 4096;

// What a page asked to show, member by member as it sent them.
struct PageNotificationOptions {
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<std::string> icon;
    std::optional<std::string> sound;
};

// The notification the shell posts for a page: texts made valid UTF-8 without NUL (each
// replaced by U+FFFD, so nothing is cut short) and capped at a character boundary with an
// ellipsis; the product name as the title when the page gave none; an icon only when it is an
// icon name or an https address, and a sound only when it is a sound name. Anything else that
// names a file or a place is dropped.
platform::Notification page_notification(const PageNotificationOptions& options,
                                         const std::string& default_title);

}  // namespace cpt::bridge
