/*
 * Collects the work area of each monitor of the default display, meaning the part left after
 * panels and docks, with the primary monitor moved to the front.
 */
#include "platform/gtk/monitors.h"

#include <gtk/gtk.h>

namespace cpt::platform::gtk {

std::vector<ScreenArea> monitor_work_areas() {
    std::vector<ScreenArea> areas;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return areas;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        const ScreenArea screen{area.x, area.y, area.width, area.height};
        // Inserting at the front keeps the primary monitor first whatever its index; with no
        // primary monitor, the display's own order stands.
        if (monitor == primary)
            areas.insert(areas.begin(), screen);
        else
            areas.push_back(screen);
    }
    return areas;
}

}  // namespace cpt::platform::gtk
