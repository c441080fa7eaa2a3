#pragma once

#include <string>

namespace cpt::platform::gtk {

// How the desktop knows this application: what the tray and notifications show it as.
struct DesktopIdentity {
    std::string name;            // product name; empty when the application set none
    std::string identifier;      // reverse-DNS application id, also the desktop entry and icon name
    std::string icon_path;       // absolute path of the application icon file; empty when not found
    bool icon_in_theme = false;  // the icon theme finds the icon by `identifier`
};

// The application's name and identifier as the shell describes itself, with the installed
// icons found for it. Call on the main thread once the display is open.
DesktopIdentity desktop_identity(const std::string& name, const std::string& identifier);

}  // namespace cpt::platform::gtk
