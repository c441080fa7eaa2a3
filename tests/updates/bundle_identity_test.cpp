// Whose bundle a folder is, and whether this run may replace it.

#include "updates/bundle_identity.h"

#include <gtest/gtest.h>

#include <functional>

#include "package_fixtures.h"
#include "updates/self_update_rule.h"

namespace cpt::updates {
namespace {

namespace fs = std::filesystem;

constexpr char kOwnIdentity[] =
    R"({"identifier": "com.counselport.desktop", "version": "0.1.0", "platform": "linux-x86_64"})";

// Members other than identifier, version, platform and installed_by (here `built`) are ignored.
// installed_by "package" sets the fourth field to true, and the shared identity without
// installed_by parses to false.
TEST(BundleIdentity, ReadsTheAgreedMembersAndIgnoresOthers) {
    auto identity = parse_bundle_identity(
        R"({"identifier": "com.counselport.desktop", "version": "0.1.0",
            "platform": "linux-x86_64", "installed_by": "package", "built": {"by": "ci"}})");
    ASSERT_TRUE(identity.ok()) << identity.error();
    EXPECT_EQ(*identity,
              (BundleIdentity{"com.counselport.desktop", "0.1.0", "linux-x86_64", true}));
    EXPECT_FALSE(parse_bundle_identity(kOwnIdentity)->installed_by_package);
}

TEST(BundleIdentity, RefusesWhatIsNotOne) {
    // Each case pairs an input with a fragment its error must contain. Together they cover text
    // that is not JSON, a non-object, a missing or mistyped member, an empty string, a non-string
    // installed_by, 3000 levels of nesting, and valid JSON padded with spaces to one byte past
    // kBundleIdentityMaxBytes, so that only the size check can refuse it.
    const std::pair<std::string, const char*> cases[] = {
        {"", "not JSON"},
        {"[]", "not a JSON object"},
        {R"({"version": "0.1.0", "platform": "linux-x86_64"})", "missing member `identifier`"},
        {R"({"identifier": 7, "version": "0.1.0", "platform": "linux-x86_64"})",
         "`identifier` is not a non-empty string"},
        {R"({"identifier": "a", "version": "", "platform": "linux-x86_64"})",
         "`version` is not a non-empty string"},
        {R"({"identifier": "a", "version": "1.0.0", "platform": "p", "installed_by": true})",
         "`installed_by` is not a string"},
        {R"({"identifier": "a", "extra": )" + std::string(3000, '[') + std::string(3000, ']') + "}",
         "nested deeper"},
        {std::string(kBundleIdentityMaxBytes + 1, ' ') + kOwnIdentity, "too large"},
    };
    for (const auto& [text, message] : cases) {
        auto identity = parse_bundle_identity(text);
        // substr(0, 80) keeps the failure output short for the 6000-bracket and oversized inputs.
        ASSERT_FALSE(identity.ok()) << text.substr(0, 80);
        EXPECT_NE(identity.error().find(message), std::string::npos) << identity.error();
    }
}

TEST(BundleIdentity, IsReadFromTheBundleFolderOnlyAsItsOwnRegularFile) {
    testing::TempFolder folder;
    fs::create_directories(folder / "none");
    // A folder without the identity file is not an error: the result is ok and holds no value,
    // which is why `->` may be used on it directly.
    EXPECT_FALSE(read_bundle_identity(folder / "none")->has_value());

    testing::write_file(folder / "own" / kBundleIdentityFileName, kOwnIdentity);
    auto own = read_bundle_identity(folder / "own");
    // The ternary tests the result first, so error() is read only when reading failed.
    ASSERT_TRUE(own.ok() && own->has_value()) << (own ? "" : own.error());
    EXPECT_EQ((*own)->identifier, "com.counselport.desktop");

    // A link could lend the folder another bundle's identity; a huge file is no identity.
    fs::create_directories(folder / "linked");
    // A symlink to a valid identity file must still fail: only a regular file in the folder itself
    // counts.
    fs::create_symlink(folder / "own" / kBundleIdentityFileName,
                       folder / "linked" / kBundleIdentityFileName);
    EXPECT_FALSE(read_bundle_identity(folder / "linked").ok());
    // Ten times the byte limit, all spaces: refused as an error rather than read as absent.
    testing::write_file(folder / "huge" / kBundleIdentityFileName,
                        std::string(10 * kBundleIdentityMaxBytes, ' '));
    EXPECT_FALSE(read_bundle_identity(folder / "huge").ok());
    // A directory under the identity file's name is also an error, not an absent identity.
    fs::create_directories(folder / "odd" / kBundleIdentityFileName);
    EXPECT_FALSE(read_bundle_identity(folder / "odd").ok());
}

TEST(BundleIdentity, OfAMacApplicationBundleIsReadFromItsInfoPlist) {
    const auto plist = [](const std::string& entries) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
               entries + "</dict></plist>\n";
    };
    testing::TempFolder folder;
    // A stray identity file at the bundle's top is not what a signed application says of itself.
    testing::write_file(folder / "Own.app" / kBundleIdentityFileName, kOwnIdentity);
    testing::write_file(
        folder / "Own.app/Contents/Info.plist",
        plist("<key>CFBundleIdentifier</key><string>com.counselport.desktop</string>"
              "<key>CFBundleShortVersionString</key><string>0.1.0</string>"));
    auto own = read_bundle_identity(folder / "Own.app");
    ASSERT_TRUE(own.ok() && own->has_value()) << (own ? "" : own.error());
    // Identifier and version come from the plist's CFBundleIdentifier and
    // CFBundleShortVersionString, not from the top-level identity file written above. Platform
    // stays empty and installed_by_package stays false.
    EXPECT_EQ(**own, (BundleIdentity{"com.counselport.desktop", "0.1.0", "", false}));

