#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cpt::e2e {

// Top-level windows on the test display, found by the process that owns them or one of its
// descendants (a browser the shell started).

// Holds one connection to the display for the rest of the test run: an X server that loses its
// last client resets and refuses connections meanwhile, which a shell starting just then sees
// as no display at all.
void hold_display();

// The id of the visible or hidden main window of the shell `pid`, if any; the hidden windows
// that stand for an application as a whole and the inspector's window do not count.
std::optional<unsigned long> find_main_window(pid_t pid);
// Titles of the top-level windows of `pid` that are on screen.
std::vector<std::string> viewable_window_titles(pid_t pid);
bool window_is_viewable(unsigned long window);
// Width and height of the window's contents.
std::optional<std::pair<int, int>> window_size(unsigned long window);
// The smallest size the window asks the window manager to allow.
std::optional<std::pair<int, int>> window_min_size(unsigned long window);
// Takes the window off the screen as minimising it to nowhere would, without telling its
// owner beforehand.
void hide_window(unsigned long window);
// Asks the window to close, as a window manager does when the user clicks its close button.
void request_close(unsigned long window);
// The sizes of the images in the window's _NET_WM_ICON, as width × height pairs in order; a
// list that ends inside an image ends with {-1, -1}.
std::vector<std::pair<int, int>> window_icon_sizes(unsigned long window);
// Width and height of the screen.
std::optional<std::pair<int, int>> screen_size();
// How many override-redirect windows are on screen: pop-up menus and tooltips of any client.
int viewable_popups();
// Saves the whole screen as a PNG.
bool screenshot(const std::filesystem::path& file);
// The colour of one pixel of a screenshot, as 0xRRGGBB.
std::optional<unsigned> screen_pixel(int x, int y);

}  // namespace cpt::e2e
