#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/window.h"
#include "result.h"

namespace cpt::window {

// The main window's place and the page's zoom as the shell keeps them between starts, in a
// small JSON file of its own in the shell's data folder.

// Reads what a run left; a missing, unreadable, oversized or damaged file, and any value out
// of range, give the defaults for that part: the file is the shell's, but a user may edit it.
platform::WindowView parse_window_view(std::string_view text);
std::string window_view_text(const platform::WindowView& view);

platform::WindowView load_window_view(const std::filesystem::path& file);
// Written whole to a temporary file beside it and renamed over it, so that a run ending in the
// middle leaves the last complete view.
Result<void> save_window_view(const std::filesystem::path& file, const platform::WindowView& view);

}  // namespace cpt::window
