// An Info.plist is read for the string values of its top-level dictionary, and only a document
// every reader sees the same way is read.

#include "updates/property_list.h"

#include <gtest/gtest.h>

namespace cpt::updates {
namespace {

using Strings = std::map<std::string, std::string, std::less<>>;

// Only string values directly inside the top dictionary are kept: Nested's inner Name, the integer
// Count and the false Flag are dropped. The BOM, prolog, comments and the `>` inside an attribute
// are skipped without ending the tag early.
TEST(PropertyList, ReadsTheTopDictionarysStringsPastEverythingElse) {
    const auto strings = read_property_list_strings(
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- written by hand -->\n"
        "<plist version='1.0' note=\"a > b\"><dict>\n"
        "  <key>Nested</key><dict><key>Name</key><string>inner</string>"
        "<key>Deeper</key><array><string>x</string><dict/><array></array></array></dict>\n"
        "  <key>Name</key><string>outer</string>\n"
        "  <key>Empty</key><string/>\n"
        "  <key>Count</key><integer>3</integer>\n"
        "  <key>Flag</key><false/>\n"
        "  <key>Split</key><string>a<!-- note -->b<![CDATA[<&c>]]>&#233;&#x1F600;</string>\n"
        "  <key>Spaced</key><string>  kept  </string>\n"
        "</dict></plist>\n<!-- end -->\n");
    ASSERT_TRUE(strings.ok()) << strings.error();
    // Split shows how pieces are joined: text on both sides of a comment is kept, CDATA is copied
    // literally, and each character reference becomes its UTF-8 bytes (two for &#233;, four for
    // &#x1F600;). Spaced keeps its surrounding whitespace, and `<string/>` gives an empty string.
    EXPECT_EQ(*strings, (Strings{{"Name", "outer"},
                                 {"Empty", ""},
                                 {"Split", "ab<&c>\xC3\xA9\xF0\x9F\x98\x80"},
                                 {"Spaced", "  kept  "}}));
}

TEST(PropertyList, RefusesWhatReadersCouldSeeDifferently) {
    // Each input is paired with the exact error text it must produce, so rewording a message in
    // the reader breaks this test. &#0; and &#xD800; fail because zero and a surrogate code point
    // are not XML characters.
    const std::pair<std::string, const char*> cases[] = {
        {"<plist><dict><key>A</key><string>1</string><key>A</key><string>2</string></dict>"
         "</plist>",
         "its top dictionary holds the key `A` twice"},
        {"<!DOCTYPE plist [<!ENTITY id \"com.example\">]><plist><dict><key>A</key>"
         "<string>&id;</string></dict></plist>",
         "its document type declares entities or elements of its own"},
        {"<plist><dict><key>A</key><string>&id;</string></dict></plist>",
         "the entity `id` is not defined"},
        {"<plist><dict><key>A</key><string>&#0;</string></dict></plist>",
         "the character reference `#0` names no character"},
        {"<plist><dict><key>A</key><string>&#xD800;</string></dict></plist>",
         "the character reference `#xD800` names no character"},
        {"<plist><dict><key>A</key><string>a & b</string></dict></plist>",
         "an `&` starts no entity"},
        {"<plist><dict><key>A</key><string>open</dict></plist>",
         "`<string>` is followed by `</dict>`, not by its end tag"},
        {"<plist><dict><key>A</key><array><dict></array></dict></plist>",
         "`<dict>` ends with `</array>`"},
        {"<plist><dict><key>A</key><array><string>x</string>", "it ends inside `<array>`"},
        {"<plist><dict>stray<key>A</key><string>1</string></dict></plist>",
         "the text `stray` stands outside any value"},
        {"<plist><dict><string>1</string></dict></plist>",
         "its top dictionary holds `<string>` where a key belongs"},
        {"<plist><array><string>1</string></array></plist>",
         "its top value is `<array>`, not a dictionary"},
        {"<plist><dict/></plist><plist><dict><key>A</key><string>1</string></dict></plist>",
         "`</plist>` is followed by `<plist>`"},
        {"<dict><key>A</key><string>1</string></dict>",
         "it begins with `<dict>`, not with `<plist>`"},
        // XML in UTF-16: only UTF-8 is read.
        {"\xFF\xFE<", "it is not XML"},
        {"bplist00", "it is a binary property list; only XML ones are read"},
        {"<plist><dict><key>A</key><string>1</string></dict><!-- unended",
         "a comment is never closed"},
    };
    // The reason doubles as the failure message, so a document that is wrongly accepted is
    // reported by what should have stopped it.
    for (const auto& [text, reason] : cases) {
        const auto strings = read_property_list_strings(text);
        ASSERT_FALSE(strings.ok()) << reason;
        EXPECT_EQ(strings.error(), reason);
    }
}

}  // namespace
}  // namespace cpt::updates
