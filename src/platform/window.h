#pragma once

#include <functional>
#include <optional>
#include <string>

#include "result.h"

namespace cpt::platform {

// Answer of the navigation handler for one navigation the web view asks about.
enum class NavigationDecision { Allow, Refuse };

struct NavigationRequest {
    std::string target_url;
    // The navigation replaces the whole page (or opens a new window): the top frame's, or one
    // the user started with a click where the engine cannot tell frames apart. Frames inside
    // the page are not the user's to send elsewhere.
    bool top_level = true;
};

// What a page asks the engine for access to.
enum class PermissionKind { Microphone, Camera, ScreenShare, Other };

// Answer of the permission handler. Screen sharing is never granted outright: the engine's own
// picker lets the user choose what to share, or nothing.
enum class PermissionDecision { Grant, AskWithPicker, Deny };

struct PermissionRequest {
    PermissionKind kind = PermissionKind::Other;
    // Serialised origins, as the engine reports them ("null" for opaque origins).
    std::string frame_origin;  // the frame that asked
    std::string top_origin;    // the top frame of the same page
    // Only what the page would get is asked (a permission query, or grants set up ahead); no
    // page is refused anything yet.
    bool ahead_of_request = false;
};

// A yes-or-no question put to the user in a native dialog whose default answer is Cancel.
struct Confirmation {
    std::string question;
    std::string confirm_label;  // the button that goes ahead, with a mnemonic ("_End call")
};

// Where the window is on the desktop, in logical pixels of the desktop's coordinates.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;  // inner size
    int height = 0;
    bool maximized = false;
};

// How the user left the window: its place and the page's zoom, kept across starts.
struct WindowView {
    std::optional<WindowGeometry> geometry;
    double zoom = 1.0;
};

// A load of the top frame that ended without the page.
struct LoadFailure {
    std::string url;
    std::string reason;   // the engine's words
    int http_status = 0;  // the server's status when it answered with a failure; 0 when none came
};

struct WindowOptions {
    std::string label;
    std::string url;  // start page, loaded as a remote page
    std::string title;
    std::string user_agent;
    int width = 0;  // inner size, logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    // Asked for every navigation of the web view, frames included, downloads excepted.
    std::function<NavigationDecision(const NavigationRequest& request)> on_navigation;
    // Asked when a load of the top frame fails; true shows the shell's offline page in place of
    // the engine's error page. Reloading that page, or the desktop reporting the network back,
    // loads the failed address again.
    std::function<bool(const LoadFailure& failure)> on_load_failed;
    // Asked for every permission request of the web view; nothing is granted without it.
    std::function<PermissionDecision(const PermissionRequest& request)> on_permission;
    // The view of the last run, put back at creation (a place off every monitor is moved onto
    // one); without a geometry the window takes `width` and `height`.
    WindowView restored_view;
    // Told when the user zooms the page and, with the window's last place, when it ends.
    std::function<void(const WindowView& view)> on_view_changed;
    // Asked for each response that is about to become the top-level page, with its MIME type;
    // false saves it as a download instead and leaves the page where it is.
    std::function<bool(const std::string& mime_type)> on_page_response;
    // Asked when the user closes the window, before the page is: a confirmation given back is
    // put to the user first, and the window stays unless they go ahead. The page's own
    // beforeunload and unload run after it either way.
    std::function<std::optional<Confirmation>()> on_close_request;
};

// A native window holding one web view. Methods must be called on the main thread.
class Window {
  public:
    virtual ~Window() = default;
    virtual const std::string& label() const = 0;
    virtual Result<void> show() = 0;
    virtual Result<void> hide() = 0;
    virtual Result<void> set_focus() = 0;
    virtual Result<void> navigate(const std::string& url) = 0;
    // Hands a script to the web view; success means the web view accepted it.
    virtual Result<void> eval(const std::string& script) = 0;
    virtual Result<bool> is_devtools_open() = 0;
    virtual void open_devtools() = 0;
    virtual void close_devtools() = 0;
};

}  // namespace cpt::platform
