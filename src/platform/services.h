#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace cpt::platform {

// Opens URLs and folders with the system's default handler, without waiting for it.
class Opener {
  public:
    virtual ~Opener() = default;
    virtual Result<void> open_url(const std::string& url) = 0;
    virtual Result<void> open_path(const std::string& path) = 0;
};

struct MenuItem {
    std::string id;
    std::string text;
};

enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Up, Down };
struct TrayIconEvent {
    enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind = Kind::Click;
    MouseButton button = MouseButton::Left;
    MouseButtonState button_state = MouseButtonState::Up;
};

struct TrayOptions {
    std::vector<MenuItem> menu;
    std::string tooltip;
    std::function<void(const std::string& item_id)> on_menu_item;
    std::function<void(const TrayIconEvent&)> on_icon_event;
};

class TrayIcon {
  public:
    virtual ~TrayIcon() = default;
    // Replaces the whole menu; on failure the previous menu stays.
    virtual Result<void> set_menu(const std::vector<MenuItem>& menu) = 0;
};

class TrayService {
  public:
    virtual ~TrayService() = default;
    virtual Result<std::shared_ptr<TrayIcon>> create(TrayOptions options) = 0;
};

struct Notification {
    std::string title;
    std::optional<std::string> body;
    // An icon theme name, or the https address of an image; the application icon when absent.
    std::optional<std::string> icon;
    std::optional<std::string> sound;  // a sound theme name
};

class Notifier {
  public:
    virtual ~Notifier() = default;
    // Posts in the background; delivery failures are not reported.
    virtual void notify(Notification notification) = 0;
};

enum class Modifier : unsigned { Shift = 1, Control = 2, Alt = 4, Super = 8 };

struct Shortcut {
    unsigned modifiers = 0;  // bit set of Modifier
    std::string code;        // W3C UI Events code value, e.g. "KeyI"
};

enum class ShortcutState { Pressed, Released };

class ShortcutService {
  public:
    virtual ~ShortcutService() = default;
    virtual Result<void> register_shortcut(const Shortcut& shortcut,
                                           std::function<void(ShortcutState)> handler) = 0;
};

class DeepLinkService {
  public:
    virtual ~DeepLinkService() = default;
    // The URLs of the last delivery, or nothing before the first one.
    virtual std::optional<std::vector<std::string>> current() = 0;
};

}  // namespace cpt::platform
