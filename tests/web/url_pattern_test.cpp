/*
 * Unit tests for UrlPattern. They cover compile_page_pattern against a table of permission
 * patterns and page URLs, the plain compile's standard defaulting, group reporting from exec, and
 * refusal of unsupported regexp features and malformed patterns. The last test matches against a
 * query of 1 MiB. matches parses the URL before testing it, so patterns only ever see parsed URLs.
 */
#include "web/url_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "web/url.h"

namespace cpt::web {
namespace {

// An unparsable URL counts as no match, not as an error.
bool matches(const UrlPattern& pattern, const std::string& url) {
    const auto parsed = parse_url(url);
    return parsed.ok() && pattern.test(*parsed);
}

struct PatternCase {
    const char* pattern;
    const char* url;
    bool expected;
};

// The shell's remote permission patterns against page URLs, read by the shell's rule.
TEST(PagePatterns, ShellPatternsAdmitTheirPages) {
    // The rows pin the rule's edges. Scheme, port and host must agree exactly, and "*." needs at
    // least one label before the suffix, so the bare domain and a host that merely ends in the
    // same letters both fail. A "prefix-*" label must start the host, and "host:*" also admits the
    // default port. A pattern ending at the host or at "/" admits any path, query and hash, but an
    // explicit query is still compared.
    const PatternCase cases[] = {
        {"https://counselport.com/*", "https://counselport.com/", true},
        {"https://counselport.com/*", "https://counselport.com/calls/1?x=2#top", true},
        {"https://counselport.com/*", "http://counselport.com/", false},
        {"https://counselport.com/*", "https://counselport.com:8443/", false},
        {"https://counselport.com/*", "https://app.counselport.com/", false},
        {"https://counselport.com/*", "https://counselport.com.evil.test/", false},
        {"https://*.counselport.com/*", "https://app.counselport.com/x", true},
        {"https://*.counselport.com/*", "https://a.b.counselport.com/", true},
        {"https://*.counselport.com/*", "https://counselport.com/", false},
        {"https://*.counselport.com/*", "https://evilcounselport.com/", false},
        {"https://counselport-*.preview.counselport.app/*",
         "https://counselport-git-main.preview.counselport.app/p", true},
        {"https://counselport-*.preview.counselport.app/*",
         "https://counselport.preview.counselport.app/", false},
        {"https://counselport-*.preview.counselport.app/*",
         "https://other-counselport-x.preview.counselport.app/", false},
        {"http://localhost:*", "http://localhost/", true},
        {"http://localhost:*", "http://localhost:3000/any/path?q#f", true},
        {"http://localhost:*", "https://localhost:3000/", false},
        {"http://127.0.0.1:*", "http://127.0.0.1:5173/", true},
        {"http://127.0.0.1:*", "http://127.0.0.2:5173/", false},
        {"https://example.com", "https://example.com/deep/path", true},
        {"https://example.com/", "https://example.com/deep/path?q#f", true},
        {"https://example.com/?#", "https://example.com/a?q=1#f", true},
        {"https://example.com/app?x=1", "https://example.com/app?x=2", false},
    };
    for (const auto& [text, url, expected] : cases) {
        // Each row compiles its own pattern, and a compile failure stops the test.
        const auto pattern = UrlPattern::compile_page_pattern(text);
        ASSERT_TRUE(pattern.ok()) << text << ": " << pattern.error();
        EXPECT_EQ(matches(*pattern, url), expected) << text << " against " << url;
    }
}

// The standard's own reading, which the shell's rule widens only for "/" and empty parts.
TEST(UrlPattern, StandardDefaultingOfConstructorStrings) {
    // Here pathname stays "/" while search defaults to "*". A deeper path therefore fails while
    // any query and hash pass; this is the case compile_page_pattern widens.
    const auto slash = UrlPattern::compile("https://example.com/");
    ASSERT_TRUE(slash.ok());
    EXPECT_EQ(slash->pathname(), "/");
    EXPECT_EQ(slash->search(), "*");
    EXPECT_FALSE(matches(*slash, "https://example.com/deep"));
    EXPECT_TRUE(matches(*slash, "https://example.com/?q#f"));

    const auto origin_only = UrlPattern::compile("http://localhost:*");
    ASSERT_TRUE(origin_only.ok());
    EXPECT_EQ(origin_only->pathname(), "*");
    EXPECT_TRUE(matches(*origin_only, "http://localhost:1234/a/b"));

    // A trailing "?" makes search the empty pattern, so any non-empty query fails.
    const auto empty_query = UrlPattern::compile("https://example.com/a?");
    ASSERT_TRUE(empty_query.ok());
    EXPECT_EQ(empty_query->search(), "");
    EXPECT_FALSE(matches(*empty_query, "https://example.com/a?q"));
}

TEST(UrlPattern, ExecReportsNamedAndNumberedGroups) {
    const auto pattern = UrlPattern::compile("https://:sub.example.com/users/:id/*");
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    // Groups are ordered name and value pairs for each component. In pathname, the named :id comes
    // first and the unnamed trailing "*" follows it as group "0".
    const auto result = pattern->exec("https://app.example.com/users/42/files/a.txt");
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->hostname.groups.size(), 1u);
    EXPECT_EQ(result->hostname.groups[0].first, "sub");
    EXPECT_EQ(result->hostname.groups[0].second, "app");
    ASSERT_EQ(result->pathname.groups.size(), 2u);
    EXPECT_EQ(result->pathname.groups[0].second, "42");
    EXPECT_EQ(result->pathname.groups[1].first, "0");
    EXPECT_EQ(result->pathname.groups[1].second, "files/a.txt");
}

TEST(UrlPattern, RegexpGroupsMatchThroughTheRegexEngine) {
    // The (\d+) group makes this a regexp pattern. "vx" fails because \d+ needs at least one
    // digit.
    const auto pattern = UrlPattern::compile("https://example.com/v(\\d+)/:rest*");
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    EXPECT_TRUE(pattern->has_regexp_groups());
    EXPECT_TRUE(pattern->exec("https://example.com/v12/a/b").has_value());
    EXPECT_FALSE(pattern->exec("https://example.com/vx/a").has_value());
}

TEST(UrlPattern, RefusesWhatItCannotRunAndMalformedPatterns) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.com/(b(?<=b))", "lookbehind"},
        {"https://example.com/(\\p{L}+)", "property"},
        {"https://example.com/([[a-z]--a])", "nested character classes"},
        {"https://example.com/(a", "invalid pattern"},
        {"https://example.com/:a/:a", "duplicate group name"},
        {"/relative/*", "without a base URL"},
        {"https://exa mple.com/*", "invalid hostname"},
    };
    // Only a substring of the error is required, so the message can carry more text around it.
    for (const auto& [text, message] : cases) {
        const auto pattern = UrlPattern::compile(text);
        ASSERT_FALSE(pattern.ok()) << text;
        EXPECT_NE(pattern.error().find(message), std::string::npos)
            << text << ": " << pattern.error();
    }
}

// A page URL can be far longer than any pattern; matching must neither crash nor hang on it.
TEST(UrlPattern, LongUrlsAreMatchedSafely) {
    // 1 << 20 puts 1,048,576 'a' characters after the "?".
    const std::string long_query = "https://counselport.com/p?" + std::string(1 << 20, 'a');
    const auto wildcard = UrlPattern::compile_page_pattern("https://counselport.com/*");
    ASSERT_TRUE(wildcard.ok());
    EXPECT_TRUE(matches(*wildcard, long_query));

    // Beyond what the regex engine can take safely, a regexp pattern does not match.
    const auto regexp = UrlPattern::compile("https://counselport.com/p?(a*)");
    ASSERT_TRUE(regexp.ok());
    EXPECT_FALSE(matches(*regexp, long_query));
    EXPECT_TRUE(matches(*regexp, "https://counselport.com/p?aaa"));
}

}  // namespace
}  // namespace cpt::web
