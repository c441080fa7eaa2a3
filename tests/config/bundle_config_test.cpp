/*
 * Checks the built-in bundle configuration: the application's identity fields, its fixed content
 * security policy line and its updater section. It also checks the error parse_bundle_config gives
 * for text that does not parse or lacks fields.
 */
#include "config/bundle_config.h"

#include <gtest/gtest.h>

#include "support/scratch_folder.h"
#include "updates/updater_config.h"

namespace cpt::config {
namespace {

TEST(BundleConfig, CarriesTheApplicationsIdentity) {
    const BundleConfig& config = bundle_config();
    EXPECT_EQ(config.product_name, "Counselport");
    EXPECT_EQ(config.identifier, "com.counselport.desktop");
    EXPECT_EQ(config.version, "0.1.0");
    // CPT_VERSION comes from the build, so the configured version and the build's version must be
    // changed together.
    EXPECT_EQ(config.version, CPT_VERSION);  // the user agent's version
    EXPECT_EQ(config.authors, std::vector<std::string>{"Counselport"});
    EXPECT_EQ(config.description, "Counselport desktop shell");
    EXPECT_EQ(config.module_name, "counselport_desktop");
    EXPECT_EQ(config.frontend_dist, "../dist");
    EXPECT_EQ(config.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                      "icons/128x128@2x.png", "icons/icon.icns",
                                                      "icons/icon.ico"}));
    EXPECT_EQ(config.deep_link_schemes, std::vector<std::string>{"counselport"});
}

TEST(BundleConfig, PolicyIsTheFixedOneLine) {
    const std::string& csp = bundle_config().csp;
    EXPECT_EQ(csp.size(), 330u);
    EXPECT_EQ(csp,
              "default-src 'self' https: data: blob: media:; connect-src https: wss:; img-src "
              "https: data: blob:; script-src 'self' https: 'unsafe-inline' 'unsafe-eval' "
              "'wasm-unsafe-eval'; style-src 'self' https: 'unsafe-inline'; font-src 'self' "
              "https: data:; frame-src https:; media-src 'self' https: blob: mediastream:; "
              "worker-src 'self' blob:");
}

TEST(BundleConfig, UpdaterSectionHoldsTheDeploymentValuesAndIsAccepted) {
    const auto& updater = bundle_config().updater;
    // There must be exactly one endpoint, served over https and ending in the latest-release
    // manifest path.
    ASSERT_EQ(updater.at("endpoints").size(), 1u);
    std::string endpoint = updater.at("endpoints").at(0).get<std::string>();
    EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
    EXPECT_TRUE(endpoint.ends_with("/releases/latest/download/latest.json")) << endpoint;
    std::string pubkey = updater.at("pubkey").get<std::string>();
    EXPECT_EQ(pubkey.size(), 152u);
    // The embedded key must match the checked-in key file byte for byte, so the two cannot drift
    // apart.
    EXPECT_EQ(pubkey, testing::read_file(CPT_SOURCE_DIR "/config/updater.pub"));
    // The section also goes through the updater's own parser, so a value that parser would reject
    // fails here.
    EXPECT_TRUE(updates::parse_updater_section(updater));
}

TEST(BundleConfig, BrokenTextGivesAMessage) {
    // Valid JSON that lacks required fields fails with the prefixed message; malformed JSON fails
    // as well.
    auto missing = parse_bundle_config(R"({"product_name": "Counselport"})");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("invalid bundle configuration: ")) << missing.error();
    EXPECT_FALSE(parse_bundle_config("{"));
}

}  // namespace
}  // namespace cpt::config
