/*
 * Tests how the command line is split: deep_link_arguments picks out the links for the given
 * schemes, and restart_arguments keeps everything else for a restarted process.
 */
#include "platform/gtk/start_deep_links.h"

#include <gtest/gtest.h>

namespace cpt::platform::gtk {
namespace {

using Args = std::vector<std::string>;

TEST(StartDeepLinks, LinksAmongTheArgumentsWhateverTheSchemesCase) {
    // The first argument is the program and is never taken, even when it looks like a link. The
    // scheme matches in any case, but a longer scheme or the bare scheme name without a colon is
    // not a link.
    EXPECT_EQ(deep_link_arguments(
                  {"counselport:/ignored-as-program", "--devtools", "counselport://x/devtools",
                   "COUNSELPORT://x/room", "counselportx://no", "counselport"},
                  {"counselport"}),
              (Args{"counselport://x/devtools", "COUNSELPORT://x/room"}));
}

// The restarted release must not follow again the links the first run already followed.
TEST(StartDeepLinks, ARestartRepeatsEverythingButTheLinks) {
    // A mixed-case scheme followed by a single colon and no slashes is also treated as a link and
    // dropped; the remaining arguments keep their order.
    EXPECT_EQ(restart_arguments({"/opt/app/counselport-desktop", "--devtools",
                                 "counselport://x/devtools", "Counselport:room", "--debug"},
                                {"counselport"}),
              (Args{"/opt/app/counselport-desktop", "--devtools", "--debug"}));
    EXPECT_EQ(restart_arguments({"/opt/app/counselport-desktop"}, {"counselport"}),
              (Args{"/opt/app/counselport-desktop"}));
}

}  // namespace
}  // namespace cpt::platform::gtk
