#pragma once

#include <string>
#include <vector>

namespace cpt::bridge {

// Scripts placed in every page and frame, after the page-side bridge
// `window.counselport.invoke(command, args)`: the desktop-backed `Notification` interface and the
// link-click handler that hands outside links to the opener.
std::vector<std::string> core_page_scripts();

}  // namespace cpt::bridge
