/*
 * Tests reading release manifests from JSON and choosing the package entry for a platform. Each
 * test builds a manifest with nlohmann::json and reads it with read_release_manifest, either
 * directly or through the read helper. It then checks the parsed version, notes, date and
 * packages, or the exact error text. Platform choice goes through choose_platform_entry, which
 * tries a list of keys in order and logs each search to a FeedLogRecorder, and through
 * choose_platform_entry_for, which looks up a single key.
 */
#include "updates/manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "feed_log_recorder.h"

namespace cpt::updates {
namespace {

using cpt::testing::FeedLogRecorder;
using nlohmann::json;

json package(const std::string& name) {
    return {{"url", "https://releases.example/" + name + ".tar.gz"}, {"signature", "sig-" + name}};
}

// An unreadable manifest is recorded as a non-fatal failure with its JSON dump and error, and a
// default ReleaseManifest comes back so the calling test keeps running.
ReleaseManifest read(const json& manifest) {
    auto read = read_release_manifest(manifest);
    EXPECT_TRUE(read.ok()) << manifest.dump() << ": " << (read.ok() ? "" : read.error());
    return read.ok() ? std::move(*read) : ReleaseManifest{};
}

TEST(ReleaseManifest, ReadsAPerPlatformManifest) {
    // The top-level url and the unknown extra key sit beside platforms, yet the read still
    // succeeds and the packages hold exactly the 2 platform entries.
    const ReleaseManifest manifest = read({
        {"version", "0.2.0"},
        {"notes", "Faster start"},
        {"pub_date", "2025-01-31T09:05:07Z"},
        {"platforms", {{"darwin-aarch64", package("mac")}, {"linux-x86_64", package("linux")}}},
        {"url", "https://ignored.example/x"},
        {"extra", true},
    });
    EXPECT_EQ(manifest.version.to_string(), "0.2.0");
    EXPECT_EQ(manifest.notes, "Faster start");
    ASSERT_TRUE(manifest.pub_date.has_value());
    EXPECT_EQ(manifest.pub_date->to_string(), "2025-01-31T09:05:07Z");
    // std::get throws if the packages were read as one single package rather than as per-platform
    // entries, so this line also checks which form was chosen.
    const auto& entries = std::get<PlatformEntries>(manifest.packages);
    EXPECT_EQ(entries.at("darwin-aarch64"),
              (PlatformEntry{"https://releases.example/mac.tar.gz", "sig-mac"}));
    EXPECT_EQ(entries.size(), 2u);
}

TEST(ReleaseManifest, ReadsTheVersionUnderEitherKeyWithoutLeadingVs) {
    const struct {
        json manifest;
        const char* version;
    } cases[] = {
        {{{"version", "v1.2.3"}}, "1.2.3"},
        {{{"version", "vvv1.2.3-rc.1+7"}}, "1.2.3-rc.1+7"},
        {{{"name", "v0.3.0"}}, "0.3.0"},
        {{{"version", "1.0.0"}, {"name", "9.9.9"}}, "1.0.0"},
    };
    // Each case is copied rather than bound by reference, because update merges url and signature
    // into the manifest before it is read. Every leading v is stripped, so "vvv1.2.3-rc.1+7"
    // becomes "1.2.3-rc.1+7", and when both keys are present, version wins over name.
    for (auto [manifest, version] : cases) {
        manifest.update(package("any"));
        EXPECT_EQ(read(manifest).version.to_string(), version) << manifest.dump();
    }
}

// A manifest with only a top-level url and signature yields that same entry for any list of keys,
// and even for a single key looked up alone.
TEST(ReleaseManifest, SinglePackageServesEveryPlatform) {
    json single = package("all");
    single["version"] = "0.2.0";
    const ReleaseManifest manifest = read(single);
    FeedLogRecorder log;
    for (const auto& keys : {std::vector<std::string>{"darwin-aarch64-app", "darwin-aarch64"},
                             std::vector<std::string>{"linux-x86_64"}}) {
        auto entry = choose_platform_entry(manifest, keys, log.sink());
        ASSERT_TRUE(entry.ok()) << entry.error();
        EXPECT_EQ(*entry, (PlatformEntry{"https://releases.example/all.tar.gz", "sig-all"}));
    }
    EXPECT_TRUE(choose_platform_entry_for(manifest, "windows-x86_64").ok());
}

TEST(ReleaseManifest, ReportsEveryUnreadableManifest) {
    const json platforms = {{"darwin-aarch64", package("mac")}};
    const struct {
        json manifest;
        const char* message;
    } cases[] = {
        {json::array(), "invalid type: expected a release manifest object, found array"},
        {{{"platforms", platforms}}, "missing field `version`"},
        {{{"version", 2}, {"platforms", platforms}},
         "invalid type for `version`: expected a string, found number"},
        {{{"version", "1.2"}, {"platforms", platforms}},
         "invalid value for `version`: unexpected end of input while parsing patch version number"},
        {{{"name", "x1.2.3"}, {"platforms", platforms}},
         "invalid value for `name`: unexpected character 'x' while parsing major version number"},
        {{{"version", "1.0.0"}, {"notes", 5}, {"platforms", platforms}},
         "invalid type for `notes`: expected a string, found number"},
        {{{"version", "1.0.0"}, {"pub_date", "2025-02-30T00:00:00Z"}, {"platforms", platforms}},
         "invalid value for `pub_date`: the `day` component is out of range"},
        {{{"version", "1.0.0"}, {"pub_date", "yesterday"}, {"platforms", platforms}},
         "invalid value for `pub_date`: the `year` component could not be parsed"},
        {{{"version", "1.0.0"}, {"signature", "sig"}},
         "the `url` field was not set on the updater response"},
        {{{"version", "1.0.0"}, {"url", "https://releases.example/a.tar.gz"}},
         "the `signature` field was not set on the updater response"},
        {{{"version", "1.0.0"}, {"url", "a.tar.gz"}, {"signature", "sig"}},
         "invalid value for `url`: relative URL without a base"},
        {{{"version", "1.0.0"}, {"platforms", "darwin"}},
         "invalid type for `platforms`: expected an object, found string"},
        {{{"version", "1.0.0"}, {"platforms", {{"darwin-aarch64", {{"signature", "s"}}}}}},
         "missing field `url` in platform `darwin-aarch64`"},
        {{{"version", "1.0.0"},
          {"platforms", {{"darwin-aarch64", {{"url", "https://releases.example/a"}}}}}},
         "missing field `signature` in platform `darwin-aarch64`"},
        {{{"version", "1.0.0"}, {"platforms", {{"darwin-aarch64", "https://releases.example/a"}}}},
         "invalid type for platform `darwin-aarch64`: expected an object, found string"},
    };
    // Each case must fail with exactly its message; for example "1.2" stops before the patch
    // number, and 2025-02-30 is a day that February does not have.
    for (const auto& [manifest, message] : cases) {
        auto read = read_release_manifest(manifest);
        ASSERT_FALSE(read.ok()) << manifest.dump();
        EXPECT_EQ(read.error(), message) << manifest.dump();
    }
}

// manifest_with gives every key its own package, so the signature "sig-<key>" tells which key was
// chosen.
class PlatformChoice : public ::testing::Test {
  protected:
    ReleaseManifest manifest_with(const std::vector<std::string>& keys) {
        json platforms = json::object();
        for (const auto& key : keys) platforms[key] = package(key);
        return read({{"version", "0.2.0"}, {"platforms", platforms}});
    }

