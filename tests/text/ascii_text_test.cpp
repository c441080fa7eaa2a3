/*
 * Tests the ASCII-only text helpers: case folding, case-insensitive comparison and prefix checks,
 * trimming of ASCII white space, and replace_all. Each is checked against a table of inputs and
 * expected results.
 */
#include "text/ascii_text.h"

#include <gtest/gtest.h>

#include <clocale>

namespace cpt::text {
namespace {

TEST(AsciiText, CaseIsFoldedForAsciiLettersOnly) {
    // A locale with its own idea of letters must not change a byte of the result.
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(ascii_lowercase("Content-TYPE: Text/HTML"), "content-type: text/html");
    // Bytes above 0x7F must pass through untouched; only the ASCII T is lowered.
    EXPECT_EQ(ascii_lowercase("\xC3\x89T\xC3\x89 \xC4\xB0"), "\xC3\x89t\xC3\x89 \xC4\xB0");

    struct Case {
        std::string_view a, b;
        bool equal;
    };
    const Case cases[] = {
        {"HTTPS", "https", true}, {"counselport", "COUNSELPORT", true},
        {"%2E", "%2e", true},     {"https", "http", false},
        {"", "", true},           {"\xC3\x89", "\xC3\xA9", false},
        {"[", "{", false},  // 0x5B and 0x7B differ by the case bit, but are not letters
    };
    for (const auto& [a, b, equal] : cases) {
        EXPECT_EQ(equals_ignoring_ascii_case(a, b), equal) << a << " / " << b;
    }
    EXPECT_TRUE(starts_with_ignoring_ascii_case("HTTPS://host/", "https://"));
    // A prefix longer than the text gives false rather than a partial match.
    EXPECT_FALSE(starts_with_ignoring_ascii_case("http", "https://"));
}

TEST(AsciiText, TrimRemovesAsciiWhiteSpaceOnlyAtTheEnds) {
    // Form feed is trimmed but vertical tab is not, so the helper's white-space set leaves out the
    // vertical tab.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {" \t\r\n\fvalue \t\n", "value"},
        {"inner  space", "inner  space"},
        {"   ", ""},
        {"\xC2\xA0no-break\xC2\xA0", "\xC2\xA0no-break\xC2\xA0"},  // not ASCII white space
        {"\vvertical tab\v", "\vvertical tab\v"},
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_ascii_white_space(text), trimmed);
}

TEST(AsciiText, ReplaceAllDoesNotSearchWhatItPutIn) {
    struct Case {
        std::string text;
        std::string_view from, to, replaced;
    };
    // With "aaa" and a→aa, the result is six a's only if the scan resumes after each inserted
    // text. An empty from leaves the text unchanged instead of matching everywhere.
    const Case cases[] = {
        {"{{target}}/{{arch}}", "{{target}}", "linux", "linux/{{arch}}"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"nonce nonce", "nonce", "", " "},
        {"unchanged", "", "x", "unchanged"},
    };
    for (auto [text, from, to, replaced] : cases) {
        replace_all(text, from, to);
        EXPECT_EQ(text, replaced) << from;
    }
}

}  // namespace
}  // namespace cpt::text
