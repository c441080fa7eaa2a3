/*
 * Tests safe_file_name, which reduces a suggested name to one plain file name, and numbered_name,
 * which puts a copy number before the extension.
 */
#include "downloads/download_name.h"

#include <gtest/gtest.h>

namespace cpt::downloads {
namespace {

TEST(SafeFileName, LeavesOnlyOnePlainNameOfWhatTheNetworkSuggests) {
    // Both kinds of slash split paths and only the last part stays. Leading dots, control
    // characters and trailing dots and spaces are removed, and a name left empty becomes download.
    const std::pair<std::string, std::string> cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"C:\\Users\\x\\evil.exe", "evil.exe"},
        {"a/b/", "download"},
        {"..", "download"},
        {"", "download"},
        {" . ", "download"},
        {"tab\there\n.txt", "tabhere.txt"},
        {"name. ", "name"},
        {"Übersicht März.csv", "Übersicht März.csv"},
    };
    for (const auto& [suggested, safe] : cases)
        EXPECT_EQ(safe_file_name(suggested), safe) << suggested;
}

TEST(SafeFileName, ALongNameKeepsItsExtensionAndWholeCharactersWithRoomForANumber) {
    std::string stem;
    for (int i = 0; i < 200; ++i) stem += "é";  // two bytes each
    const std::string name = safe_file_name(stem + ".pdf");
    // 200 two-byte characters plus .pdf make 404 bytes. The name is cut so that adding " (9999)"
    // still fits in 255 bytes, keeping the extension and splitting no character.
    EXPECT_LE(name.size() + std::string(" (9999)").size(), 255u);
    EXPECT_TRUE(name.ends_with("é.pdf")) << name;
    EXPECT_LE(numbered_name(name, 9999).size(), 255u);
}

TEST(NumberedName, PutsTheNumberBeforeTheExtension) {
    // Number 0 leaves the name unchanged, and a leading dot does not start an extension.
    EXPECT_EQ(numbered_name("report.pdf", 0), "report.pdf");
    EXPECT_EQ(numbered_name("report.pdf", 1), "report (1).pdf");
    EXPECT_EQ(numbered_name("logs.tar.gz", 2), "logs (2).tar.gz");
    EXPECT_EQ(numbered_name("README", 3), "README (3)");
    EXPECT_EQ(numbered_name(".profile", 1), ".profile (1)");
    EXPECT_EQ(numbered_name("v1.2 notes.txt", 1), "v1.2 notes (1).txt");
}

}  // namespace
}  // namespace cpt::downloads
