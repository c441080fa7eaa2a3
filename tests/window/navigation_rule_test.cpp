#include "window/navigation_rule.h"

#include <gtest/gtest.h>

namespace cpt::window {
namespace {

web::Url url(std::string_view text) {
    auto parsed = web::parse_url(text);
    EXPECT_TRUE(parsed) << text;
    return *parsed;
}

TEST(NavigationRule, TableOfTargets) {
    using enum NavigationRuling;
    struct Case {
        std::string app_url, target;
        NavigationRuling ruling;
    };
    const Case table[] = {
        // Same origin stays, whatever the path, query or fragment and the case of the host.
        {"https://app.counselport.com", "https://app.counselport.com/calls/7?x=1#y", Allow},
        {"https://app.counselport.com", "https://APP.Counselport.com:443/", Allow},
        {"http://localhost:3000/app", "http://localhost:3000/other", Allow},
        {"http://localhost", "http://localhost:80/", Allow},
        // Other http(s) origins go to the browser, the other scheme of the same host included.
        {"https://app.counselport.com", "http://app.counselport.com/", OpenInBrowser},
        {"https://app.counselport.com", "https://counselport.com/", OpenInBrowser},
        {"https://app.counselport.com", "https://app.counselport.com:8443/", OpenInBrowser},
        {"http://localhost:3000", "http://localhost:3001/", OpenInBrowser},
        {"https://app.counselport.com", "https://example.org/login", OpenInBrowser},
        // Schemes the web view shows are its business.
        {"https://app.counselport.com", "about:blank", Allow},
        {"https://app.counselport.com", "data:text/html,hi", Allow},
        {"https://app.counselport.com", "blob:https://example.org/0a1b", Allow},
        {"https://app.counselport.com", "cpt-app://localhost/index.html", Allow},
        {"https://app.counselport.com", "file:///home/u/notes.txt", Allow},
        // Schemes it cannot show go to their handler and leave the page in place.
        {"https://app.counselport.com", "mailto:help@counselport.com", OpenInBrowser},
        {"https://app.counselport.com", "tel:+15550100", OpenInBrowser},
        {"https://app.counselport.com", "sms:+15550100", OpenInBrowser},
        // What cannot be parsed is left alone.
        {"https://app.counselport.com", "", Allow},
        {"https://app.counselport.com", "/relative/path", Allow},
        {"https://app.counselport.com", "https://exa mple.org/", Allow},
    };
    for (const auto& [app_url, target, ruling] : table)
        EXPECT_EQ(navigation_rule(url(app_url), target), ruling) << app_url << " -> " << target;
}

}  // namespace
}  // namespace cpt::window
