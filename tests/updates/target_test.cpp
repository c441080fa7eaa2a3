/*
 * Tests how an update target is worked out. target_for turns a build description into an update
 * target, platform_keys lists the manifest keys from os-arch-kind down to os-arch, and
 * current_target reports the platform this test binary was built for.
 */
#include "updates/target.h"

#include <gtest/gtest.h>

namespace cpt::updates {
namespace {

// Without a package kind, only the single os-arch key is produced; with one, the kind-specific key
// comes first.
TEST(UpdateTarget, BuildTargetDecidesPackageKindAndPlatformKeys) {
    using Keys = std::vector<std::string>;
    const struct {
        BuildTarget build;
        Target target;
        Keys keys;
    } cases[] = {
        // An Apple-silicon build is always an application bundle.
        {{"darwin", "aarch64", std::nullopt},
         {"darwin", "aarch64", "app"},
         Keys{"darwin-aarch64-app", "darwin-aarch64"}},
        {{"linux", "x86_64", std::nullopt},
         {"linux", "x86_64", std::nullopt},
         Keys{"linux-x86_64"}},
        {{"linux", "x86_64", "appimage"},
         {"linux", "x86_64", "appimage"},
         Keys{"linux-x86_64-appimage", "linux-x86_64"}},
        {{"windows", "x86", "nsis"},
         {"windows", "x86", "nsis"},
         Keys{"windows-x86-nsis", "windows-x86"}},
    };
    for (const auto& [build, target, keys] : cases) {
        const Target decided = target_for(build);
        EXPECT_EQ(decided, target) << build.os << "-" << build.arch;
        EXPECT_EQ(platform_keys(decided), keys) << build.os << "-" << build.arch;
    }
}

// On platforms the branches do not cover, only a non-empty os is checked.
TEST(UpdateTarget, ThisExecutableKnowsItsOwnSystem) {
    const Target target = current_target();
#if defined(__APPLE__) && defined(__aarch64__)
    EXPECT_EQ(target, (Target{"darwin", "aarch64", "app"}));
#elif defined(__linux__) && defined(__x86_64__)
    EXPECT_EQ(target, (Target{"linux", "x86_64", std::nullopt}));
#else
    EXPECT_FALSE(target.os.empty());
#endif
}

}  // namespace
}  // namespace cpt::updates
