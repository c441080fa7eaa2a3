#include "links/deep_link.h"

#include "links/links_fixture.h"

namespace cpt::links {
namespace {

using Calls = std::vector<std::string>;

// A link's text, paired with the exact ordered calls it must cause on the main window.
struct LinkCase {
    const char* link;
    Calls calls;  // on the main window
};

class DeepLinkRouting : public LinksTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(DeepLinkRouting, RoutesTheLink) {
    handle_deep_link(app, urls({GetParam().link}));
    EXPECT_EQ(main->calls, GetParam().calls) << GetParam().link;
}

// Inspector links call open_devtools, then show and focus twice.
const Calls kInspector = {"open_devtools", "show", "focus", "show", "focus"};
// Every other link that is routed ends in one navigate, then show and focus.
Calls navigate(const std::string& url) {
    return {"navigate " + url, "show", "focus"};
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeepLinkRouting,
    ::testing::Values(
        // Inspector paths, whatever the host, with or without "//".
        LinkCase{"counselport:///devtools", kInspector},
        LinkCase{"counselport://anything/debug", kInspector},
        LinkCase{"counselport:/support", kInspector},
        // The banner's counselport://devtools names the inspector in the host.
        LinkCase{"counselport://devtools", kInspector},
        LinkCase{"counselport://debug/", kInspector},
        LinkCase{"counselport://support?x#y", kInspector},
        LinkCase{"counselport://devtools/calls", navigate("https://counselport.com/app/calls")},
        // Case and trailing slashes make other paths.
        LinkCase{"counselport://x/DevTools", navigate("https://counselport.com/app/DevTools")},
        LinkCase{"counselport://x/devtools/", navigate("https://counselport.com/app/devtools/")},
        // Host only, or the root path: the app URL itself, query and fragment dropped.
        LinkCase{"counselport://open", navigate("https://counselport.com/app")},
        LinkCase{"counselport://open/?a=1#f", navigate("https://counselport.com/app")},
        LinkCase{"counselport://open/calls/7?tab=notes#top",
                 navigate("https://counselport.com/app/calls/7?tab=notes#top")},
        LinkCase{"counselport://open/calls?", navigate("https://counselport.com/app/calls?")},
        LinkCase{"counselport://open/calls#", navigate("https://counselport.com/app/calls#")},
        LinkCase{"counselport://open/a%20b", navigate("https://counselport.com/app/a%20b")}));

TEST(DeepLinkTarget, APathWithoutLeadingSlashCannotLeaveTheAppOrigin) {
    testing::FakeApp app;
    ASSERT_TRUE(app.state()
                    .manage(std::make_shared<config::SharedAppState>(
                        config::AppState{"https://counselport.com", false}))
                    .ok());
    auto main = app.add_window("main");
    for (const char* link :
         {"counselport:.evil.example/x", "counselport:@evil.example", "counselport::8443/x"}) {
        handle_deep_link(app, {web::parse_url(link).value()});
        EXPECT_TRUE(main->calls.empty()) << link;
    }
    handle_deep_link(app, {web::parse_url("counselport:/x").value()});
    EXPECT_EQ(main->calls, navigate("https://counselport.com/x"));
}

// An empty list routes nothing, so the first link's three calls stay the only ones.
TEST_F(LinksTest, OnlyTheFirstOfSeveralLinksIsRouted) {
    handle_deep_link(app, urls({"counselport://x/first", "counselport://x/second"}));
    EXPECT_EQ(main->calls, navigate("https://counselport.com/app/first"));
    handle_deep_link(app, {});
    EXPECT_EQ(main->calls.size(), 3u);
}

// Refused navigate and show steps are still recorded, and routing goes on past them. With the main
// window gone, both kinds of link must return without a crash.
TEST_F(LinksTest, FailedStepsAreSilent) {
    main->fail_navigate = "navigation refused";
    main->fail_show = "cannot show";
    handle_deep_link(app, urls({"counselport://x/calls"}));
    EXPECT_EQ(main->calls, navigate("https://counselport.com/app/calls"));

    app.remove_window("main");
    handle_deep_link(app, urls({"counselport://x/calls"}));
    handle_deep_link(app, urls({"counselport://x/devtools"}));
}

// The first call runs with no app state managed; the second uses an app URL that is not http(s).
// Neither routes anything.
TEST(DeepLinkWithoutState, BadOrMissingAppUrlStopsTheRouting) {
    testing::FakeApp app;
    auto main = app.add_window("main");
    handle_deep_link(app, {web::parse_url("counselport://x/calls").value()});
    EXPECT_TRUE(main->calls.empty());

    ASSERT_TRUE(app.state()
                    .manage(std::make_shared<config::SharedAppState>(
                        config::AppState{"ftp://counselport.com", false}))
                    .ok());
    handle_deep_link(app, {web::parse_url("counselport://x/calls").value()});
    EXPECT_TRUE(main->calls.empty());
}

// Only the first start link is routed, and only the first URL of an event. A payload counts only
// as a JSON array of URL strings; a bare string, a non-URL, a number, broken JSON or a mixed array
// leaves the page where it was.
TEST_F(LinksTest, StartLinksAreRoutedThenEveryDeliveredEvent) {
    app.deep_links_.urls = std::vector<std::string>{"counselport://x/start", "counselport://x/2"};
    route_start_links_and_subscribe(app);
    EXPECT_EQ(main->current_url, "https://counselport.com/app/start");

    app.emit("deep-link://new-url", R"(["counselport://x/later","counselport://x/ignored"])");
    EXPECT_EQ(main->current_url, "https://counselport.com/app/later");

    for (const char* payload : {R"("counselport://x/a")", R"(["not a url"])", R"([1])", "{",
                                R"(["counselport://x/b", 2])"}) {
        app.emit("deep-link://new-url", payload);
        EXPECT_EQ(main->current_url, "https://counselport.com/app/later") << payload;
    }
}

// Without start links nothing is routed, yet exactly one listener is registered.
TEST_F(LinksTest, NoStartLinksMeansOnlyTheSubscription) {
    route_start_links_and_subscribe(app);
    EXPECT_TRUE(main->calls.empty());
    EXPECT_EQ(app.listeners.count("deep-link://new-url"), 1u);
}

}  // namespace
}  // namespace cpt::links
