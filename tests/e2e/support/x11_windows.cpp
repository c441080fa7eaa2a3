/*
 * Answers questions about the X display for end-to-end tests: which top-level windows a process
 * and its descendants own, and those windows' titles, sizes, icons and map state, plus the
 * screen's size and single pixels. Each public function opens its own short-lived connection
 * through the Display wrapper, which closes it when the function returns. The calls share only the
 * error handler that open_display installs once and the connection that hold_display keeps open.
 * Window searches list the root's children with XQueryTree, match owners by reading _NET_WM_PID
 * and walking /proc, then filter with the helpers above.
 */
#include "e2e/support/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace cpt::e2e {

namespace {

// Windows of other clients come and go while a test looks at them: a window gone between
// listing and reading it is a normal answer ("not found"), not a reason to end the test run,
// which is what Xlib's default error handler does.
int ignore_error(::Display*, XErrorEvent*) {
    return 0;
}

::Display* open_display() {
    // The static's initialiser runs the comma expression once, on the first connection from either
    // path. The handler is process-wide, so it also covers the connection that hold_display keeps.
    static const bool tolerant = (XSetErrorHandler(ignore_error), true);
    (void)tolerant;
    return XOpenDisplay(nullptr);
}

// Holds one connection for the scope of a call. A display that cannot be reached stays null, and
// each caller here checks get() before using it.
class Display {
  public:
    Display() : display_(open_display()) {}
    ~Display() {
        if (display_) XCloseDisplay(display_);
    }
    ::Display* get() const { return display_; }

  private:
    ::Display* display_;
};

std::optional<pid_t> window_pid(::Display* display, Window window) {
    // only_if_exists is True: an atom no client ever interned means no window can carry the
    // property, so the lookup stops without creating it.
    Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
    if (pid_atom == None) return std::nullopt;
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &remaining, &data) != Success ||
        !data)
        return std::nullopt;
    // With format 32, Xlib hands each item back as a C long, hence the unsigned long read. A
    // property with no items gives -1, which in_process_tree treats as no owner.
    pid_t pid = count == 1 ? static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) : -1;
    XFree(data);
    return pid;
}

// The UTF-8 title where the window has one (browsers set only that), else the plain one.
std::optional<std::string> window_title(::Display* display, Window window) {
    // Asks for up to 1024 32-bit units typed UTF8_STRING. A property of another type fails the
    // actual == utf8 check below, and then, as when the atoms or the property are missing, WM_NAME
    // is read through XFetchName.
    Atom name_atom = XInternAtom(display, "_NET_WM_NAME", True);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
    if (name_atom != None && utf8 != None) {
        Atom actual;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, name_atom, 0, 1024, False, utf8, &actual, &format,
                               &count, &remaining, &data) == Success &&
            data) {
            // UTF8_STRING has format 8, so count is a byte count, and the string is built from
            // that length rather than from a terminator.
            std::string title(reinterpret_cast<const char*>(data), count);
            XFree(data);
            if (actual == utf8) return title;
        }
    }
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name) return std::nullopt;
    std::string title = name;
    XFree(name);
    return title;
}

// GTK gives every client a hidden, never shown window that stands for the whole application
// and carries its name as title; it names itself as its own client leader.
bool is_client_leader(::Display* display, Window window) {
    Atom leader_atom = XInternAtom(display, "WM_CLIENT_LEADER", True);
    if (leader_atom == None) return false;
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, leader_atom, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &remaining, &data) != Success ||
        !data)
        return false;
    // Missing atom, property or value all give false, so such windows are not excluded as leaders.
    bool leader = count == 1 && *reinterpret_cast<unsigned long*>(data) == window;
    XFree(data);
    return leader;
}

// Whether `pid` is `ancestor` or one of its descendants: a browser engine's windows belong to
// a process that the shell started.
bool in_process_tree(std::optional<pid_t> pid, pid_t ancestor) {
    // Walks up through the parents read from /proc/<pid>/stat. It stops at pid 1 or below (init,
    // or the -1 from window_pid), after 64 steps, or when a process is gone and its stat cannot be
    // read. Example: window pid 4321 with parent 4300, whose parent is the ancestor 4200, gives
    // true on the third pass.
    for (int depth = 0; pid && *pid > 1 && depth < 64; ++depth) {
        if (*pid == ancestor) return true;
        std::ifstream stat("/proc/" + std::to_string(*pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        // The parent follows the command name, which is in parentheses and may hold spaces.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state;
        pid_t parent;
        // After the name come the state and then the parent pid, so the second value read is the
        // parent.
        if (!(rest >> state >> parent)) return false;
        pid = parent;
    }
    return false;
}

// Gives the res_class part of WM_CLASS, or an empty string when only the instance name is set.
// Xlib allocates both strings, and both are freed here.
std::optional<std::string> window_class(::Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return std::nullopt;
    std::string name = hint.res_class ? hint.res_class : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return name;
}

// WebKitGTK's main window has the shell's fixed title; Chromium's app window shows the page's
// title and carries the application's identifier as its window class, as the inspector does.
bool is_main_window(::Display* display, Window window) {
    // The fixed title decides at once. Otherwise the class must match, and a title starting with
    // DevTools (the inspector shares the class) rules the window out. A window with the right
    // class but no title counts.
    auto title = window_title(display, window);
    if (title == "Counselport") return true;
    return window_class(display, window) == "com.counselport.desktop" &&
           !(title && title->starts_with("DevTools"));
}

}  // namespace

void hold_display() {
    // The function-local static connects on the first call only and is never closed; later calls
    // do nothing.
    static ::Display* held = open_display();
    (void)held;
}

std::optional<unsigned long> find_main_window(pid_t pid) {
    Display display;
    if (!display.get()) return std::nullopt;
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree returns only direct children of the root, in stacking order from bottom to top,
    // so the first match wins from the bottom.
    if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root_return, &parent,
                    &children, &count))
        return std::nullopt;
    std::optional<unsigned long> found;
    // The !found test ends the scan at the first window that is in pid's tree, looks like the main
    // window and is not a client leader.
    for (unsigned i = 0; i < count && !found; ++i) {
        if (in_process_tree(window_pid(display.get(), children[i]), pid) &&
            is_main_window(display.get(), children[i]) &&
            !is_client_leader(display.get(), children[i]))
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// Uses the same root scan, keeping windows in pid's tree whose map state is IsViewable and that
// have a title, in stacking order. A window that vanishes mid-scan fails XGetWindowAttributes and
// is skipped.
std::vector<std::string> viewable_window_titles(pid_t pid) {
    std::vector<std::string> titles;
    Display display;
    if (!display.get()) return titles;
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root_return, &parent,
                    &children, &count))
        return titles;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!in_process_tree(window_pid(display.get(), children[i]), pid) ||
            !XGetWindowAttributes(display.get(), children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        if (auto title = window_title(display.get(), children[i])) titles.push_back(*title);
    }
    if (children) XFree(children);
    return titles;
}

