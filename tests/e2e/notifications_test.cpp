// Page notifications run for real: the test is the desktop's notification server on the
// session bus and receives what the page's Notification interface posts.

#include <gio/gio.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

using nlohmann::json;

constexpr const char* kServerXml = R"xml(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)xml";

struct Posted {
    std::string app_name;
    std::string app_icon;
    std::string summary;
    std::string body;
    std::map<std::string, std::string> hints;  // the string-valued ones
    // The image-data hint as {width, height}, when its pixels fill its rows; {-1, -1} otherwise.
    std::optional<std::pair<int, int>> image;
    int timeout = 0;
};

std::pair<int, int> image_size(GVariant* image) {
    if (!g_variant_is_of_type(image, G_VARIANT_TYPE("(iiibiiay)"))) return {-1, -1};
    gint32 width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    gboolean alpha = FALSE;
    GVariant* pixels = nullptr;
    g_variant_get(image, "(iiibii@ay)", &width, &height, &stride, &alpha, &bits, &channels,
                  &pixels);
    const gsize length = g_variant_n_children(pixels);
    g_variant_unref(pixels);
    const bool whole = bits == 8 && channels == (alpha ? 4 : 3) && stride >= width * channels &&
                       length >= static_cast<gsize>(stride) * (height - 1) + width * channels;
    return whole ? std::pair{width, height} : std::pair{-1, -1};
}

// A notification server on its own bus connection; posts are served while the test waits.
class NotificationServer {
  public:
    explicit NotificationServer(const std::string& bus_address) {
        connection_ = g_dbus_connection_new_for_address_sync(
            bus_address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!connection_) {
            ADD_FAILURE() << "the notification server cannot reach the session bus";
            return;
        }
        static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kServerXml, nullptr);
        static const GDBusInterfaceVTable vtable = {
            &NotificationServer::on_call, nullptr, nullptr, {}};
        g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 0u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        guint32 result = 0;
        if (reply) {
            g_variant_get(reply, "(u)", &result);
            g_variant_unref(reply);
        }
        EXPECT_EQ(result, 1u) << "the test could not become the notification server";
    }

    ~NotificationServer() {
        if (!connection_) return;
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }

    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;

    bool wait_for_posts(std::size_t count) {
        return wait_until([&] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            return posted.size() >= count;
        });
    }

    std::vector<Posted> posted;
    // Whether the server says it renders the body as markup.
    bool body_markup = false;

  private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self) {
        if (g_str_equal(method, "GetCapabilities")) {
            const bool markup = static_cast<NotificationServer*>(self)->body_markup;
            const gchar* capabilities[] = {"body", "sound", markup ? "body-markup" : nullptr,
                                           nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
            return;
        }
        if (g_str_equal(method, "GetServerInformation")) {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ssss)", "test", "test", "1", "1.2"));
            return;
        }
        Posted post;
        const gchar *app_name, *app_icon, *summary, *body;
        guint32 replaces = 0;
        GVariantIter* actions = nullptr;
        GVariantIter* hints = nullptr;
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app_name, &replaces, &app_icon, &summary,
                      &body, &actions, &hints, &post.timeout);
        post.app_name = app_name;
        post.app_icon = app_icon;
        post.summary = summary;
        post.body = body;
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
            if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
                post.hints[key] = g_variant_get_string(value, nullptr);
            if (g_str_equal(key, "image-data")) post.image = image_size(value);
            g_variant_unref(value);
        }
        g_variant_iter_free(actions);
        g_variant_iter_free(hints);
        auto* server = static_cast<NotificationServer*>(self);
        server->posted.push_back(std::move(post));
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(u)", static_cast<guint32>(server->posted.size())));
    }

    GDBusConnection* connection_ = nullptr;
};

class NotificationsTest : public ShellTest {
  protected:
    void SetUp() override {
        server = std::make_unique<NotificationServer>(
            session.environment.at("DBUS_SESSION_BUS_ADDRESS"));
    }
    std::unique_ptr<NotificationServer> server;
};

