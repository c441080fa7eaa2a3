/*
 * Tests notify_request, which turns a Notification and the application's DesktopIdentity into a
 * desktop notification request. The request holds the app name, summary, body, icon, hints,
 * whether to attach the built-in icon image and an image URL to fetch. The third argument says
 * whether the server renders markup in the body. Hints are an ordered list of pairs, so the tests
 * check their order too.
 */
#include <gtest/gtest.h>

#include "platform/gtk/freedesktop_notifier.h"

namespace cpt::platform::gtk {
namespace {

using Hints = std::vector<std::pair<std::string, std::string>>;

// Only the title is set; body, icon and sound stay unset.
Notification titled(std::string title) {
    Notification notification;
    notification.title = std::move(title);
    return notification;
}

// The fields are application name, desktop entry id and icon file path; an empty path stands for
// no icon file found.
const DesktopIdentity kInstalled{"Counselport", "com.counselport.desktop",
                                 "/usr/share/icons/hicolor/32x32/apps/com.counselport.desktop.png"};

TEST(NotifyRequest, CarriesTheTextsUnderTheApplicationsNameAndEntry) {
    Notification notification = titled("Hello");
    notification.body = "World";
    const NotifyRequest request = notify_request(notification, kInstalled, false);
    EXPECT_EQ(request.app_name, "Counselport");
    EXPECT_EQ(request.summary, "Hello");
    EXPECT_EQ(request.body, "World");
    // The desktop-entry hint carries the entry id.
    EXPECT_EQ(request.hints, (Hints{{"desktop-entry", "com.counselport.desktop"}}));
}

TEST(NotifyRequest, NamesASoundOnlyWhenOneIsGiven) {
    const NotifyRequest silent = notify_request(titled("t"), kInstalled, false);
    // An unset body becomes an empty string.
    EXPECT_EQ(silent.body, "");
    EXPECT_EQ(silent.hints, (Hints{{"desktop-entry", "com.counselport.desktop"}}));

    Notification with_sound = titled("t");
    with_sound.sound = "message-new-instant";
    const NotifyRequest loud = notify_request(with_sound, kInstalled, false);
    // The sound-name hint follows desktop-entry.
    EXPECT_EQ(loud.hints, (Hints{{"desktop-entry", "com.counselport.desktop"},
                                 {"sound-name", "message-new-instant"}}));
}

TEST(NotifyRequest, ShowsTheRequestedIconElseTheApplicationsOwn) {
    Notification with_icon = titled("t");
    with_icon.icon = "call-start";
    EXPECT_EQ(notify_request(with_icon, kInstalled, false).app_icon, "call-start");
    // Without an icon of its own, the request shows the identity's icon file.
    EXPECT_EQ(notify_request(titled("t"), kInstalled, false).app_icon, kInstalled.icon_path);

    const DesktopIdentity not_installed{"Counselport", "com.counselport.desktop", ""};
    // With no icon file either, the entry id is used as an icon name.
    EXPECT_EQ(notify_request(titled("t"), not_installed, false).app_icon,
              "com.counselport.desktop");
}

// Servers prefer image-data to the icon name, so it goes along only where no icon file is found.
TEST(NotifyRequest, CarriesTheCompiledInIconOnlyWhenNoIconFileIsFound) {
    const DesktopIdentity not_installed{"Counselport", "com.counselport.desktop", ""};
    Notification with_icon = titled("t");
    with_icon.icon = "call-start";
    const struct {
        const char* what;
        Notification notification;
        DesktopIdentity identity;
        bool embedded;
    } cases[] = {
        {"installed", titled("t"), kInstalled, false},
        {"not installed", titled("t"), not_installed, true},
        {"an icon of its own", with_icon, not_installed, false},
    };
    // embedded_icon_image is true only when the notification has no icon and the identity has no
    // icon file.
    for (const auto& c : cases) {
        EXPECT_EQ(notify_request(c.notification, c.identity, false).embedded_icon_image, c.embedded)
            << c.what;
    }
}

TEST(NotifyRequest, EscapesTheBodyForServersThatRenderMarkup) {
    Notification notification = titled("Tom & Jerry");
    notification.body = "Tom & Jerry <3 <a href=\"file:///etc\">'x'</a>";
    // All five XML special characters are escaped, so a link in the body arrives as plain text.
    EXPECT_EQ(
        notify_request(notification, kInstalled, true).body,
        "Tom &amp; Jerry &lt;3 &lt;a href=&quot;file:///etc&quot;&gt;&apos;x&apos;&lt;/a&gt;");
    // Without markup support the body passes through unchanged.
    EXPECT_EQ(notify_request(notification, kInstalled, false).body, *notification.body);
    // The summary is plain text on every server.
    EXPECT_EQ(notify_request(notification, kInstalled, true).summary, "Tom & Jerry");
}

// An image on the web is fetched and sent as image data; until then, and when it cannot be
// had, the application's icon stands in.
TEST(NotifyRequest, AnHttpsIconIsFetchedNotPassedOn) {
    Notification notification = titled("t");
    notification.icon = "https://counselport.com/avatar.png";
    const NotifyRequest request = notify_request(notification, kInstalled, false);
    // The https icon goes only to image_url, and app_icon falls back to the icon file as if no
    // icon had been given.
    EXPECT_EQ(request.image_url, "https://counselport.com/avatar.png");
    EXPECT_EQ(request.app_icon, kInstalled.icon_path);
}

TEST(NotifyRequest, LeavesOutTheDesktopEntryOfAnApplicationWithoutId) {
    const NotifyRequest request =
        notify_request(titled("t"), DesktopIdentity{"prog", "", ""}, false);
    // An empty entry id leaves out the desktop-entry hint, and with no icon path app_icon is empty
    // rather than a name.
    EXPECT_TRUE(request.hints.empty());
    EXPECT_EQ(request.app_icon, "");
}

}  // namespace
}  // namespace cpt::platform::gtk
