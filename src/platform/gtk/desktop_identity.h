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

// Read from the GLib application in this process (its application id and application name)
// and the installed icons. Call on the main thread once the application exists.
DesktopIdentity desktop_identity();

}  // namespace cpt::platform::gtk
