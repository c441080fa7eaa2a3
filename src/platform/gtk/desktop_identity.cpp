/*
 * Fills a DesktopIdentity from the caller's name and identifier, adding the icon file found for
 * that identifier and whether the current icon theme knows the name. The icon is looked up in the
 * theme first, then beside the executable; the theme lookups need the default screen, so the
 * display must already be open.
 */
#include "platform/gtk/desktop_identity.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <filesystem>

#include "platform/gtk/glib_ownership.h"

namespace cpt::platform::gtk {
namespace {

// Matches the 32x32 hicolor folder used by the fallback below, so both lookups yield an icon of
// the same size.
constexpr int kIconSize = 32;

// The icon theme finds installed icons; a bundle run from outside the prefixes that the theme
// searches still finds the icons installed beside it (PREFIX/lib/<app>/exe next to PREFIX/share).
std::string find_icon(const std::string& identifier) {
    // An empty identifier names no icon, so neither lookup is tried.
    if (identifier.empty()) return {};
    if (GdkScreen* screen = gdk_screen_get_default()) {
        OwnedObject<GtkIconInfo> info(
            gtk_icon_theme_lookup_icon(gtk_icon_theme_get_for_screen(screen), identifier.c_str(),
                                       kIconSize, GTK_ICON_LOOKUP_FORCE_SIZE));
        if (info) {
            const gchar* path = gtk_icon_info_get_filename(info.get());
            if (path && *path) return path;
        }
    }
    std::error_code error;
    // For a binary at PREFIX/lib/<app>/exe, three parent_path steps give PREFIX, so the file
    // sought is PREFIX/share/icons/hicolor/32x32/apps/<identifier>.png.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::filesystem::path beside = executable.parent_path().parent_path().parent_path() /
                                         "share/icons/hicolor/32x32/apps" / (identifier + ".png");
    return std::filesystem::is_regular_file(beside, error) ? beside.string() : std::string();
}

}  // namespace

DesktopIdentity desktop_identity(const std::string& name, const std::string& identifier) {
    DesktopIdentity identity;
    identity.name = name;
    identity.identifier = identifier;
    identity.icon_path = find_icon(identity.identifier);
    if (GdkScreen* screen = gdk_screen_get_default(); screen && !identity.identifier.empty()) {
        identity.icon_in_theme = gtk_icon_theme_has_icon(gtk_icon_theme_get_for_screen(screen),
                                                         identity.identifier.c_str());
    }
    return identity;
}

}  // namespace cpt::platform::gtk
