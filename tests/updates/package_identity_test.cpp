// A validly signed package is installed only when it is the release the feed announced.

#include "updates/package_identity.h"

#include <gtest/gtest.h>

#include "package_fixtures.h"

namespace cpt::updates {
namespace {

using testing::file_entry;
using testing::folder_entry;

constexpr char kIdentity[] =
    R"({"identifier": "com.counselport.desktop", "version": "0.2.0", "platform": "linux-x86_64"})";

Result<BundleIdentity> identity_of(const std::vector<testing::PackageEntry>& entries) {
    const std::string package = testing::make_package(entries);
    return read_package_identity(testing::bytes_of(package));
}

TEST(PackageIdentity, IsReadFromTheBundlesTopWhateverTheTopFolderIsCalled) {
    for (const char* path : {"Counselport/bundle-identity.json", "./bundle-identity.json",
                             "x//./bundle-identity.json"}) {
        auto identity = identity_of(
            {folder_entry("x/"), file_entry("x/app", "binary"), file_entry(path, kIdentity)});
        ASSERT_TRUE(identity.ok()) << path << ": " << identity.error();
        EXPECT_EQ(identity->version, "0.2.0");
    }
}

TEST(PackageIdentity, APackageWithoutExactlyOnePlainIdentityFileIsRefused) {
    using Entries = std::vector<testing::PackageEntry>;
    const std::pair<Entries, const char*> cases[] = {
        {{file_entry("x/app", "binary")}, "holds no bundle-identity.json"},
        // Deeper down it is not the bundle's.
        {{file_entry("x/sub/bundle-identity.json", kIdentity)}, "holds no bundle-identity.json"},
        // The second copy would win when unpacked.
        {{file_entry("x/bundle-identity.json", kIdentity),
          file_entry("x/bundle-identity.json", R"({"identifier": "a"})")},
         "holds bundle-identity.json twice"},
        {{testing::symlink_entry("x/bundle-identity.json", "/etc/hostname")}, "not a plain file"},
        {{file_entry("x/bundle-identity.json", std::string(kBundleIdentityMaxBytes + 1, ' '))},
         "too large"},
        {{file_entry("x/bundle-identity.json", std::string(5000, '[') + std::string(5000, ']'))},
         "nested deeper"},
    };
    for (const auto& [entries, message] : cases) {
        auto identity = identity_of(entries);
        ASSERT_FALSE(identity.ok()) << message;
        EXPECT_TRUE(identity.error().starts_with("The update package was refused: "))
            << identity.error();
        EXPECT_NE(identity.error().find(message), std::string::npos) << identity.error();
    }
    const std::string not_an_archive = "not gzip";
    EXPECT_FALSE(read_package_identity(testing::bytes_of(not_an_archive)).ok());
}

TEST(PackageIdentity, OnlyTheAnnouncedNewerReleaseOfThisProductAndPlatformPasses) {
    const ExpectedRelease expected{"com.counselport.desktop", "0.2.0", "linux-x86_64", "0.1.0"};
    const std::pair<BundleIdentity, const char*> cases[] = {
        {{"com.counselport.desktop", "0.2.0", "linux-x86_64"}, nullptr},
        {{"com.counselport.desktop", "0.0.9", "linux-x86_64"},
         "it holds version 0.0.9, but the feed announced 0.2.0"},
        {{"com.counselport.desktop", "0.2.0+build.7", "linux-x86_64"},
         "it holds version 0.2.0+build.7, but the feed announced 0.2.0"},
        {{"com.counselport.desktop", "0.2.0", "darwin-aarch64"},
         "it is built for darwin-aarch64, not for linux-x86_64"},
        {{"org.example.other", "0.2.0", "linux-x86_64"},
         "it is a release of org.example.other, not of com.counselport.desktop"},
        {{"com.counselport.desktop", "two", "linux-x86_64"},
         "it holds version two, but the feed announced 0.2.0"},
    };
    for (const auto& [found, message] : cases) {
        const auto checked = check_release_identity(found, expected);
        if (!message) {
            EXPECT_TRUE(checked.ok()) << checked.error();
            continue;
        }
        ASSERT_FALSE(checked.ok()) << message;
        EXPECT_EQ(checked.error(), std::string("The update package was refused: ") + message);
    }
    // A feed that announces the running version (or an older one) gets no install either.
    for (const char* running : {"0.2.0", "0.3.0"}) {
        const auto checked =
            check_release_identity({"com.counselport.desktop", "0.2.0", "linux-x86_64"},
                                   {"com.counselport.desktop", "0.2.0", "linux-x86_64", running});
        ASSERT_FALSE(checked.ok()) << running;
        EXPECT_EQ(checked.error(),
                  "The update package was refused: its version 0.2.0 is not "
                  "newer than the running " +
                      std::string(running));
    }
}

}  // namespace
}  // namespace cpt::updates
