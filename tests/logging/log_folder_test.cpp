/*
 * Tables the log folder for each target system from the home and XDG_STATE_HOME values, and lists
 * the inputs that leave no folder.
 */
#include "logging/log_folder.h"

#include <gtest/gtest.h>

namespace cpt::logging {
namespace {

using config::TargetOs;

constexpr std::string_view kIdentifier = "com.counselport.desktop";

TEST(LogFolder, PathsOfBothSystems) {
    using std::nullopt;
    struct Case {
        TargetOs os;
        std::optional<std::string> home, xdg_state_home;
        std::string expected;
    };
    // macOS ignores XDG_STATE_HOME and uses Library/Logs under the home. Linux uses XDG_STATE_HOME
    // only when it is a non-empty absolute path. An empty or relative value falls back to
    // .local/state under the home.
    const Case table[] = {
        {TargetOs::MacOs, "/Users/ann", nullopt, "/Users/ann/Library/Logs/com.counselport.desktop"},
        {TargetOs::MacOs, "/Users/ann", "/var/state",
         "/Users/ann/Library/Logs/com.counselport.desktop"},
        {TargetOs::Linux, "/home/ann", nullopt, "/home/ann/.local/state/com.counselport.desktop"},
        {TargetOs::Linux, "/home/ann", "/var/state", "/var/state/com.counselport.desktop"},
        {TargetOs::Linux, nullopt, "/var/state", "/var/state/com.counselport.desktop"},
        {TargetOs::Linux, "/home/ann", "", "/home/ann/.local/state/com.counselport.desktop"},
        {TargetOs::Linux, "/home/ann", "state", "/home/ann/.local/state/com.counselport.desktop"},
    };
    for (const auto& [os, home, xdg, expected] : table) {
        auto folder = log_folder_for(os, kIdentifier, home, xdg);
        ASSERT_TRUE(folder) << expected;
        EXPECT_EQ(folder->string(), expected);
    }
}

// Failure needs a missing or empty home under a rule that depends on it. On Linux an absolute
// XDG_STATE_HOME alone is enough, as the table above shows.
TEST(LogFolder, MissingHomeFailsWhenTheFolderDependsOnIt) {
    EXPECT_FALSE(log_folder_for(TargetOs::MacOs, kIdentifier, std::nullopt, "/var/state"));
    EXPECT_FALSE(log_folder_for(TargetOs::MacOs, kIdentifier, "", std::nullopt));
    EXPECT_FALSE(log_folder_for(TargetOs::Linux, kIdentifier, std::nullopt, std::nullopt));
    EXPECT_FALSE(log_folder_for(TargetOs::Linux, kIdentifier, std::nullopt, "relative"));
}

}  // namespace
}  // namespace cpt::logging
