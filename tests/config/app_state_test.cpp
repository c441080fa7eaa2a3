/*
 * Tests SharedAppState, which keeps the app URL and the diagnostics flag behind a lock and gives
 * each read as a value or an error; a platform::StateRegistry holds one instance per type.
 */
#include "config/app_state.h"

#include <gtest/gtest.h>

#include "platform/state.h"

namespace cpt::config {
namespace {

TEST(SharedAppState, ReadersCopyTheFieldsFromTheRegistry) {
    platform::StateRegistry registry;
    ASSERT_TRUE(registry.manage(
        std::make_shared<SharedAppState>(AppState{"http://LOCALHOST:3000/app", true})));
    auto state = registry.get<SharedAppState>();
    ASSERT_TRUE(state);
    // The URL comes back exactly as stored, upper case included.
    EXPECT_EQ(*state->app_url(), "http://LOCALHOST:3000/app");
    EXPECT_TRUE(*state->diagnostics());
    // The registry refuses a second instance of the same type.
    EXPECT_FALSE(registry.manage(std::make_shared<SharedAppState>(AppState{})));
}

TEST(SharedAppState, PoisonedLockIsReportedToEveryReaderAndNeverRepaired) {
    SharedAppState state(AppState{"https://counselport.com", false});
    state.poison_for_testing();
    // Reading twice shows the error stays after it has been reported once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto url = state.app_url();
        ASSERT_FALSE(url);
        EXPECT_EQ(url.error(), "state lock poisoned");
        auto diagnostics = state.diagnostics();
        ASSERT_FALSE(diagnostics);
        EXPECT_EQ(diagnostics.error(), "state lock poisoned");
    }
}

}  // namespace
}  // namespace cpt::config
