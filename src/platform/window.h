#pragma once

#include <functional>
#include <string>

#include "result.h"

namespace cpt::platform {

// Answer of the navigation handler for one navigation the web view asks about.
enum class NavigationDecision { Allow, Refuse };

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
    std::function<NavigationDecision(const std::string& target_url)> on_navigation;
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