    // The key list is ordered: the key with the package kind comes first, then the short key.
    const std::vector<std::string> mac_keys_ = {"darwin-aarch64-app", "darwin-aarch64"};
    FeedLogRecorder log_;
};

TEST_F(PlatformChoice, PrefersTheKeyWithThePackageKind) {
    // The manifest lists the short key first, but the order of mac_keys_ decides. The first key
    // found wins, and only its search is logged.
    auto entry = choose_platform_entry(manifest_with({"darwin-aarch64", "darwin-aarch64-app"}),
                                       mac_keys_, log_.sink());
    ASSERT_TRUE(entry.ok()) << entry.error();
    EXPECT_EQ(entry->signature, "sig-darwin-aarch64-app");
    EXPECT_EQ(log_.messages(logging::Level::Debug, kUpdaterLogTarget),
              std::vector<std::string>{
                  "Searching for updater target 'darwin-aarch64-app' in release data"});
}

TEST_F(PlatformChoice, FallsBackToTheShortKey) {
    // Because the first key is missing, the log shows both searches in the order they were tried.
    auto entry = choose_platform_entry(manifest_with({"darwin-aarch64"}), mac_keys_, log_.sink());
    ASSERT_TRUE(entry.ok()) << entry.error();
    EXPECT_EQ(entry->signature, "sig-darwin-aarch64");
    EXPECT_EQ(log_.messages(logging::Level::Debug, kUpdaterLogTarget),
              (std::vector<std::string>{
                  "Searching for updater target 'darwin-aarch64-app' in release data",
                  "Searching for updater target 'darwin-aarch64' in release data"}));
}

TEST_F(PlatformChoice, MissingPlatformsNameEveryKeyTried) {
    const ReleaseManifest other = manifest_with({"linux-x86_64", "windows-x86_64"});
    auto mac = choose_platform_entry(other, mac_keys_, log_.sink());
    ASSERT_FALSE(mac.ok());
    // The error quotes every key that was tried, in order.
    EXPECT_EQ(mac.error(),
              "None of the fallback platforms `[\"darwin-aarch64-app\", \"darwin-aarch64\"]` were "
              "found in the response `platforms` object");

    auto linux_arm = choose_platform_entry(other, {"linux-aarch64"}, log_.sink());
    ASSERT_FALSE(linux_arm.ok());
    EXPECT_EQ(linux_arm.error(),
              "None of the fallback platforms `[\"linux-aarch64\"]` were found in the response "
              "`platforms` object");
}

TEST_F(PlatformChoice, AnExactKeyIsLookedUpAlone) {
    const ReleaseManifest manifest = manifest_with({"darwin-aarch64"});
    EXPECT_EQ(choose_platform_entry_for(manifest, "darwin-aarch64")->signature,
              "sig-darwin-aarch64");
    // choose_platform_entry_for does not fall back to a shorter key, so this lookup fails even
    // though "darwin-aarch64" is present.
    auto missing = choose_platform_entry_for(manifest, "darwin-aarch64-app");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              "the platform `darwin-aarch64-app` was not found in the response `platforms` object");
}

}  // namespace
}  // namespace cpt::updates
