/*
 * Tests the package unpacker. package_entry_destination maps an archive entry name to a path below
 * the top-level folder, or to nothing for that folder itself. extract_package unpacks package
 * bytes into an existing folder. Packages are built in memory from explicit entries, so each test
 * controls links and names exactly.
 */
#include "updates/archive.h"

#include <gtest/gtest.h>

#include "package_fixtures.h"

namespace cpt::updates {
namespace {

namespace fs = std::filesystem;
using testing::file_entry;
using testing::folder_entry;
using testing::hardlink_entry;
using testing::PackageEntry;
using testing::symlink_entry;

TEST(PackageEntryDestination, DropsTheTopLevelFolder) {
    // The first component is dropped and empty or dot components collapse. So in ./release/a the
    // leading dot counts as the top level, and release is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"Counselport.app/Contents/Info.plist", "Contents/Info.plist"},
        {"release/a", "a"},
        {"release//a/./b/", "a/b"},
        {"./release/a", "release/a"},
    };
    for (const auto& [entry, expected] : cases) {
        const auto destination = package_entry_destination(entry);
        ASSERT_TRUE(destination.ok()) << entry;
        ASSERT_TRUE(destination->has_value()) << entry;
        EXPECT_EQ(destination->value(), fs::path(expected)) << entry;
    }
    // The top-level folder alone, with or without a slash, yields ok with an empty optional rather
    // than an error.
    for (const char* top_level : {"release", "release/", "./", "."}) {
        const auto destination = package_entry_destination(top_level);
        ASSERT_TRUE(destination.ok()) << top_level;
        EXPECT_FALSE(destination->has_value()) << top_level;
    }
    // Absolute names, names with a .. component and the empty name are errors, not empty
    // destinations.
    for (const char* outside : {"/release/a", "release/../a", "release/a/../../b", "..", ""}) {
        EXPECT_FALSE(package_entry_destination(outside).ok()) << outside;
    }
}

TEST(ExtractPackage, UnpacksTheTopLevelFolderContents) {
    testing::TempFolder folder;
    // There is no entry for MacOS or deep/er, so the unpacker must create missing parent folders
    // itself.
    const std::string package = testing::make_package({
        folder_entry("Counselport.app/"),
        folder_entry("Counselport.app/Contents/"),
        file_entry("Counselport.app/Contents/MacOS/counselport", "#!/bin/sh\n", 0755),
        file_entry("Counselport.app/Contents/Info.plist", "<plist/>"),
        symlink_entry("Counselport.app/Contents/Current", "MacOS"),
        symlink_entry("Counselport.app/Contents/MacOS/plist", "../Info.plist"),
        hardlink_entry("Counselport.app/Contents/MacOS/again",
                       "Counselport.app/Contents/MacOS/counselport"),
        file_entry("Counselport.app/deep/er/file", "no parent entries"),
    });
    fs::create_directory(folder / "out");

    const auto outcome = extract_package(testing::bytes_of(package), folder / "out");

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    // In folder_tree's map, folders read <folder>, symbolic links read -> target, and files read
    // as their contents. Link targets stay relative, as written.
    const std::map<std::string, std::string> expected = {
        {"Contents", "<folder>"},
        {"Contents/Current", "-> MacOS"},
        {"Contents/Info.plist", "<plist/>"},
        {"Contents/MacOS", "<folder>"},
        {"Contents/MacOS/again", "#!/bin/sh\n"},
        {"Contents/MacOS/counselport", "#!/bin/sh\n"},
        {"Contents/MacOS/plist", "-> ../Info.plist"},
        {"deep", "<folder>"},
        {"deep/er", "<folder>"},
        {"deep/er/file", "no parent entries"},
    };
    EXPECT_EQ(testing::folder_tree(folder / "out"), expected);
    // The 0755 mode given to the entry must survive, at least as the owner execute bit.
    const auto mode = fs::status(folder / "out/Contents/MacOS/counselport").permissions();
    EXPECT_NE(mode & fs::perms::owner_exec, fs::perms::none);
    // A hard link entry must become a second name for the same file, not a copy.
    EXPECT_TRUE(fs::equivalent(folder / "out/Contents/MacOS/again",
                               folder / "out/Contents/MacOS/counselport"));
}

// Each hostile package must be refused as a whole, with nothing written outside the folder.
struct HostileCase {
    const char* name;
    std::vector<PackageEntry> (*entries)(const fs::path& outside);
};

const HostileCase kHostileCases[] = {
    {"dot-dot path",
     [](const fs::path&) { return std::vector{file_entry("app/../escaped", "x")}; }},
    {"absolute path",
     [](const fs::path& outside) {
         return std::vector{file_entry((outside / "escaped").string(), "x")};
     }},
    {"symbolic link out, then a file through it",
     [](const fs::path&) {
         // The link lands in the destination but points two levels up; the file entry would then
         // be written through it.
         return std::vector{symlink_entry("app/link", "../.."),
                            file_entry("app/link/escaped", "x")};
     }},
    {"absolute symbolic link",
     [](const fs::path& outside) {
         return std::vector{symlink_entry("app/link", outside.string())};
     }},
    {"symbolic link out through another link",
     [](const fs::path&) {
         // Neither target climbs out on its own. a points at its own folder, so b's a/.. resolves
         // to the parent of the destination.
         return std::vector{symlink_entry("app/b", "a/.."), symlink_entry("app/a", ".")};
     }},
    {"hard link to an absolute path",
     [](const fs::path& outside) {
         // The hard link names an existing file outside the destination, the sentinel, which must
         // keep its content.
         return std::vector{hardlink_entry("app/link", (outside / "sentinel").string())};
     }},
    {"hard link climbing out",
     [](const fs::path&) { return std::vector{hardlink_entry("app/link", "app/../../sentinel")}; }},
    {"hard link to a link that leaves from its new place",
     [](const fs::path&) {
         // At a/b, ../x stays inside as a/x. The hard link places the same link at the destination
         // root, where ../x leaves it.
         return std::vector{symlink_entry("app/a/b/link", "../x"),
                            hardlink_entry("app/copy", "app/a/b/link")};
     }},
};

TEST(ExtractPackage, RefusesEntriesReachingOutsideTheFolder) {
    for (const auto& hostile : kHostileCases) {
        testing::TempFolder folder;
        testing::write_file(folder / "sentinel", "untouched");
        fs::create_directory(folder / "out");
        std::vector<PackageEntry> entries = {folder_entry("app/"), file_entry("app/ok", "fine")};
        for (auto& entry : hostile.entries(folder.path())) entries.push_back(entry);

        const auto outcome =
            extract_package(testing::bytes_of(testing::make_package(entries)), folder / "out");

        ASSERT_FALSE(outcome.ok()) << hostile.name;
        EXPECT_NE(outcome.error().find("points outside the package folder"), std::string::npos)
            << hostile.name << ": " << outcome.error();
        // Only the parent folder is checked here: nothing may appear beside out and sentinel.
        EXPECT_EQ(testing::folder_names(folder.path()),
                  (std::vector<std::string>{"out", "sentinel"}))
            << hostile.name;
        EXPECT_EQ(testing::read_file(folder / "sentinel"), "untouched") << hostile.name;
    }
}

TEST(ExtractPackage, ReportsDamagedPackages) {
    // Content that does not compress, so that a cut package ends inside it.
    std::string content;
    // Each step multiplies and adds with wrapping unsigned arithmetic, then appends bits 24 to 31
    // of the value, until 50000 bytes exist.
    for (unsigned value = 1; content.size() < 50000; value = value * 1103515245 + 12345) {
        content += static_cast<char>(value >> 24);
    }
    const std::string good =
        testing::make_package({folder_entry("app/"), file_entry("app/a", content)});
    // Half the good package ends inside the file's data, since that content makes up most of its
    // size.
    const std::pair<const char*, std::string> cases[] = {
        {"not an archive", "just some text"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
    };
    for (const auto& [name, package] : cases) {
        testing::TempFolder folder;
        fs::create_directory(folder / "out");
        const auto outcome = extract_package(testing::bytes_of(package), folder / "out");
        ASSERT_FALSE(outcome.ok()) << name;
        EXPECT_FALSE(outcome.error().empty()) << name;
    }
}

}  // namespace
}  // namespace cpt::updates
