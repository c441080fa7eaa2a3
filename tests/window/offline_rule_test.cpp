/*
 * Tables when a failed load shows the offline page. A status of 0 anywhere on the app's own origin
 * shows it, and so does a 500 or 503 status at the app URL itself. A 404, a 600, another page's
 * 502, another scheme or site, and unparsable text do not.
 */
#include "window/offline_rule.h"

#include <gtest/gtest.h>

namespace cpt::window {
namespace {

TEST(OfflineRule, OnlyTheAppsOwnOriginUnreachableOrItsStartPageFailingShowsIt) {
    const auto app_url = *web::parse_url("https://counselport.com/app");
    const struct {
        const char* url;
        int status;
        bool shown;
    } cases[] = {
        {"https://counselport.com/app", 0, true},
        {"https://counselport.com/other-page", 0, true},
        {"https://counselport.com/app", 503, true},
        {"https://counselport.com/app", 500, true},
        {"https://counselport.com/other-page", 502, false},
        {"https://counselport.com/app", 404, false},
        {"https://counselport.com/app", 600, false},
        {"http://counselport.com/app", 0, false},
        {"https://example.org/", 0, false},
        {"about:blank", 0, false},
        {"not a url", 0, false},
    };
    // Each row supplies the url and status of a load failure, and the middle field is the same
    // text in every row.
    for (const auto& row : cases) {
        EXPECT_EQ(shows_offline_page(app_url, {row.url, "failed", row.status}), row.shown)
            << row.url << " " << row.status;
    }
}

}  // namespace
}  // namespace cpt::window
