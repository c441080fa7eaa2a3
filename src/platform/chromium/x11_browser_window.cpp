/*
 * Finds the browser's app window and maps, withdraws, measures and sets the icon of it through its
 * own Xlib connection, opened at construction. find() scans the root window's children and caches
 * the match in window_, and every other method goes through it. set_icon keeps a copy of the icon;
 * the first write that finds the window also selects property changes on it and adds a GLib watch
 * on the connection's descriptor. From then on on_display_events rewrites the icon whenever
 * _NET_WM_ICON changes to anything but that copy. The destructor removes the watch.
 */
#include "platform/chromium/x11_browser_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib-unix.h>

#include <algorithm>

namespace cpt::platform::chromium {

namespace {

::Display* as_display(void* display) {
    return static_cast<::Display*>(display);
}

// Reads a single-element property of `type`; nothing when the atom was never interned on this
// server, the read fails, or the property holds other than exactly one value. Xlib returns 32-bit
// items as longs, so the value is read as unsigned long.
std::optional<unsigned long> cardinal_property(::Display* display, Window window, const char* name,
                                               Atom type) {
    Atom atom = XInternAtom(display, name, True);
    if (atom == None) return std::nullopt;
    Atom actual;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, 1, False, type, &actual, &format, &count,
                           &remaining, &data) != Success ||
        !data)
        return std::nullopt;
    std::optional<unsigned long> value;
    if (count == 1) value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return value;
}

// Compares only res_class, the class half of WM_CLASS, with the wanted name; both strings Xlib
// allocated are freed either way.
bool has_class(::Display* display, Window window, const std::string& wanted) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    bool same = hint.res_class && wanted == hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return same;
}

// The browser names its windows in UTF-8 (_NET_WM_NAME), which the plain name lookup skips.
bool titled_as_inspector(::Display* display, Window window) {
    Atom name_atom = XInternAtom(display, "_NET_WM_NAME", True);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
    if (name_atom == None || utf8 == None) return false;
    Atom actual;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    // Reads at most 64 longs of the name, 256 bytes, which is plenty for the prefix test.
    if (XGetWindowProperty(display, window, name_atom, 0, 64, False, utf8, &actual, &format, &count,
                           &remaining, &data) != Success ||
        !data)
        return false;
    bool inspector =
        std::string_view(reinterpret_cast<const char*>(data), count).starts_with("DevTools");
    XFree(data);
    return inspector;
}

}  // namespace

void X11BrowserWindow::DisplayCloser::operator()(void* display) const {
    XCloseDisplay(as_display(display));
}

X11BrowserWindow::X11BrowserWindow(pid_t browser, std::string window_class)
    : browser_(browser), window_class_(std::move(window_class)), display_(XOpenDisplay(nullptr)) {}

X11BrowserWindow::~X11BrowserWindow() {
    if (watch_) g_source_remove(watch_);
}

// The app window: the browser's top-level window of the application's class that is neither
// the browser's hidden leader window nor an inspector.
std::optional<unsigned long> X11BrowserWindow::find() {
    // Once found, the window is cached and never looked up again.
    if (window_) return window_;
    ::Display* display = as_display(display_.get());
    if (!display) return std::nullopt;
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    // Stops at the first child that passes all four tests: its _NET_WM_PID is the browser's
    // process, its class is window_class_, it is not its own client leader, and its title does not
    // start with DevTools.
    for (unsigned i = 0; i < count && !window_; ++i) {
        Window candidate = children[i];
        if (cardinal_property(display, candidate, "_NET_WM_PID", XA_CARDINAL) !=
                static_cast<unsigned long>(browser_) ||
            !has_class(display, candidate, window_class_) ||
            cardinal_property(display, candidate, "WM_CLIENT_LEADER", XA_WINDOW) == candidate ||
            titled_as_inspector(display, candidate))
            continue;
        window_ = candidate;
    }
    if (children) XFree(children);
    return window_;
}

bool X11BrowserWindow::map() {
    auto window = find();
    if (!window) return false;
    // XFlush pushes the buffered request to the server at once.
    XMapRaised(as_display(display_.get()), *window);
    XFlush(as_display(display_.get()));
    return true;
}

bool X11BrowserWindow::set_icon(std::span<const unsigned long> icon) {
    icon_.assign(icon.begin(), icon.end());
    return write_icon();
}

bool X11BrowserWindow::write_icon() {
    auto window = find();
    if (!window || icon_.empty()) return false;
    ::Display* display = as_display(display_.get());
    // Set up once, by the first write that finds the window: property changes on the window become
    // events on this connection, which on_display_events reads from the GLib main loop.
    if (!watch_) {
        XSelectInput(display, *window, PropertyChangeMask);
        watch_ = g_unix_fd_add(ConnectionNumber(display), G_IO_IN, &on_display_events, this);
    }
    XChangeProperty(display, *window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(icon_.data()),
                    static_cast<int>(icon_.size()));
    XFlush(display);
    return true;
}

bool X11BrowserWindow::icon_is_ours() {
    ::Display* display = as_display(display_.get());
    Atom actual;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    // Asks for one element more than the icon holds, so that a longer property shows up as a
    // larger count or remaining above zero, and does not compare equal.
    if (XGetWindowProperty(display, *window_, XInternAtom(display, "_NET_WM_ICON", False), 0,
                           static_cast<long>(icon_.size()) + 1, False, XA_CARDINAL, &actual,
                           &format, &count, &remaining, &data) != Success)
        return false;
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    bool ours = data && count == icon_.size() && remaining == 0 &&
                std::equal(icon_.begin(), icon_.end(), values);
    if (data) XFree(data);
    return ours;
}

gboolean X11BrowserWindow::on_display_events(gint, GIOCondition, gpointer self) {
    auto* window = static_cast<X11BrowserWindow*>(self);
    ::Display* display = as_display(window->display_.get());
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    bool replaced = false;
    // Drains every queued event, so a burst of changes leads to at most one check and one rewrite.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        replaced |= event.type == PropertyNotify && event.xproperty.atom == icon;
    }
    // Our own write comes back as a change too; only someone else's is undone.
    if (replaced && !window->icon_is_ours()) window->write_icon();
    return G_SOURCE_CONTINUE;
}

std::optional<X11BrowserWindow::Geometry> X11BrowserWindow::geometry() {
    auto window = find();
    if (!window) return std::nullopt;
    ::Display* display = as_display(display_.get());
    ::Window root, child;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // XGetGeometry gives the position relative to the parent, which a window manager may have put
    // in a frame; translating the origin to root coordinates gives the position on the screen.
    if (!XGetGeometry(display, *window, &root, &x, &y, &width, &height, &border, &depth) ||
        !XTranslateCoordinates(display, *window, root, 0, 0, &x, &y, &child))
        return std::nullopt;
    return Geometry{x, y, static_cast<int>(width), static_cast<int>(height)};
}

bool X11BrowserWindow::unmap() {
    auto window = find();
    if (!window) return false;
    ::Display* display = as_display(display_.get());
    // Withdrawn, as a window manager expects of a window that leaves the screen.
    XWithdrawWindow(display, *window, DefaultScreen(display));
    XFlush(display);
    return true;
}

}  // namespace cpt::platform::chromium
