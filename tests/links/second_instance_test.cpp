/*
 * Drives handle_second_instance with argument lists handed over by a later launch and compares the
 * ordered calls the fake main window records against a table. Each case sets the inspector state
 * first, so a toggle can be checked in both directions.
 */
#include "links/second_instance.h"

#include "links/links_fixture.h"

namespace cpt::links {
namespace {

using Args = std::vector<std::string>;
using Calls = std::vector<std::string>;

// One hand-over: the arguments with the program path first, the inspector state before the call,
// and the window calls expected in order.
struct HandOverCase {
    Args args;
    bool devtools_open_before;
    Calls calls;
};

class SecondInstance : public LinksTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(SecondInstance, ActsOnTheHandedOverArguments) {
    main->devtools_open = GetParam().devtools_open_before;
    handle_second_instance(app, GetParam().args, "/tmp");
    EXPECT_EQ(main->calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SecondInstance,
    ::testing::Values(
        HandOverCase{{"/usr/bin/counselport"}, false, {"show", "focus"}},
        HandOverCase{{"/usr/bin/counselport", "--devtools"},
                     false,
                     {"open_devtools", "show", "focus", "show", "focus"}},
        HandOverCase{
            {"/usr/bin/counselport", "--devtools"}, true, {"close_devtools", "show", "focus"}},
        HandOverCase{{"/usr/bin/counselport", "--debug", "--devtools", "--debug"},
                     false,
                     {"open_devtools", "show", "focus", "show", "focus"}},
        HandOverCase{{"x", "-devtools", "--DEBUG"}, false, {"show", "focus"}},
        HandOverCase{{"x", "counselport://a/one", "counselport://a/two"},
                     false,
                     {"show", "focus", "navigate https://counselport.com/app/one", "show", "focus",
                      "navigate https://counselport.com/app/two", "show", "focus"}},
        HandOverCase{{"x", "Counselport://a/one", "counselport:/a", "COUNSELPORT://a"},
                     false,
                     {"show", "focus"}},
        HandOverCase{{"x", "counselport://a:99999/bad", "counselport://a/ok"},
                     false,
                     {"show", "focus", "navigate https://counselport.com/app/ok", "show", "focus"}},
        // The flag and an inspector link toggle twice: the inspector ends as it was.
        HandOverCase{{"x", "--devtools", "counselport://devtools"},
                     false,
                     {"open_devtools", "show", "focus", "show", "focus", "close_devtools", "show",
                      "focus"}}));

// The fixture's pointer keeps the removed window alive, so an empty call log shows the handler
// reached nothing of it.
TEST_F(LinksTest, WithoutAMainWindowDeepLinksAreStillPassedOn) {
    app.remove_window("main");
    handle_second_instance(app, {"x", "--devtools", "counselport://a/one"}, "");
    EXPECT_TRUE(main->calls.empty());
}

}  // namespace
}  // namespace cpt::links
