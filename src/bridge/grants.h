#pragma once

#include <span>
#include <string_view>

namespace cpt::bridge {

// One resolved grant: pages of `window` (a label glob) and of the local origin, or of a remote
// URL matching `remote_pattern`, may call `command`. Resolved from config/permissions at build
// time.
struct Grant {
    std::string_view command;
    std::string_view window;
    bool local = false;
    std::string_view remote_pattern;  // empty for a local grant
    // Values the command checks its input against (the opener's URL globs).
    std::span<const std::string_view> scope_urls;
};

std::span<const Grant> resolved_grants();

}  // namespace cpt::bridge
