#pragma once

#include <glib.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

    // The window's place on the screen and the size of its contents, read from the X server:
    // the browser does not learn of every move (none without a window manager).
    struct Geometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    std::optional<Geometry> geometry();

    // Replaces the window's _NET_WM_ICON (see net_wm_icon_data) and keeps it: the browser
    // puts its own or the page's icon there as pages load, and is overruled each time. False
    // while the window cannot be found.
    bool set_icon(std::span<const unsigned long> icon);

  private:
    std::optional<unsigned long> find();
    bool write_icon();
    bool icon_is_ours();
    static gboolean on_display_events(gint fd, GIOCondition condition, gpointer self);

    struct DisplayCloser {
        void operator()(void* display) const;
    };
    pid_t browser_;
    std::string window_class_;
    std::unique_ptr<void, DisplayCloser> display_;
    std::optional<unsigned long> window_;
    std::vector<unsigned long> icon_;
    guint watch_ = 0;  // GLib source reading this connection's events, once the icon is set
};

}  // namespace cpt::platform::chromium
