#include "platform/gtk/gio_opener.h"

#include <gio/gio.h>

namespace cpt::platform::gtk {

namespace {

void launched(GObject*, GAsyncResult* result, gpointer) {
    // The caller has moved on; a handler that fails to start only loses this one open.
    g_app_info_launch_default_for_uri_finish(result, nullptr);
}

}  // namespace

Result<void> GioOpener::open_url(const std::string& url) {
    if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr))
        return fail("cannot open " + url + ": not a valid URL");
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, launched, nullptr);
    return success();
}

Result<void> GioOpener::open_path(const std::string& path) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri) {
        std::string message = "cannot open " + path + ": " + error->message;
        g_error_free(error);
        return fail(message);
    }
    g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, launched, nullptr);
    g_free(uri);
    return success();
}

}  // namespace cpt::platform::gtk
