/*
 * Checks how page_notification turns a page's notification options into the platform notification
 * it shows. The application name fills in a missing title, and text becomes valid UTF-8 cut to a
 * character limit with an ellipsis. Icons and sounds pass only as theme-style names, and icons
 * also as https addresses.
 */
#include "bridge/page_notification.h"

#include <gtest/gtest.h>

namespace cpt::bridge {
namespace {

platform::Notification shown(PageNotificationOptions options) {
    // Every test passes the same application name, which the first test expects as the title when
    // the options set none.
    return page_notification(options, "Counselport");
}

PageNotificationOptions titled(std::string title) {
    PageNotificationOptions options;
    options.title = std::move(title);
    return options;
}

TEST(PageNotification, TextsKeepEveryCharacterTheServerCanCarry) {
    PageNotificationOptions options;
    // The explicit length 29 keeps the embedded NUL: 23 characters, the NUL, then the five of
    // "after". Without it the string would end at the NUL.
    options.body = std::string("Tom & Jerry <3 \"quoted\"\0after", 29);
    auto notification = shown(options);
    EXPECT_EQ(notification.title, "Counselport");
    EXPECT_EQ(notification.body,
              "Tom & Jerry <3 \"quoted\"\xEF\xBF\xBD"
              "after");
    // A lone lead byte with no continuation is replaced by the same three-byte sequence as the NUL
    // above.
    EXPECT_EQ(shown(titled("bad \xC3 byte")).title, "bad \xEF\xBF\xBD byte");
}

TEST(PageNotification, LongTextsAreCutAtACharacterBoundaryWithAnEllipsis) {
    std::string accented;
    for (int i = 0; i < 5000; ++i) accented += "\xC3\xA9";  // é
    PageNotificationOptions options = titled(accented);
    options.body = accented;
    auto notification = shown(options);
    const std::string ellipsis = "\xE2\x80\xA6";
    // Each é is two bytes, so keeping N-1 characters is 2*(N-1) bytes. With the ellipsis the
    // result is exactly N characters and no é is split.
    EXPECT_EQ(notification.title,
              accented.substr(0, 2 * (kMaxNotificationTitleChars - 1)) + ellipsis);
    EXPECT_EQ(*notification.body,
              accented.substr(0, 2 * (kMaxNotificationBodyChars - 1)) + ellipsis);

    // A text of exactly the limit is neither cut nor given an ellipsis.
    const std::string exactly(kMaxNotificationTitleChars, 'x');
    EXPECT_EQ(shown(titled(exactly)).title, exactly);
}

TEST(PageNotification, OnlyThemeNamesAndHttpsAddressesReachTheServer) {
    struct Case {
        const char* icon_or_sound;
        bool icon_kept;
        bool sound_kept;
    };
    const Case cases[] = {
        {"dialog-information", true, true},
        {"com.counselport.desktop", true, true},
        {"message-new_instant", true, true},
        {"https://counselport.com/avatar.png", true, false},
        {"/etc/passwd", false, false},
        {"../../secret", false, false},
        {"file:///home/user/photo.png", false, false},
        {"http://counselport.com/avatar.png", false, false},
        {"a..b", false, false},
        {".hidden", false, false},
        {"", false, false},
        {"bell sound", false, false},
    };
    for (const auto& row : cases) {
        PageNotificationOptions options;
        // Icon and sound get the same text so one row checks both filters; only the icon also
        // keeps an https address.
        options.icon = options.sound = row.icon_or_sound;
        auto notification = shown(options);
        EXPECT_EQ(notification.icon.has_value(), row.icon_kept) << row.icon_or_sound;
        EXPECT_EQ(notification.sound.has_value(), row.sound_kept) << row.icon_or_sound;
    }
    PageNotificationOptions options;
    // A kept address is normalised: scheme and host are lower-cased and the space is
    // percent-encoded.
    options.icon = "HTTPS://Counselport.com/a b.png";
    EXPECT_EQ(shown(options).icon, "https://counselport.com/a%20b.png");
}

}  // namespace
}  // namespace cpt::bridge
