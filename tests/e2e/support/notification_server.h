#pragma once

#include <gio/gio.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cpt::e2e {

// One Notify call as the server received it.
struct Posted {
    std::string app_name;
    std::string app_icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    std::map<std::string, std::string> hints;  // the string-valued ones
    // The image-data hint as {width, height}, when its pixels fill its rows; {-1, -1} otherwise.
    std::optional<std::pair<int, int>> image;
    int timeout = 0;
};

// The desktop's notification server, played by the test on its own bus connection: it takes
// the posts, says what it can show, and can click a notification. Calls are served while the
// test waits in wait_for_posts().
class NotificationServer {
  public:
    explicit NotificationServer(const std::string& bus_address);
    ~NotificationServer();
    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;

    bool wait_for_posts(std::size_t count);
    // The user clicks the notification numbered `id` (its place in `posted`, from 1).
    void click(guint32 id);

    std::vector<Posted> posted;
    // Whether the server says it renders the body as markup.
    bool body_markup = false;

  private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);

    GDBusConnection* connection_ = nullptr;
};

}  // namespace cpt::e2e