TEST_F(NotificationsTest, ThePagesNotificationReachesTheDesktopWithItsTexts) {
    start();
    EXPECT_TRUE(wait_until([&] { return page("return Notification.permission;") == "granted"; }));
    page("new Notification('Hello', {body: 'World'});");
    ASSERT_TRUE(server->wait_for_posts(1));
    const Posted& post = server->posted[0];
    EXPECT_EQ(post.summary, "Hello");
    EXPECT_EQ(post.body, "World");
    EXPECT_EQ(post.app_name, "Counselport");
    EXPECT_EQ(post.hints.at("desktop-entry"), "com.counselport.desktop");
    EXPECT_FALSE(post.hints.contains("sound-name"));
    EXPECT_FALSE(post.app_icon.empty());
    // No icon theme in the test home has the application's icon: the server gets the image.
    EXPECT_EQ(post.image, (std::pair{64, 64}));
    EXPECT_EQ(post.timeout, -1);
}

TEST_F(NotificationsTest, ADirectRequestCarriesItsSoundIconAndTheProductNameAsTitle) {
    start();
    EXPECT_EQ(page("return await window.counselport.invoke('plugin:notification|notify', "
                   "{options: {body: 'b', icon: 'call-start', sound: 'message-new-instant'}});"),
              nullptr);
    ASSERT_TRUE(server->wait_for_posts(1));
    const Posted& post = server->posted[0];
    EXPECT_EQ(post.summary, "Counselport");
    EXPECT_EQ(post.body, "b");
    EXPECT_EQ(post.app_icon, "call-start");
    EXPECT_FALSE(post.image) << "an image would show instead of the requested icon";
    EXPECT_EQ(post.hints.at("sound-name"), "message-new-instant");
}

// Without a notification server the page's request still answers at once and nothing fails.
TEST_F(NotificationsTest, NoServerOnTheDesktopLosesOnlyTheNotification) {
    server.reset();
    start();
    EXPECT_EQ(page("return await window.counselport.invoke('plugin:notification|notify', "
                   "{options: {title: 'lost'}});"),
              nullptr);
    EXPECT_EQ(page("return 1 + 1;"), 2);
    EXPECT_TRUE(shell->running());
}

// A page's texts reach a server that renders markup escaped, so they show as written; texts
// are capped and what would name a file or a place for the server is dropped.
TEST_F(NotificationsTest, APagesTextsShowAsWrittenAndNameNothingOnTheDesktop) {
    server->body_markup = true;
    start();
    EXPECT_EQ(
        page("return await window.counselport.invoke('plugin:notification|notify', "
             "{options: {title: 'Tom & Jerry <3', body: 'Tom & Jerry <3 <img src=\"file:///etc/x\">"
             " \\u0000 after', icon: '/etc/passwd', sound: '../../alarm'}});"),
        nullptr);
    EXPECT_EQ(page("return await window.counselport.invoke('plugin:notification|notify', "
                   "{options: {title: 't'.repeat(100000), body: '\u00e9'.repeat(300000)}});"),
              nullptr);
    ASSERT_TRUE(server->wait_for_posts(2));
    const Posted& hostile = server->posted[0];
    EXPECT_EQ(hostile.summary, "Tom & Jerry <3");
    EXPECT_EQ(hostile.body,
              "Tom &amp; Jerry &lt;3 &lt;img src=&quot;file:///etc/x&quot;&gt; \xEF\xBF\xBD after");
    EXPECT_NE(hostile.app_icon, "/etc/passwd");
    EXPECT_FALSE(hostile.hints.contains("sound-name"));

    const Posted& long_texts = server->posted[1];
    EXPECT_EQ(g_utf8_strlen(long_texts.summary.c_str(), -1), 256);
    EXPECT_EQ(g_utf8_strlen(long_texts.body.c_str(), -1), 4096);
    EXPECT_TRUE(shell->running());
}

// The desktop's bus going away never ends the shell; once a bus is back, notifications reach
// its server.
TEST_F(NotificationsTest, TheShellOutlivesTheBusAndUsesTheNextOne) {
    start();
    server.reset();
    session.stop_bus();
    EXPECT_EQ(page("return await window.counselport.invoke('plugin:notification|notify', "
                   "{options: {title: 'lost'}});"),
              nullptr);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(shell->running());

    session.start_bus();
    server =
        std::make_unique<NotificationServer>(session.environment.at("DBUS_SESSION_BUS_ADDRESS"));
    EXPECT_EQ(page("return await window.counselport.invoke('plugin:notification|notify', "
                   "{options: {title: 'back'}});"),
              nullptr);
    ASSERT_TRUE(server->wait_for_posts(1));
    EXPECT_EQ(server->posted[0].summary, "back");
    EXPECT_TRUE(shell->running());
}

}  // namespace
}  // namespace cpt::e2e
