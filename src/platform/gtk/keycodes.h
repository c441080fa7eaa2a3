#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cpt::platform::gtk {

// The Linux input (evdev) code of the key at a W3C UI Events code position, e.g. "KeyI" -> 23.
// Key positions are layout-independent, and so are evdev codes: the X server and the
// compositors number physical keys by them.
std::optional<unsigned> evdev_code(std::string_view w3c_code);

// A key combination as users read it, e.g. "Control+Shift+Alt+I" for Control, Shift, Alt and
// "KeyI" (`modifiers` is a bit set of platform::Modifier).
std::string describe_key_combination(unsigned modifiers, std::string_view w3c_code);

}  // namespace cpt::platform::gtk
