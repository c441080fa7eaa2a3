// A validly signed package is installed only when it is the release the feed announced.

#include "updates/package_identity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "package_fixtures.h"
#include "updates/bundle_identity.h"
#include "updates/property_list.h"

namespace cpt::updates {
namespace {

using testing::file_entry;
using testing::folder_entry;

// The JSON identity a non-macOS bundle carries; it matches the product, version and platform these
// tests expect.
constexpr char kIdentity[] =
    R"({"identifier": "com.counselport.desktop", "version": "0.2.0", "platform": "linux-x86_64"})";

// Builds a gzip tar package from the entries and reads its identity for the given platform;
// package stays alive for the call, which the byte view needs.
Result<PackageIdentity> identity_of(const std::vector<testing::PackageEntry>& entries,
                                    std::string_view expected_platform = "linux-x86_64") {
    const std::string package = testing::make_package(entries);
    return read_package_identity(testing::bytes_of(package), expected_platform);
}

TEST(PackageIdentity, IsReadFromTheBundlesTopWhateverTheTopFolderIsCalled) {
    // Three spellings of a top-level identity file: under a named top folder, after "./", and
    // under x with a doubled slash and a dot segment. The test expects each one to be found.
    for (const char* path : {"Counselport/bundle-identity.json", "./bundle-identity.json",
                             "x//./bundle-identity.json"}) {
        auto identity = identity_of(
            {folder_entry("x/"), file_entry("x/app", "binary"), file_entry(path, kIdentity)});
        // The failure message names the spelling that was not accepted.
        ASSERT_TRUE(identity.ok()) << path << ": " << identity.error();
        EXPECT_EQ(identity->version, "0.2.0");
    }
}

TEST(PackageIdentity, APackageWithoutExactlyOnePlainIdentityFileIsRefused) {
    using Entries = std::vector<testing::PackageEntry>;
    // Each package must be refused with the common prefix and a message containing the given
    // fragment. The second copy of a duplicate differs, the oversized file is one byte over
    // kBundleIdentityMaxBytes, and the nested one opens 5000 arrays.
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
        // The fragment is matched with find, so any wording around it is allowed.
        EXPECT_NE(identity.error().find(message), std::string::npos) << identity.error();
    }
    // Bytes that are not gzip at all are refused too; only the failure is checked here, not its
    // wording.
    const std::string not_an_archive = "not gzip";
    EXPECT_FALSE(read_package_identity(testing::bytes_of(not_an_archive), "linux-x86_64").ok());
}

TEST(PackageIdentity, OnlyTheAnnouncedNewerReleaseOfThisProductAndPlatformPasses) {
    // The fields are the product identifier, the announced version, the platform and the running
    // version; a running 0.1.0 lets 0.2.0 count as newer.
    const ExpectedRelease expected{"com.counselport.desktop", "0.2.0", "linux-x86_64", "0.1.0"};
    // A null message marks the one case that must pass, and each other case changes one field. The
    // version must match the announced one exactly: both a build suffix and a non-numeric version
    // are refused.
    const std::pair<PackageIdentity, const char*> cases[] = {
        {{"com.counselport.desktop", "0.2.0", {"linux-x86_64"}}, nullptr},
        {{"com.counselport.desktop", "0.0.9", {"linux-x86_64"}},
         "it holds version 0.0.9, but the feed announced 0.2.0"},
        {{"com.counselport.desktop", "0.2.0+build.7", {"linux-x86_64"}},
         "it holds version 0.2.0+build.7, but the feed announced 0.2.0"},
        {{"com.counselport.desktop", "0.2.0", {"darwin-aarch64"}},
         "it is built for darwin-aarch64, not for linux-x86_64"},
        {{"org.example.other", "0.2.0", {"linux-x86_64"}},
         "it is a release of org.example.other, not of com.counselport.desktop"},
        {{"com.counselport.desktop", "two", {"linux-x86_64"}},
         "it holds version two, but the feed announced 0.2.0"},
    };
    for (const auto& [found, message] : cases) {
        const auto checked = check_release_identity(found, expected);
        // Passing cases skip the message comparison; refusals must match the whole text, prefix
        // included.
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
            check_release_identity({"com.counselport.desktop", "0.2.0", {"linux-x86_64"}},
                                   {"com.counselport.desktop", "0.2.0", "linux-x86_64", running});
        ASSERT_FALSE(checked.ok()) << running;
        EXPECT_EQ(checked.error(),
                  "The update package was refused: its version 0.2.0 is not "
                  "newer than the running " +
                      std::string(running));
    }
}

// Mach-O processor types as the headers carry them.
constexpr std::uint32_t kArm64 = 0x0100000C;
constexpr std::uint32_t kX86_64 = 0x01000007;
constexpr std::uint32_t kX86 = 7;

// Writes the four bytes of the word, most significant first when big_endian; for example,
// 0x01000007 becomes 01 00 00 07 big-endian and 07 00 00 01 little-endian.
void append_word(std::string& bytes, std::uint32_t word, bool big_endian) {
    for (int index = 0; index < 4; ++index) {
        const int shift = big_endian ? 24 - 8 * index : 8 * index;
        bytes += static_cast<char>((word >> shift) & 0xFF);
    }
}

// The start of a thin 64-bit executable: magic and processor, then the rest of its header.
std::string thin_executable(std::uint32_t cpu_type) {
    std::string bytes;
    // The thin header is little-endian: the magic word, then the processor, then 24 zero bytes to
    // complete a 32-byte header, and a few bytes of body after it.
    append_word(bytes, 0xfeedfacf, false);
    append_word(bytes, cpu_type, false);
    return bytes + std::string(24, '\0') + "program";
}

// A universal executable's header with a record per processor; `count` may say otherwise.
std::string universal_executable(const std::vector<std::uint32_t>& cpu_types, bool wide = false,
                                 std::optional<std::uint32_t> count = std::nullopt) {
    std::string bytes;
    // The universal header is big-endian. wide picks the other magic word and 32-byte records,
    // each a processor word plus 28 zeros; narrow records are 20 bytes, a processor word plus 16
    // zeros.
    append_word(bytes, wide ? 0xcafebabf : 0xcafebabe, true);
    // count overrides the stated number of records; for example, count 3 with one record claims 60
    // bytes of records while only 20 bytes plus "programs" follow.
    append_word(bytes, count.value_or(static_cast<std::uint32_t>(cpu_types.size())), true);
    for (const auto cpu_type : cpu_types) {
        append_word(bytes, cpu_type, true);
        bytes += std::string(wide ? 28 : 16, '\0');
    }
    return bytes + "programs";
}

// An Info.plist as bundles carry it, with values of other kinds around the three that count.
std::string info_plist(std::string_view identifier, std::string_view version = "0.2.0",
                       std::string_view executable = "Counselport") {
    // Besides the three values that count, the plist holds a string, a boolean and an array with a
    // nested dictionary carrying its own CFBundleIdentifier; the cases expect the top-level value,
    // never the nested one.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleDevelopmentRegion</key>
	<string>en</string>
	<key>CFBundleExecutable</key>
	<string>)" +
           std::string(executable) +
           R"(</string>
	<key>CFBundleIdentifier</key>
	<string>)" +
           std::string(identifier) +
           R"(</string>
	<key>CFBundleShortVersionString</key>
	<string>)" +
           std::string(version) +
           R"(</string>
	<key>CFBundleVersion</key>
	<string>9</string>
	<key>NSHighResolutionCapable</key>
	<true/>
	<key>CFBundleURLTypes</key>
	<array>
		<dict>
			<key>CFBundleIdentifier</key>
			<string>org.example.nested</string>
		</dict>
	</array>
