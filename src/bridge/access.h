#pragma once

#include <string_view>
#include <vector>

#include "bridge/grants.h"
#include "result.h"

namespace cpt::bridge {

// Who is calling: the command name as sent, the hosting window and web view, and the URL of the
// frame that made the call (an embedded frame of another site must not borrow the page's grants).
struct CallSite {
    std::string_view command;
    std::string_view window_label;
    std::string_view webview_label;
    std::string_view frame_url;
};

// The grants that let this call through, or "Command <name> not allowed by ACL".
Result<std::vector<const Grant*>> check_access(const CallSite& call);

// Glob match of a window label: `*` any run of characters, `?` any one character.
bool window_pattern_matches(std::string_view pattern, std::string_view label);

}  // namespace cpt::bridge
