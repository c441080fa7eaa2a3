#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace cpt::platform::chromium {

// The browser's app window as an X11 window. The browser has no hidden state for a window, and
// minimising needs a window manager; showing and hiding the X window itself does the same as
// the other engine's show and hide, whatever else runs on the display.
class X11BrowserWindow {
  public:
    X11BrowserWindow(pid_t browser, std::string window_class);
    ~X11BrowserWindow();
    X11BrowserWindow(const X11BrowserWindow&) = delete;
    X11BrowserWindow& operator=(const X11BrowserWindow&) = delete;

    // Both fail (answer false) while the window cannot be found, or without an X display.
    bool map();
    bool unmap();

    // Replaces the window's _NET_WM_ICON (see net_wm_icon_data); false while the window cannot
    // be found.
    bool set_icon(std::span<const unsigned long> icon);

  private:
    std::optional<unsigned long> find();

    struct DisplayCloser {
        void operator()(void* display) const;
    };
    pid_t browser_;
    std::string window_class_;
    std::unique_ptr<void, DisplayCloser> display_;
    std::optional<unsigned long> window_;
};

}  // namespace cpt::platform::chromium
