/*
 * Tests how the engine's data and cache folders are chosen. engine_folders_for takes the OS, an
 * identifier, the home and the XDG base values as arguments, while engine_folders reads them from
 * an environment for the running OS. On Linux each XDG base counts only when absolute, and
 * otherwise the home supplies .local/share or .cache. On macOS both folders come from the home's
 * Library folder and XDG values are ignored. The identifier is always the last path component, and
 * a missing or empty home is an error only where a folder needs it.
 */
#include "config/data_folders.h"

#include <gtest/gtest.h>

#include "support/fake_environment.h"

namespace cpt::config {
namespace {

using config::TargetOs;
using std::nullopt;
using std::optional;
using std::string;

constexpr const char* kId = "com.counselport.desktop";

TEST(EngineFolders, PathsOfBothSystems) {
    struct Case {
        TargetOs os;
        optional<string> home, xdg_data, xdg_cache;
        string data, cache;
    };
    // Each row holds the OS, the home, the XDG data and cache values (nullopt means unset), then
    // the expected data and cache paths. The "~/data" row shows that a tilde is not expanded, so
    // it counts as relative.
    const Case table[] = {
        {TargetOs::Linux, "/home/ann", nullopt, nullopt,
         "/home/ann/.local/share/com.counselport.desktop",
         "/home/ann/.cache/com.counselport.desktop"},
        {TargetOs::Linux, "/home/ann", "/srv/data", "/srv/cache",
         "/srv/data/com.counselport.desktop", "/srv/cache/com.counselport.desktop"},
        // Each base directory stands on its own.
        {TargetOs::Linux, "/home/ann", "/srv/data", nullopt, "/srv/data/com.counselport.desktop",
         "/home/ann/.cache/com.counselport.desktop"},
        {TargetOs::Linux, "/home/ann", nullopt, "/srv/cache",
         "/home/ann/.local/share/com.counselport.desktop", "/srv/cache/com.counselport.desktop"},
        // Relative and empty values do not count.
        {TargetOs::Linux, "/home/ann", "data", "./cache",
         "/home/ann/.local/share/com.counselport.desktop",
         "/home/ann/.cache/com.counselport.desktop"},
        {TargetOs::Linux, "/home/ann", "", "", "/home/ann/.local/share/com.counselport.desktop",
         "/home/ann/.cache/com.counselport.desktop"},
        {TargetOs::Linux, "/home/ann", "~/data", "/srv/cache",
         "/home/ann/.local/share/com.counselport.desktop", "/srv/cache/com.counselport.desktop"},
        // Absolute base directories need no home.
        {TargetOs::Linux, nullopt, "/srv/data", "/srv/cache", "/srv/data/com.counselport.desktop",
         "/srv/cache/com.counselport.desktop"},
        {TargetOs::Linux, "", "/srv/data", "/srv/cache", "/srv/data/com.counselport.desktop",
         "/srv/cache/com.counselport.desktop"},
        // macOS has no base directories; its Library folders hold both.
        {TargetOs::MacOs, "/Users/ann", nullopt, nullopt,
         "/Users/ann/Library/Application Support/com.counselport.desktop",
         "/Users/ann/Library/Caches/com.counselport.desktop"},
        {TargetOs::MacOs, "/Users/ann", "/srv/data", "/srv/cache",
         "/Users/ann/Library/Application Support/com.counselport.desktop",
         "/Users/ann/Library/Caches/com.counselport.desktop"},
    };
    for (const auto& [os, home, xdg_data, xdg_cache, data, cache] : table) {
        // The trace names the expected pair, since the loop gives a failing row no index.
        SCOPED_TRACE(data + " " + cache);
        auto folders = engine_folders_for(os, kId, home, xdg_data, xdg_cache);
        ASSERT_TRUE(folders) << folders.error();
        EXPECT_EQ(folders->data.string(), data);
        EXPECT_EQ(folders->cache.string(), cache);
    }
}

TEST(EngineFolders, WithoutAHomeWhereOneIsNeededThereAreNone) {
    struct Case {
        TargetOs os;
        optional<string> home, xdg_data, xdg_cache;
    };
    // Each row needs the home for at least one folder: an unset or relative base on Linux, or
    // either folder on macOS.
    const Case table[] = {
        {TargetOs::Linux, nullopt, nullopt, nullopt},
        {TargetOs::Linux, "", nullopt, nullopt},
        {TargetOs::Linux, nullopt, "/srv/data", nullopt},
        {TargetOs::Linux, nullopt, nullopt, "/srv/cache"},
        {TargetOs::Linux, nullopt, "/srv/data", "cache"},
        {TargetOs::MacOs, nullopt, nullopt, nullopt},
        {TargetOs::MacOs, "", "/srv/data", "/srv/cache"},
    };
    for (const auto& [os, home, xdg_data, xdg_cache] : table) {
        auto folders = engine_folders_for(os, kId, home, xdg_data, xdg_cache);
        // The streamed message is built only when the assertion fails, that is when folders holds
        // a value, so dereferencing it there is valid.
        ASSERT_FALSE(folders) << folders->data << " " << folders->cache;
        // The error only has to mention the home folder.
        EXPECT_NE(folders.error().find("home folder"), string::npos) << folders.error();
    }
}

TEST(EngineFolders, ReadTheGivenEnvironment) {
    auto folders = engine_folders(kId, testing::environment_of({{"HOME", "/home/ann"},
                                                                {"XDG_DATA_HOME", "/srv/data"},
                                                                {"XDG_CACHE_HOME", "/srv/cache"}}));
    ASSERT_TRUE(folders) << folders.error();
    // The expected paths depend on the OS the tests run on; on macOS the XDG values given here
    // have no effect.
    if (config::kThisOs == TargetOs::MacOs) {
        EXPECT_EQ(folders->data.string(),
                  "/home/ann/Library/Application Support/com.counselport.desktop");
        EXPECT_EQ(folders->cache.string(), "/home/ann/Library/Caches/com.counselport.desktop");
    } else {
        EXPECT_EQ(folders->data.string(), "/srv/data/com.counselport.desktop");
        EXPECT_EQ(folders->cache.string(), "/srv/cache/com.counselport.desktop");
    }
}

}  // namespace
}  // namespace cpt::config
