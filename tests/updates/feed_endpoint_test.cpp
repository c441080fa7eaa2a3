/*
 * Tests render_endpoint's placeholder substitution, updater_user_agent's text, and build_updater,
 * which assembles an Updater from configuration, running version, target and a bundle locator
 * callback. The tests show that missing endpoints fail before the locator runs and that a locator
 * error is passed on unchanged.
 */
#include <gtest/gtest.h>

#include "updates/feed.h"

namespace cpt::updates {
namespace {

const Target kMac{"darwin", "aarch64", "app"};
// A target without a bundle type renders {{bundle_type}} as "unknown".
const Target kLinux{"linux", "x86_64", std::nullopt};

SemVer version(std::string_view text) {
    // Dereferences without checking, so only valid literal versions may be passed.
    return *parse_semver(text);
}

TEST(EndpointPlaceholders, AreFilledInBothSpellings) {
    const struct {
        const char* endpoint;
        const char* running;
        Target target;
        const char* expected;
    } cases[] = {
        {"https://r.example/%7B%7Btarget%7D%7D/latest.json?v={{current_version}}", "0.1.0", kMac,
         "https://r.example/darwin/latest.json?v=0.1.0"},
        {"https://r.example/{{target}}-{{arch}}/{{bundle_type}}/%7B%7Bcurrent_version%7D%7D",
         "0.1.0", kMac, "https://r.example/darwin-aarch64/app/0.1.0"},
        {"https://r.example/%7B%7Barch%7D%7D/%7B%7Bbundle_type%7D%7D?a={{arch}}&b={{arch}}",
         "0.1.0", kLinux, "https://r.example/x86_64/unknown?a=x86_64&b=x86_64"},
        // "+" would read as a space in a query; the rest of a version passes unchanged.
        {"https://r.example/latest.json?v={{current_version}}", "1.0.0-rc.1+build.5", kMac,
         "https://r.example/latest.json?v=1.0.0-rc.1%2Bbuild.5"},
        {"https://r.example/latest.json", "0.1.0", kMac, "https://r.example/latest.json"},
    };
    // Both the {{name}} form and its percent-encoded form are replaced at every occurrence. A "+"
    // in the version becomes %2B so a query does not read it as a space.
    for (const auto& [endpoint, running, target, expected] : cases) {
        EXPECT_EQ(render_endpoint(endpoint, version(running), target), expected) << endpoint;
    }
}

TEST(UpdaterUserAgent, NamesTheUpdateServiceAndItsVersion) {
    EXPECT_EQ(updater_user_agent(version("0.1.0").to_string()), "counselport-updater/0.1.0");
}

class BuildUpdater : public ::testing::Test {
  protected:
    UpdaterConfig config_{{"https://r.example/latest.json"}, "key"};
    // Returns a fixed path without touching the filesystem.
    BundleLocator found_ = [] { return Result<std::filesystem::path>("/Applications/C.app"); };
};

TEST_F(BuildUpdater, CarriesConfigurationVersionTargetAndBundle) {
    auto updater = build_updater(config_, "0.1.0", kMac, found_);
    ASSERT_TRUE(updater.ok()) << updater.error();
    EXPECT_EQ(updater->endpoints, config_.endpoints);
    EXPECT_EQ(updater->pubkey, "key");
    EXPECT_EQ(updater->running_version, version("0.1.0"));
    EXPECT_EQ(updater->target, kMac);
    EXPECT_EQ(updater->bundle_path, "/Applications/C.app");
    EXPECT_TRUE(updater->request.headers.empty());
    // A built updater has no timeout, proxy or target override until the caller sets them.
    EXPECT_FALSE(updater->request.timeout || updater->request.proxy || updater->target_override);
}

TEST_F(BuildUpdater, FailsWithoutEndpointsBeforeLookingForTheBundle) {
    bool looked = false;
    // The locator sets a flag, so the test can show that the empty-endpoint check comes first.
    auto updater = build_updater({{}, "key"}, "0.1.0", kMac, [&] {
        looked = true;
        return Result<std::filesystem::path>("/x");
    });
    ASSERT_FALSE(updater.ok());
    EXPECT_EQ(updater.error(), "Updater does not have any endpoints set.");
    EXPECT_FALSE(looked);
}

TEST_F(BuildUpdater, PassesOnTheBundleLocatorsFailure) {
    auto updater = build_updater(config_, "0.1.0", kMac, [] {
        return Result<std::filesystem::path>(
            fail("Failed to determine updater package extract path."));
    });
    ASSERT_FALSE(updater.ok());
    EXPECT_EQ(updater.error(), "Failed to determine updater package extract path.");
}

}  // namespace
}  // namespace cpt::updates
