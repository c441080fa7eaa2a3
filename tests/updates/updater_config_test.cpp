/*
 * Tests parse_updater_section on JSON updater sections. Endpoints keep their order and are stored
 * as the URL parser normalizes them, unknown keys are ignored, and an empty or missing endpoint
 * list is accepted. Wrong schemes, wrong types, a missing pubkey, a non-object section and text
 * that is no URL each yield the messages checked here.
 */
#include "updates/updater_config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace cpt::updates {
namespace {

using nlohmann::json;

// After parsing, the key is only compared for equality with this text.
const std::string kPubkey = "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk=";

TEST(UpdaterConfig, ReadsEndpointsInOrderAndIgnoresOtherKeys) {
    auto config = parse_updater_section(json{
        {"endpoints",
         {"https://releases.example/latest.json", "https://mirror.example/{{target}}/latest.json"}},
        {"pubkey", kPubkey},
        {"windows", {{"installMode", "passive"}}},
        {"somethingNew", 42},
    });
    ASSERT_TRUE(config.ok()) << config.error();
    // Stored as the URL parser serializes them: braces in a path come out percent-encoded.
    EXPECT_EQ(config->endpoints,
              (std::vector<std::string>{"https://releases.example/latest.json",
                                        "https://mirror.example/%7B%7Btarget%7D%7D/latest.json"}));
    EXPECT_EQ(config->pubkey, kPubkey);
}

// A missing endpoints key is treated like an empty array.
TEST(UpdaterConfig, AcceptsAnEmptyOrMissingEndpointList) {
    for (const json& section :
         {json{{"endpoints", json::array()}, {"pubkey", kPubkey}}, json{{"pubkey", kPubkey}}}) {
        auto config = parse_updater_section(section);
        ASSERT_TRUE(config.ok()) << section.dump();
        EXPECT_TRUE(config->endpoints.empty());
    }
}

// One insecure endpoint rejects the whole section, even after a valid one. "HTTP" in uppercase is
// still refused, so the scheme test does not depend on letter case. A string in place of the array
// and a number inside it give the same type error.
TEST(UpdaterConfig, RejectsInvalidSections) {
    const std::string insecure =
        "The configured updater endpoint must use a secure protocol like `https`.";
    const struct {
        json section;
        std::string message;
    } cases[] = {
        {json{{"endpoints", {"http://releases.example/latest.json"}}, {"pubkey", kPubkey}},
         insecure},
        {json{{"endpoints", {"https://ok.example/a.json", "ftp://releases.example/latest.json"}},
              {"pubkey", kPubkey}},
         insecure},
        {json{{"endpoints", {"HTTP://releases.example/latest.json"}}, {"pubkey", kPubkey}},
         insecure},
        {json{{"endpoints", {"https://releases.example/latest.json"}}},
         "missing field `pubkey` in the updater configuration"},
        {json{{"endpoints", {"https://releases.example/latest.json"}}, {"pubkey", 7}},
         "invalid type for `pubkey`: expected a string"},
        {json{{"endpoints", "https://releases.example/latest.json"}, {"pubkey", kPubkey}},
         "invalid type for `endpoints`: expected an array of URL strings"},
        {json{{"endpoints", {1}}, {"pubkey", kPubkey}},
         "invalid type for `endpoints`: expected an array of URL strings"},
        {json::array(), "the updater configuration must be a JSON object"},
    };
    for (const auto& [section, message] : cases) {
        auto config = parse_updater_section(section);
        ASSERT_FALSE(config.ok()) << section.dump();
        EXPECT_EQ(config.error(), message) << section.dump();
    }
}

// Only the prefix is checked, because the rest of the message comes from the URL parser.
TEST(UpdaterConfig, NamesAnEndpointThatIsNoUrl) {
    auto config = parse_updater_section(json{{"endpoints", {"latest.json"}}, {"pubkey", kPubkey}});
    ASSERT_FALSE(config.ok());
    EXPECT_TRUE(config.error().starts_with("invalid updater endpoint `latest.json`: "))
        << config.error();
}

}  // namespace
}  // namespace cpt::updates
