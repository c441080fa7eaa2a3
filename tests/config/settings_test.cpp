/*
 * Tests the decisions in config/settings that read the environment and the command line: whether
 * diagnostics are on, and which start URL is used and how it is normalised. It also tests the
 * Unicode text helpers they rely on. Each case builds its environment with environment_of and sets
 * only the variables it needs.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include "support/fake_environment.h"
#include "text/unicode_text.h"

namespace cpt::config {
namespace {

using testing::environment_of;

// Only the two ends are trimmed, and input made only of white space becomes the empty string.
TEST(UnicodeText, TrimsEveryKindOfUnicodeWhiteSpaceButNothingElse) {
    const std::pair<std::string, std::string> table[] = {
        {"  TRUE \t\n", "TRUE"},
        {"\u3000\u00A0on\u2028\u0085", "on"},  // ideographic space, no-break space, NEL
        {"\u2003a b\u202F", "a b"},            // inner white space stays
        {"\u200Bx\u200B", "\u200Bx\u200B"},    // zero-width space is not white space
        {"", ""},
        {" \u3000 ", ""},
    };
    for (const auto& [input, expected] : table)
        EXPECT_EQ(text::trim_unicode_white_space(input), expected) << input;
}

TEST(UnicodeText, TellsValidFromInvalidUtf8) {
    EXPECT_TRUE(text::is_valid_utf8("https://b\u00FCcher.example/\u2014"));
    // Bad bytes, sequences cut short and encoded surrogates are all rejected.
    // utf8_with_replacements swaps the bad byte for a replacement instead of failing.
    EXPECT_FALSE(text::is_valid_utf8("1\xFF"));
    EXPECT_FALSE(text::is_valid_utf8("\xC3"));          // cut short
    EXPECT_FALSE(text::is_valid_utf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_EQ(text::utf8_with_replacements("/home/a\xFF/b"), "/home/a\uFFFD/b");
}

TEST(Diagnostics, DebugVariableValues) {
    // The words true, yes, on and 1 count as on, in any case and after Unicode trimming. Near
    // misses such as y, enabled or TRUE1 count as off, as do empty, 0, 2, false and off.
    const std::pair<std::string, bool> table[] = {
        {" TRUE ", true}, {"Yes", true},  {"on", true},     {"1", true},  {"\u3000yes\u3000", true},
        {"2", false},     {"0", false},   {"false", false}, {"y", false}, {"enabled", false},
        {"", false},      {"off", false}, {"TRUE1", false},
    };
    for (const auto& [value, on] : table) {
        EXPECT_EQ(decide_diagnostics(environment_of({{"CPT_DESKTOP_DEBUG", value}}), {"app"}), on)
            << "CPT_DESKTOP_DEBUG=" << value;
    }
}

TEST(Diagnostics, CommandLineFlagsMatchExactlyAnywhereIncludingTheProgramPath) {
    // The flags --devtools, -devtools, --debug and -debug are compared byte for byte against every
    // argument, including the program path at index 0. Case changes, attached values, bare words
    // and leading spaces do not match, and an empty list is off.
    auto no_variable = environment_of({});
    const std::pair<std::vector<std::string>, bool> table[] = {
        {{"app", "--devtools"}, true},
        {{"app", "-devtools"}, true},
        {{"app", "x", "--debug"}, true},
        {{"-debug"}, true},
        {{"app", "--DEVTOOLS"}, false},
        {{"app", "--devtools=1"}, false},
        {{"app", "devtools"}, false},
        {{"app", " --debug"}, false},
        {{}, false},
    };
    for (const auto& [args, on] : table) {
        std::string joined;
        for (const auto& arg : args) joined += "[" + arg + "]";
        EXPECT_EQ(decide_diagnostics(no_variable, args), on) << joined;
    }
}

TEST(Diagnostics, VariableThatCountsAsOffDoesNotOverrideAFlag) {
    // The variable and the flags combine as OR: a variable that counts as off, including one that
    // is not valid UTF-8, leaves a flag in force, while such a value alone is off.
    EXPECT_TRUE(
        decide_diagnostics(environment_of({{"CPT_DESKTOP_DEBUG", "0"}}), {"app", "--devtools"}));
    EXPECT_TRUE(
        decide_diagnostics(environment_of({{"CPT_DESKTOP_DEBUG", "1\xFF"}}), {"app", "--debug"}));
    EXPECT_FALSE(decide_diagnostics(environment_of({{"CPT_DESKTOP_DEBUG", "\xFF"}}), {"app"}));
}

TEST(AppUrl, DefaultIsUsedWhenTheVariableIsUnsetBlankOrNotUnicode) {
    // Unset values, values blank after Unicode trimming, and values that are not valid UTF-8 all
    // fall back to kDefaultAppUrl. The parsed form adds the root slash that the text lacks.
    const std::map<std::string, std::string> environments[] = {
        {},
        {{"CPT_DESKTOP_APP_URL", ""}},
        {{"CPT_DESKTOP_APP_URL", " \t\u3000"}},
        {{"CPT_DESKTOP_APP_URL", "http://localhost:3000/\xFF"}}};
    for (const auto& variables : environments) {
        auto app_url = decide_app_url(environment_of(variables));
        ASSERT_TRUE(app_url) << app_url.error();
        EXPECT_EQ(app_url->text, kDefaultAppUrl);
        EXPECT_EQ(app_url->parsed.href(), std::string(kDefaultAppUrl) + "/");
    }
}

TEST(AppUrl, IsNormalisedToTextAndParsedSeparately) {
    struct Case {
        std::string value, text, href;
    };
    // The text keeps the user's case and port but loses surrounding white space and trailing
    // slashes. The parsed href lower-cases the host, drops a default port and keeps one root
    // slash, and query and fragment are left as given.
    const Case table[] = {
        {"  http://LOCALHOST:3000/app//  ", "http://LOCALHOST:3000/app",
         "http://localhost:3000/app"},
        {"http://localhost:3000/", "http://localhost:3000", "http://localhost:3000/"},
        {"\u00A0https://Counselport.com:443///\u3000", "https://Counselport.com:443",
         "https://counselport.com/"},
        {"https://staging.counselport.com/a/b?x=1#f", "https://staging.counselport.com/a/b?x=1#f",
         "https://staging.counselport.com/a/b?x=1#f"},
    };
    for (const auto& [value, text, href] : table) {
        auto app_url = decide_app_url(environment_of({{"CPT_DESKTOP_APP_URL", value}}));
        ASSERT_TRUE(app_url) << value << ": " << app_url.error();
        EXPECT_EQ(app_url->text, text);
        EXPECT_EQ(app_url->parsed.href(), href);
    }
}

TEST(AppUrl, RefusalsCarryTheUsersMessage) {
    // A URL that parses with a scheme other than http or https gets the scheme message;
    // "localhost:3000" parses with localhost as its scheme. Other failures give the parser's
    // reason after the variable's name.
    const std::pair<std::string, std::string> table[] = {
        {"localhost:3000", "App URL must use http or https"},
        {"ftp://localhost/", "App URL must use http or https"},
        {"file:///tmp/x", "App URL must use http or https"},
        {"localhost", "Invalid CPT_DESKTOP_APP_URL: relative URL without a base"},
        {"https://", "Invalid CPT_DESKTOP_APP_URL: empty host"},
        {"http://localhost:65536", "Invalid CPT_DESKTOP_APP_URL: invalid port number"},
        {"http://1.2.3.256", "Invalid CPT_DESKTOP_APP_URL: invalid IPv4 address"},
        {"http://[::1", "Invalid CPT_DESKTOP_APP_URL: invalid IPv6 address"},
        {"http://exa mple.com", "Invalid CPT_DESKTOP_APP_URL: invalid domain character"},
        {"http://xn--a.com", "Invalid CPT_DESKTOP_APP_URL: invalid international domain name"},
    };
    for (const auto& [value, message] : table) {
        auto app_url = decide_app_url(environment_of({{"CPT_DESKTOP_APP_URL", value}}));
        ASSERT_FALSE(app_url) << value;
        EXPECT_EQ(app_url.error(), message) << value;
    }
}

TEST(AppUrl, ParseOfTheStoredTextGivesTheSameStartPage) {
    auto app_url = decide_app_url(environment_of({{"CPT_DESKTOP_APP_URL", "http://Host:80/a/"}}));
    ASSERT_TRUE(app_url);
    auto again = parse_app_url(app_url->text);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->href(), "http://host/a");
    EXPECT_EQ(again->href(), app_url->parsed.href());
}

}  // namespace
}  // namespace cpt::config
