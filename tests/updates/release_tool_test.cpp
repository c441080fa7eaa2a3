// The release tool's output must be what the self-updater accepts: a signed package that
// verifies with the public key and installs, and a manifest that announces it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "package_fixtures.h"
#include "updates/install.h"
#include "updates/install_process.h"
#include "updates/minisign_check.h"
#include "updates/package_identity.h"

namespace cpt::updates {
namespace {

namespace fs = std::filesystem;

// The build bundle holds an executable whose text is "v1.4.0" and a minimal Info.plist, next to an
// installed bundle at "v1.3.0". The notes contain a quote and a newline so that the manifest's
// JSON escaping is checked.
TEST(ReleaseTool, WritesAPackageTheUpdaterVerifiesAndInstalls) {
    testing::TempFolder folder;
    const auto key = testing::make_signing_key(folder.path(), "release");
    testing::write_file(folder / "build/Counselport.app/Contents/MacOS/counselport", "v1.4.0");
    testing::write_file(folder / "build/Counselport.app/Contents/Info.plist", "<plist/>");
    testing::write_file(folder / "installed/Counselport.app/Contents/MacOS/counselport", "v1.3.0");

    ASSERT_EQ(run_program_and_wait({CPT_SOURCE_DIR "/tools/release/release.sh", "--platform",
                                    "linux-x86_64", "--notes", "Fixes \"calls\"\nand more",
                                    (folder / "build/Counselport.app").string(), "1.4.0",
                                    key.secret_file.string(), (folder / "out").string(),
                                    "https://downloads.example/releases/"}),
              0);

    const std::string package = testing::read_file(folder / "out/Counselport-1.4.0.tar.gz");
    const std::string signature = testing::read_file(folder / "out/Counselport-1.4.0.tar.gz.sig");
    const auto manifest =
        nlohmann::json::parse(testing::read_file(folder / "out/latest.json"), nullptr, false);
    ASSERT_FALSE(manifest.is_discarded());
    EXPECT_EQ(manifest["version"], "1.4.0");
    EXPECT_EQ(manifest["notes"], "Fixes \"calls\"\nand more");
    EXPECT_EQ(manifest["platforms"]["linux-x86_64"]["url"],
              "https://downloads.example/releases/Counselport-1.4.0.tar.gz");
    // The manifest holds the .sig file's content unchanged, so the updater can verify the package
    // against it without reading the file.
    EXPECT_EQ(manifest["platforms"]["linux-x86_64"]["signature"], signature);

    // Verifies with the public half of the key the release was signed with, the same check the
    // updater makes before it installs.
    const auto verified =
        check_package_signature(testing::bytes_of(package), signature, key.public_base64);
    ASSERT_TRUE(verified.ok()) << verified.error();
    InstallSettings settings;
    // Discards the installer's log lines, which this test does not examine.
    settings.log = [](auto, auto, auto) {};
    const auto installed =
        install_package(testing::bytes_of(package), folder / "installed/Counselport.app", settings);
    ASSERT_TRUE(installed.ok()) << installed.error();
    // The bundle as built, plus the identity of the release; the built bundle is left as it was.
    auto expected = testing::folder_tree(folder / "build/Counselport.app");
    EXPECT_FALSE(expected.contains("bundle-identity.json"));
    expected["bundle-identity.json"] =
        "{\"identifier\": \"com.counselport.desktop\", \"version\": \"1.4.0\", "
        "\"platform\": \"linux-x86_64\"}\n";
    EXPECT_EQ(testing::folder_tree(folder / "installed/Counselport.app"), expected);
    // The identity is read straight from the package bytes; its platform list holds only the value
    // passed with --platform.
    const auto identity = read_package_identity(testing::bytes_of(package), "linux-x86_64");
    ASSERT_TRUE(identity.ok()) << identity.error();
    EXPECT_EQ(*identity, (PackageIdentity{"com.counselport.desktop", "1.4.0", {"linux-x86_64"}}));
}

TEST(ReleaseTool, RefusesAVersionWithALeadingV) {
    testing::TempFolder folder;
    const auto key = testing::make_signing_key(folder.path(), "release");
    fs::create_directories(folder / "build/Counselport.app");
    EXPECT_NE(run_program_and_wait({CPT_SOURCE_DIR "/tools/release/release.sh",
                                    (folder / "build/Counselport.app").string(), "v1.4.0",
                                    key.secret_file.string(), (folder / "out").string(),
                                    "https://downloads.example"}),
              0);
    EXPECT_FALSE(fs::exists(folder / "out"));
}

// The package is built from this source tree's packaging, whose version must be the release's:
// the mismatch stops the release before any file is written.
TEST(ReleaseTool, RefusesAPackageAtAnotherVersionThanThePackaging) {
    testing::TempFolder folder;
    const auto key = testing::make_signing_key(folder.path(), "release");
    testing::write_file(folder / "build/counselport-desktop/counselport-desktop", "v99.0.0");
    // Mode 0755 makes the file executable before the tool packages it.
    fs::permissions(folder / "build/counselport-desktop/counselport-desktop", fs::perms(0755));
    EXPECT_NE(run_program_and_wait({CPT_SOURCE_DIR "/tools/release/release.sh", "--deb",
                                    (folder / "build/counselport-desktop").string(), "99.0.0",
                                    key.secret_file.string(), (folder / "out").string(),
                                    "https://downloads.example"}),
              0);
    // No output folder means the version check ran before anything was written.
    EXPECT_FALSE(fs::exists(folder / "out"));
}

}  // namespace
}  // namespace cpt::updates