</dict>
</plist>
)";
}

std::vector<testing::PackageEntry> app_bundle(std::string plist, std::string executable) {
    // A minimal bundle: its folders, Contents/Info.plist, and the executable
    // Contents/MacOS/Counselport with mode 0755.
    return {folder_entry("Counselport.app/"), folder_entry("Counselport.app/Contents/"),
            file_entry("Counselport.app/Contents/Info.plist", std::move(plist)),
            folder_entry("Counselport.app/Contents/MacOS/"),
            file_entry("Counselport.app/Contents/MacOS/Counselport", std::move(executable), 0755)};
}

// with and without take the list by value and return the changed copy, so one base list such as
// arm64 can seed many cases.
std::vector<testing::PackageEntry> with(std::vector<testing::PackageEntry> entries,
                                        const std::vector<testing::PackageEntry>& more) {
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

std::vector<testing::PackageEntry> without(std::vector<testing::PackageEntry> entries,
                                           std::string_view path) {
    // Removes every entry whose path equals the string exactly, with no normalising.
    std::erase_if(entries, [&](const auto& entry) { return entry.path == path; });
    return entries;
}

TEST(PackageIdentity, AMacOSReleaseIsKnownByItsInfoPlistAndItsExecutablesProcessors) {
    constexpr char kId[] = "com.counselport.desktop";
    // The passing arm64 bundle that the with and without cases alter.
    const auto arm64 = app_bundle(info_plist(kId), thin_executable(kArm64));
    // The fields are the case name, the entries, the platform, which is both read for and
    // expected, and the refusal text.
    struct Case {
        const char* name;
        std::vector<testing::PackageEntry> entries;
        const char* platform;
        const char* refusal;  // after "The update package was refused: "; none when installed
    };
    // Passing cases differ only in processor layout or identifier spelling: a universal executable
    // passes when any of its records names the expected processor, and numeric character
    // references in the identifier are expected to resolve to the product name. A universal
    // refusal lists each recognised processor in record order, and the third record does not
    // appear. The oversized plist is a full plist plus kPropertyListMaxBytes spaces, so it exceeds
    // the limit. Duplicates count even when only letter case differs.
    const Case cases[] = {
        {"thin arm64", arm64, "darwin-aarch64", nullptr},
        {"thin x86_64", app_bundle(info_plist(kId), thin_executable(kX86_64)), "darwin-x86_64",
         nullptr},
        {"thin x86_64 for arm64", app_bundle(info_plist(kId), thin_executable(kX86_64)),
         "darwin-aarch64", "it is built for darwin-x86_64, not for darwin-aarch64"},
        {"universal with the expected processor",
         app_bundle(info_plist(kId), universal_executable({kX86_64, kArm64})), "darwin-aarch64",
         nullptr},
        {"64-bit universal", app_bundle(info_plist(kId), universal_executable({kArm64}, true)),
         "darwin-aarch64", nullptr},
        {"universal without it",
         app_bundle(info_plist(kId), universal_executable({kX86_64, kX86, 0x12})), "darwin-aarch64",
         "it is built for darwin-x86_64, darwin-x86, not for darwin-aarch64"},
        // The executable is met before the Info.plist that names it.
        {"executable first",
         {file_entry("Counselport.app/Contents/MacOS/Counselport", thin_executable(kArm64)),
          file_entry("Counselport.app/Contents/Info.plist", info_plist(kId))},
         "darwin-aarch64",
         nullptr},
        {"other product", app_bundle(info_plist("org.example.other"), thin_executable(kArm64)),
         "darwin-aarch64", "it is a release of org.example.other, not of com.counselport.desktop"},
        {"entities in the identifier",
         app_bundle(info_plist("com&#46;counselport&#x2E;desktop"), thin_executable(kArm64)),
         "darwin-aarch64", nullptr},
        {"entities naming another product",
         app_bundle(info_plist("&lt;com.counselport.desktop&gt;&amp;&quot;&apos;"),
                    thin_executable(kArm64)),
         "darwin-aarch64",
         "it is a release of <com.counselport.desktop>&\"', not of com.counselport.desktop"},
        {"other version", app_bundle(info_plist(kId, "0.1.5"), thin_executable(kArm64)),
         "darwin-aarch64", "it holds version 0.1.5, but the feed announced 0.2.0"},
        {"binary Info.plist", app_bundle("bplist00\xd1\x01\x02", thin_executable(kArm64)),
         "darwin-aarch64",
         "its Contents/Info.plist is not usable: it is a binary property list; only XML ones "
         "are read"},
        {"oversized Info.plist",
         app_bundle(info_plist(kId) + std::string(kPropertyListMaxBytes, ' '),
                    thin_executable(kArm64)),
         "darwin-aarch64", "its Contents/Info.plist is too large"},
        {"no executable named",
         app_bundle(R"(<plist><dict><key>CFBundleIdentifier</key><string>)" + std::string(kId) +
                        "</string><key>CFBundleShortVersionString</key><string>0.2.0</string>"
                        "</dict></plist>",
                    thin_executable(kArm64)),
         "darwin-aarch64", "its Contents/Info.plist names no CFBundleExecutable"},
        {"no Info.plist", without(arm64, "Counselport.app/Contents/Info.plist"), "darwin-aarch64",
         "it holds no Contents/Info.plist"},
        {"Info.plist twice",
         with(arm64, {file_entry("Counselport.app/Contents/Info.plist", info_plist(kId))}),
         "darwin-aarch64", "it holds Contents/Info.plist twice"},
        // On a volume that ignores case the second one would replace the first.
        {"Info.plist twice in different case",
         with(arm64, {file_entry("Counselport.app/contents/info.plist", info_plist("other"))}),
         "darwin-aarch64", "it holds Contents/Info.plist twice"},
        {"executable twice in different case",
         with(arm64,
              {file_entry("Counselport.app/Contents/MacOS/COUNSELPORT", thin_executable(kX86_64))}),
         "darwin-aarch64", "it holds executable Contents/MacOS/Counselport twice"},
        {"Info.plist a link",
         with(without(arm64, "Counselport.app/Contents/Info.plist"),
              {file_entry("Counselport.app/Contents/Resources/Info.plist", info_plist(kId)),
               testing::symlink_entry("Counselport.app/Contents/Info.plist",
                                      "Resources/Info.plist")}),
         "darwin-aarch64", "its Contents/Info.plist is not a plain file"},
        {"no executable", without(arm64, "Counselport.app/Contents/MacOS/Counselport"),
         "darwin-aarch64", "it holds no executable Contents/MacOS/Counselport"},
        {"executable a link",
         with(without(arm64, "Counselport.app/Contents/MacOS/Counselport"),
              {file_entry("Counselport.app/Contents/Resources/real", thin_executable(kArm64)),
               testing::symlink_entry("Counselport.app/Contents/MacOS/Counselport",
                                      "../Resources/real")}),
         "darwin-aarch64", "its executable Contents/MacOS/Counselport is not a plain file"},
        // The file the path reaches exists; only a file name inside MacOS may be looked at.
        {"executable path climbing out of MacOS",
         with(app_bundle(info_plist(kId, "0.2.0", "../Resources/tool"), thin_executable(kArm64)),
              {file_entry("Counselport.app/Contents/Resources/tool", thin_executable(kArm64))}),
         "darwin-aarch64",
         "its Contents/Info.plist names the executable `../Resources/tool`, which is not a file "
         "name in Contents/MacOS"},
        {"executable not for macOS",
         app_bundle(info_plist(kId), std::string("\x7f"
                                                 "ELF\x02\x01\x01") +
                                         std::string(24, '\0')),
         "darwin-aarch64",
         "its executable Contents/MacOS/Counselport is not usable: it is not a 64-bit or "
         "universal macOS executable"},
        {"universal header with a huge count",
         app_bundle(info_plist(kId), universal_executable({kArm64}, false, 0xFFFFFFFF)),
         "darwin-aarch64",
         "its executable Contents/MacOS/Counselport is not usable: its universal header counts "
         "4294967295 architectures"},
        {"universal header cut short",
         app_bundle(info_plist(kId), universal_executable({kArm64}, false, 3)), "darwin-aarch64",
         "its executable Contents/MacOS/Counselport is not usable: its universal header is cut "
         "short"},
        {"top folder not a bundle",
         {file_entry("Counselport/Contents/Info.plist", info_plist(kId)),
          file_entry("Counselport/Contents/MacOS/Counselport", thin_executable(kArm64))},
         "darwin-aarch64",
         "its top-level folder `Counselport` is not an .app bundle"},
        {"second top folder",
         with(arm64, {file_entry("Other.app/Contents/MacOS/Counselport", thin_executable(kX86))}),
         "darwin-aarch64", "it holds more than one top-level folder"},
    };
    // Every case expects the same product and version 0.2.0 with running version 0.1.0; only the
    // platform varies.
    for (const auto& [name, entries, platform, refusal] : cases) {
        const ExpectedRelease expected{kId, "0.2.0", platform, "0.1.0"};
        auto identity = identity_of(entries, platform);
        // A read failure is wrapped as a Result<void> with the same text, so refusals from reading
        // and from checking are compared in one way.
        auto checked = identity ? check_release_identity(*identity, expected)
                                : Result<void>(Error{identity.error()});
        if (!refusal) {
            EXPECT_TRUE(checked.ok()) << name << ": " << checked.error();
            continue;
        }
        ASSERT_FALSE(checked.ok()) << name;
        EXPECT_EQ(checked.error(), std::string("The update package was refused: ") + refusal)
            << name;
    }
}

TEST(PackageIdentity, WhatIsReadFollowsThePlatformThePackageIsExpectedFor) {
    // A bundle carrying both: each platform's reading finds only its own statement.
    const auto entries =
        with(app_bundle(info_plist("com.counselport.desktop", "0.3.0"), thin_executable(kArm64)),
             {file_entry("Counselport.app/bundle-identity.json", kIdentity)});
    // Read for macOS, the Info.plist and the arm64 executable decide, and the JSON file is
    // ignored.
    auto mac = identity_of(entries, "darwin-aarch64");
    ASSERT_TRUE(mac.ok()) << mac.error();
    // The platform list holds only the expected platform, darwin-aarch64, which the thin arm64
    // executable supports.
    EXPECT_EQ(*mac, (PackageIdentity{"com.counselport.desktop", "0.3.0", {"darwin-aarch64"}}));
    // Read for another platform, only bundle-identity.json counts, even though it sits inside the
    // .app folder.
    auto elsewhere = identity_of(entries, "linux-x86_64");
    ASSERT_TRUE(elsewhere.ok()) << elsewhere.error();
    EXPECT_EQ(*elsewhere, (PackageIdentity{"com.counselport.desktop", "0.2.0", {"linux-x86_64"}}));
}

}  // namespace
}  // namespace cpt::updates