    fs::create_directories(folder / "Bare.app/Contents");
    // Contents without an Info.plist reads as ok with no identity, like a plain folder without the
    // file.
    EXPECT_FALSE(read_bundle_identity(folder / "Bare.app")->has_value());

    // Each case builds a bad Info.plist in a bundle named after the expected error fragment, so
    // one string names the folder and checks the message.
    const std::pair<const char*, std::function<void(const fs::path&)>> unusable[] = {
        {"names no CFBundleIdentifier",
         [&](const fs::path& info) {
             testing::write_file(info, plist("<key>CFBundleShortVersionString</key>"
                                             "<string>0.1.0</string>"));
         }},
        {"is not usable", [](const fs::path& info) { testing::write_file(info, "bplist00"); }},
        {"is not a regular file",
         [&](const fs::path& info) {
             fs::create_directories(info.parent_path());
             // A symlink to the valid Info.plist must fail as "is not a regular file", matching
             // the rule for the identity file.
             fs::create_symlink(folder / "Own.app/Contents/Info.plist", info);
         }},
    };
    for (const auto& [message, make] : unusable) {
        // For example "is not usable" gives the bundle folder "is not usable.app".
        const fs::path bundle = folder / (std::string(message) + ".app");
        make(bundle / "Contents" / "Info.plist");
        const auto identity = read_bundle_identity(bundle);
        ASSERT_FALSE(identity.ok()) << message;
        EXPECT_NE(identity.error().find(message), std::string::npos) << identity.error();
    }
}

// One row for decide_self_update. A missing identity_text means no identity file was found, and
// reason_contains is checked only when allowed is false.
struct RuleCase {
    const char* name;
    std::optional<std::string> identity_text;  // none: no identity file
    const char* executable;
    bool allowed;
    const char* reason_contains;
};

// Updating is allowed only when the identity names the given identifier, is not installed by a
// package, and the executable is not under a root /usr (including /usr/local and /usr/bin without
// identity). "/home/usr/app" shows that a usr folder elsewhere in the path does not count. A
// missing identity names the executable's folder in the reason.
TEST(SelfUpdateRule, OnlyTheApplicationsOwnBundleOutsideThePackageManagersCareUpdates) {
    const std::string other =
        R"({"identifier": "org.example.tool", "version": "1.0.0", "platform": "linux-x86_64"})";
    const std::string packaged = R"({"identifier": "com.counselport.desktop", "version": "0.1.0",
                                     "platform": "linux-x86_64", "installed_by": "package"})";
    const RuleCase cases[] = {
        {"user install", kOwnIdentity, "/home/u/.local/lib/counselport-desktop/counselport-desktop",
         true, ""},
        {"build folder", std::nullopt, "/home/u/src/build/counselport-desktop", false,
         "/home/u/src/build has no bundle-identity.json"},
        {"shared bin folder", std::nullopt, "/home/u/bin/counselport-desktop", false,
         "has no bundle-identity.json"},
        {"another product's folder", other, "/opt/tools/counselport-desktop", false,
         "holds the bundle of org.example.tool, not of com.counselport.desktop"},
        {"system package", packaged, "/opt/counselport/counselport-desktop", false,
         "updates are managed by the system's package manager"},
        {"under /usr", kOwnIdentity, "/usr/lib/counselport-desktop/counselport-desktop", false,
         "updates are managed by the system's package manager"},
        {"/usr/bin without identity", std::nullopt, "/usr/bin/counselport-desktop", false,
         "updates are managed by the system's package manager"},
        {"/usr/local", kOwnIdentity, "/usr/local/lib/counselport-desktop/counselport-desktop",
         false, "updates are managed by the system's package manager"},
        {"a folder merely named usr", kOwnIdentity, "/home/usr/app/counselport-desktop", true, ""},
    };
    for (const auto& c : cases) {
        Result<std::optional<BundleIdentity>> found = std::optional<BundleIdentity>();
        if (c.identity_text) {
            auto parsed = parse_bundle_identity(*c.identity_text);
            ASSERT_TRUE(parsed.ok()) << c.name;
            found = std::optional<BundleIdentity>(*parsed);
        }
        const auto decision = decide_self_update(found, c.executable, "com.counselport.desktop");
        EXPECT_EQ(decision.allowed, c.allowed) << c.name;
        if (c.allowed) {
            EXPECT_EQ(decision.reason, "") << c.name;
        } else {
            EXPECT_NE(decision.reason.find(c.reason_contains), std::string::npos)
                << c.name << ": " << decision.reason;
        }
    }
    // A read error is not treated as absence: it refuses the update and becomes the reason,
    // prefixed with "updates are off: ".
    const auto unreadable =
        decide_self_update(Error{"bundle-identity.json is not a regular file"},
                           "/home/u/app/counselport-desktop", "com.counselport.desktop");
    EXPECT_FALSE(unreadable.allowed);
    EXPECT_EQ(unreadable.reason, "updates are off: bundle-identity.json is not a regular file");
}

}  // namespace
}  // namespace cpt::updates
