/*
 * Tests the semantic-version parser, its rendering back to text, and the three comparisons:
 * compare_versions (a total order that breaks ties on build metadata), compare_precedence (which
 * ignores build metadata) and is_newer. Inputs go through the helper version(), which reports a
 * parse failure without stopping the calling test.
 */
#include "updates/semver.h"

#include <gtest/gtest.h>

namespace cpt::updates {
namespace {

// EXPECT rather than ASSERT lets the caller go on with a default SemVer. The conditional calls
// error() only on a failed result.
SemVer version(std::string_view text) {
    auto parsed = parse_semver(text);
    EXPECT_TRUE(parsed.ok()) << text << ": " << (parsed.ok() ? "" : parsed.error());
    return parsed.ok() ? *parsed : SemVer{};
}

// "18446744073709551615" is the largest unsigned 64-bit value; one more is rejected below as too
// large. "+001" renders back with its zeros, because build identifiers keep their text.
TEST(SemVerParse, ValidVersionsRenderBackAsWritten) {
    for (const char* text :
         {"0.0.0", "0.1.0", "1.2.3", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7",
          "1.0.0-x.7.z.92", "1.0.0-x-y-z.--", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85",
          "1.0.0+001", "18446744073709551615.0.0"}) {
        EXPECT_EQ(version(text).to_string(), text);
    }
}

// Identifiers are stored as text, so "1" and "007" keep their exact spelling.
TEST(SemVerParse, ReadsEachPart) {
    const SemVer parsed = version("1.22.333-rc.1+build.007");
    EXPECT_EQ(parsed.major, 1u);
    EXPECT_EQ(parsed.minor, 22u);
    EXPECT_EQ(parsed.patch, 333u);
    EXPECT_EQ(parsed.pre_release, (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(parsed.build, (std::vector<std::string>{"build", "007"}));
}

// Leading zeros are refused in version numbers and in numeric pre-release identifiers ("-01") but
// allowed in build metadata ("+001" above). A non-ASCII byte is reported in hex.
TEST(SemVerParse, RejectsWhatTheGrammarForbids) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "empty string, expected a semantic version"},
        {"1", "unexpected end of input while parsing minor version number"},
        {"1.2", "unexpected end of input while parsing patch version number"},
        {"1.2.3.4", "unexpected character '.' after patch version number"},
        {"v1.2.3", "unexpected character 'v' while parsing major version number"},
        {" 1.2.3", "unexpected character ' ' while parsing major version number"},
        {"1.2.3 ", "unexpected character ' ' after patch version number"},
        {"1.x.3", "unexpected character 'x' while parsing minor version number"},
        {"1,2.3", "unexpected character ',' after major version number"},
        {"01.2.3", "invalid leading zero in major version number"},
        {"1.02.3", "invalid leading zero in minor version number"},
        {"1.2.03", "invalid leading zero in patch version number"},
        {"18446744073709551616.0.0", "major version number is too large"},
        {"1.2.3-", "empty identifier segment in pre-release identifier"},
        {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
        {"1.2.3-01", "invalid leading zero in pre-release identifier"},
        {"1.2.3-a_b", "unexpected character '_' after pre-release identifier"},
        {"1.2.3+", "empty identifier segment in build metadata"},
        {"1.2.3+a.", "empty identifier segment in build metadata"},
        {"1.2.3+a+b", "unexpected character '+' after build metadata"},
        {"1.2.3-\xc3\xa9", "unexpected character 0xC3 in pre-release identifier"},
    };
    for (const auto& [text, message] : cases) {
        auto parsed = parse_semver(text);
        ASSERT_FALSE(parsed.ok()) << text;
        EXPECT_EQ(parsed.error(), message) << text;
    }
}

// Each version is lower than every one after it: the standard's precedence examples, numeric
// identifiers beyond 64 bits, then the build-metadata tie-break.
TEST(SemVerOrder, FollowsPrecedenceThenBuildMetadata) {
    // Numeric pre-release identifiers compare by value even past 64 bits (…999 below 1000…), sort
    // below alphanumeric ones, and a pre-release sorts below its release. Build metadata then
    // breaks ties: none sorts first, equal values sort by length (+1, +01, +001 before +2), a
    // longer identifier list sorts higher (+10 before +10.a), numeric identifiers come before
    // alphanumeric ones, and text compares by ASCII, so "A" comes before "a".
    const std::vector<std::string> ascending = {
        "0.9.99",
        "1.0.0-2",
        "1.0.0-10",
        "1.0.0-99999999999999999999",
        "1.0.0-100000000000000000000",
        "1.0.0-alpha",
        "1.0.0-alpha.1",
        "1.0.0-alpha.beta",
        "1.0.0-beta",
        "1.0.0-beta.2",
        "1.0.0-beta.11",
        "1.0.0-rc.1",
        "1.0.0-rc.1+1",
        "1.0.0",
        "1.0.0+1",
        "1.0.0+01",
        "1.0.0+001",
        "1.0.0+2",
        "1.0.0+10",
        "1.0.0+10.a",
        "1.0.0+A",
        "1.0.0+a",
        "1.0.0+a.1",
        "1.0.0+b",
        "1.0.1",
        "1.1.0",
        "2.0.0-0",
        "2.0.0",
        "10.0.0",
    };
    // Each entry is compared with itself and with every later one in both directions, so the order
    // must be consistent across all pairs, not only neighbours.
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        const SemVer lower = version(ascending[i]);
        EXPECT_EQ(compare_versions(lower, lower), std::strong_ordering::equal) << ascending[i];
        for (std::size_t j = i + 1; j < ascending.size(); ++j) {
            const SemVer higher = version(ascending[j]);
            EXPECT_EQ(compare_versions(lower, higher), std::strong_ordering::less)
                << ascending[i] << " < " << ascending[j];
            EXPECT_EQ(compare_versions(higher, lower), std::strong_ordering::greater)
                << ascending[j] << " > " << ascending[i];
        }
    }
}

// Unlike compare_versions, the build part has no effect here, yet a pre-release still ranks below
// its release.
TEST(SemVerOrder, PrecedenceIgnoresBuildMetadata) {
    EXPECT_EQ(compare_precedence(version("1.0.0+a"), version("1.0.0+b")),
              std::strong_ordering::equal);
    EXPECT_EQ(compare_precedence(version("1.0.0-rc.1+z"), version("1.0.0")),
              std::strong_ordering::less);
}

// "0.1.0+1" counts as newer than "0.1.0", so is_newer follows the tie-breaking order above, not
// precedence alone; equal, pre-release and lower versions are not newer.
TEST(SemVerOrder, OnlyAStrictlyGreaterVersionIsNewer) {
    const SemVer running = version("0.1.0");
    EXPECT_TRUE(is_newer(version("0.1.1"), running));
    EXPECT_TRUE(is_newer(version("0.1.0+1"), running));
    EXPECT_FALSE(is_newer(version("0.1.0"), running));
    EXPECT_FALSE(is_newer(version("0.1.0-beta.1"), running));
    EXPECT_FALSE(is_newer(version("0.0.9"), running));
}

}  // namespace
}  // namespace cpt::updates
