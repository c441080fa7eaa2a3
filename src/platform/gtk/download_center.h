#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/gtk/desktop_identity.h"
#include "platform/gtk/gio_opener.h"
#include "platform/gtk/glib_ownership.h"
#include "result.h"

namespace cpt::platform::gtk {

// Where the web view's downloads go and how the user hears of them. Each download is written
// into a staging folder and moved to a free name in the desktop's download folder once it is
// complete; then one log line and a notification that shows the folder when clicked. Main
// thread only.
class DownloadCenter {
  public:
    // The desktop's download folder (the XDG user directory, else ~/Downloads); notices are
    // signed as `identity`.
    explicit DownloadCenter(DesktopIdentity identity);
    ~DownloadCenter();
    DownloadCenter(const DownloadCenter&) = delete;
    DownloadCenter& operator=(const DownloadCenter&) = delete;

    // The staging folder, created when missing.
    Result<std::filesystem::path> staging_folder();
    // A file in the staging folder; `token` is the engine's own name for one download.
    Result<std::filesystem::path> staging_file(std::string_view token);

    // `suggested_name` comes from the page or the server and is made safe here.
    void finished(const std::filesystem::path& staged, std::string_view suggested_name);
    void failed(const std::filesystem::path& staged, std::string_view suggested_name,
                std::string_view reason);

  private:
    void notify(const std::string& title, const std::string& body,
                const std::filesystem::path& show_on_click);
    static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* signal, GVariant* parameters, gpointer self);

    DesktopIdentity identity_;
    std::filesystem::path folder_;
    std::filesystem::path staging_;
    GioOpener opener_;
    OwnedObject<GDBusConnection> bus_;
    guint subscription_ = 0;
    // Notifications still on screen, by the server's id: the folder each click shows.
    std::map<guint32, std::filesystem::path> shown_;
};

}  // namespace cpt::platform::gtk