bool window_is_viewable(unsigned long window) {
    Display display;
    XWindowAttributes attributes;
    // A window that no longer exists also gives false: the error handler swallows the error, and
    // XGetWindowAttributes returns zero.
    if (!display.get() || !XGetWindowAttributes(display.get(), window, &attributes)) return false;
    return attributes.map_state == IsViewable;
}

std::optional<std::pair<int, int>> window_size(unsigned long window) {
    Display display;
    XWindowAttributes attributes;
    if (!display.get() || !XGetWindowAttributes(display.get(), window, &attributes))
        return std::nullopt;
    return std::pair{attributes.width, attributes.height};
}

std::optional<std::pair<int, int>> window_min_size(unsigned long window) {
    Display display;
    if (!display.get()) return std::nullopt;
    XSizeHints hints{};
    long supplied = 0;
    // min_width and min_height are meaningful only when PMinSize is set; without it the hints
    // count as absent.
    if (!XGetWMNormalHints(display.get(), window, &hints, &supplied) || !(hints.flags & PMinSize))
        return std::nullopt;
    return std::pair{hints.min_width, hints.min_height};
}

void hide_window(unsigned long window) {
    Display display;
    if (!display.get()) return;
    XUnmapWindow(display.get(), window);
    XFlush(display.get());
}

void request_close(unsigned long window) {
    Display display;
    if (!display.get()) return;
    // Builds the standard WM_DELETE_WINDOW client message: message type WM_PROTOCOLS, format 32,
    // the protocol atom in l[0] and a timestamp in l[1].
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window.
    XSendEvent(display.get(), window, False, NoEventMask, &event);
    XFlush(display.get());
}

std::vector<std::pair<int, int>> window_icon_sizes(unsigned long window) {
    std::vector<std::pair<int, int>> sizes;
    Display display;
    if (!display.get()) return sizes;
    Atom actual;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    // Asks for up to 1 << 20 32-bit units. _NET_WM_ICON is a flat array of images, each given as
    // width, height, then width × height pixels.
    if (XGetWindowProperty(display.get(), window,
                           XInternAtom(display.get(), "_NET_WM_ICON", False), 0, 1 << 20, False,
                           XA_CARDINAL, &actual, &format, &count, &remaining, &data) != Success ||
        !data)
        return sizes;
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    // Each pass reads one header and skips that image's pixels. Example: count 1284 = 2+256+2+1024
    // gives {16,16} then {32,32}. Had the second header said 40×40, at would pass count and add
    // {-1,-1}. Fewer than two values left ends the list without a marker.
    for (unsigned long at = 0; at + 2 <= count;) {
        const unsigned long width = values[at], height = values[at + 1];
        at += 2 + width * height;
        if (at > count) {
            sizes.emplace_back(-1, -1);
            break;
        }
        sizes.emplace_back(static_cast<int>(width), static_cast<int>(height));
    }
    XFree(data);
    return sizes;
}

std::optional<std::pair<int, int>> screen_size() {
    Display display;
    if (!display.get()) return std::nullopt;
    const int screen = DefaultScreen(display.get());
    return std::pair{DisplayWidth(display.get(), screen), DisplayHeight(display.get(), screen)};
}

// Counts direct children of the root from any client, so callers compare the count before and
// after an action.
int viewable_popups() {
    Display display;
    if (!display.get()) return 0;
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root_return, &parent,
                    &children, &count))
        return 0;
    int popups = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display.get(), children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.override_redirect)
            ++popups;
    }
    if (children) XFree(children);
    return popups;
}

bool screenshot(const std::filesystem::path& file) {
    // Runs ImageMagick's import on the root window with stderr discarded; success means the
    // shell's exit status is zero.
    std::string command = "import -window root '" + file.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

std::optional<unsigned> screen_pixel(int x, int y) {
    Display display;
    if (!display.get()) return std::nullopt;
    // Reads a 1×1 image of the root at (x, y). A failed read returns null and gives nullopt.
    XImage* image =
        XGetImage(display.get(), DefaultRootWindow(display.get()), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    // The mask keeps the low 24 bits, which callers read as red, green and blue bytes.
    unsigned pixel = static_cast<unsigned>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

}  // namespace cpt::e2e
