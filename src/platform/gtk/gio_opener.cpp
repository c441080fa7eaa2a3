#include "platform/gtk/gio_opener.h"

#include <gio/gio.h>

#include "platform/gtk/glib_ownership.h"
#include "web/url.h"

namespace cpt::platform::gtk {

namespace {

void launched(GObject*, GAsyncResult* result, gpointer) {
    // The caller has moved on; a handler that fails to start only loses this one open.
    g_app_info_launch_default_for_uri_finish(result, nullptr);
}

}  // namespace

// URLs are judged by the same standard as everywhere else in the shell, and handed on in its
// serialisation: GLib's own check is stricter and refuses addresses that browsers follow
// ("100%" in a query).
Result<void> GioOpener::open_url(const std::string& url) {
    auto parsed = web::parse_url(url);
    if (!parsed) return fail("cannot open " + url + ": not a valid URL");
    g_app_info_launch_default_for_uri_async(parsed->href().c_str(), nullptr, nullptr, launched,
                                            nullptr);
    return success();
}

// The user waits for the folder to appear, so a desktop without a handler for it is an error
// the user hears about.
Result<void> GioOpener::open_path(const std::string& path) {
    OwnedError error;
    Owned<gchar> uri(g_filename_to_uri(path.c_str(), nullptr, error.out()));
    if (uri && g_app_info_launch_default_for_uri(uri.get(), nullptr, error.out())) return success();
    return fail("cannot open " + path + ": " + error.message());
}

}  // namespace cpt::platform::gtk
