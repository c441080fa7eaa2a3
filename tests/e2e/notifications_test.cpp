// Page notifications run for real: the test is the desktop's notification server on the
// session bus and receives what the page's Notification interface posts.

#include <string>
#include <thread>
#include <vector>

#include "e2e/support/notification_server.h"
#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

using nlohmann::json;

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
