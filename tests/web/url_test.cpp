/*
 * Unit tests for parse_url and its helpers. They cover the failure reasons shown to the user, the
 * mapping from the standard's validation-error names to UrlFailure, and getters for absent versus
 * empty parts. They also cover normalisation, relative resolution, special schemes and
 * same_origin. Every parse is done without a base unless a base Url is passed by pointer.
 */
#include "web/url.h"

#include <gtest/gtest.h>

#include <string>

#include "web/url_failure.h"
#include "web/url_record.h"

namespace cpt::web {
namespace {

struct FailureCase {
    std::string input;
    std::string reason;
};

// One input per reason the shell shows, parsed without a base as an app URL would be.
TEST(UrlFailureReasons, EachFailureCarriesItsReasonText) {
    // error() must equal the reason exactly. Port 65536 is one past the largest 16-bit value,
    // 65535, and 0x100000000 is 2^32, one past the largest IPv4 address written as one number.
    // "%25" decodes to "%", which the host refuses. One literal is split in two because a \x
    // escape takes every following hex digit, so "b" would otherwise join the escape.
    const FailureCase cases[] = {
        {"localhost", "relative URL without a base"},
        {"https:", "empty host"},
        {"https://", "empty host"},
        {"http://user@/", "empty host"},
        {"http://example.com:65536/", "invalid port number"},
        {"http://example.com:8o/", "invalid port number"},
        {"http://1.2.3.256/", "invalid IPv4 address"},
        {"http://1.2.3.4.5/", "invalid IPv4 address"},
        {"http://0x100000000/", "invalid IPv4 address"},
        {"http://[1:2:3/", "invalid IPv6 address"},
        {"http://[1::2::3]/", "invalid IPv6 address"},
        {"http://[::1.2.3.256]/", "invalid IPv6 address"},
        {"http://exa mple.com/", "invalid domain character"},
        {"http://ex%25ample.com/", "invalid domain character"},
        {"foo://exa<mple/", "invalid domain character"},
        {"http://xn--a.com/", "invalid international domain name"},
        {"http://a\xE2\x80\x8D"
         "b.com/",
         "invalid international domain name"},
        {"http://\xC2\xAD/", "invalid international domain name"},
    };
    // The ASSERT stops at the first input that parses, and result->href() is read only in that
    // case.
    for (const auto& [input, reason] : cases) {
        const auto result = parse_url(input);
        ASSERT_FALSE(result.ok()) << input << " parsed as " << result->href();
        EXPECT_EQ(result.error(), reason) << input;
    }
}

TEST(UrlFailureReasons, StandardFailuresMapToShownReasons) {
    const std::pair<const char*, UrlFailure> cases[] = {
        {"missing-scheme-non-relative-URL", UrlFailure::relative_without_base},
        {"host-missing", UrlFailure::empty_host},
        {"port-out-of-range", UrlFailure::invalid_port},
        {"IPv4-out-of-range-part", UrlFailure::invalid_ipv4},
        {"IPv6-unclosed", UrlFailure::invalid_ipv6},
        {"IPv4-in-IPv6-too-few-parts", UrlFailure::invalid_ipv6},
        {"host-invalid-code-point", UrlFailure::invalid_domain_character},
        {"domain-to-ASCII", UrlFailure::invalid_international_domain_name},
    };
    for (const auto& [name, expected] : cases) {
        // Looked up by the standard's validation-error name; nullptr means there is no entry.
        const StandardFailure* entry = find_standard_failure(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->reported_as, expected) << name;
    }
    // Validation errors that do not end a parse have no entry.
    EXPECT_EQ(find_standard_failure("invalid-credentials"), nullptr);
    EXPECT_EQ(reason_text(UrlFailure::too_long), "URLs more than 4 GB are not supported");
}

TEST(Url, GettersTellAbsentComponentsFromEmptyOnes) {
    const auto bare = parse_url("https://example.com/a");
    ASSERT_TRUE(bare.ok());
    EXPECT_FALSE(bare->query().has_value());
    EXPECT_FALSE(bare->fragment().has_value());

    // "?#" makes the query and fragment present but empty, so query() and fragment() hold ""
    // instead of the bare URL's nullopt. search() and hash() also give "".
    const auto empty = parse_url("https://example.com/a?#");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->query(), std::optional<std::string_view>(""));
    EXPECT_EQ(empty->fragment(), std::optional<std::string_view>(""));
    EXPECT_EQ(empty->search(), "");
    EXPECT_EQ(empty->hash(), "");
}

TEST(Url, AppUrlIsNormalisedAsTheWindowLoadsIt) {
    // The host is lower-cased. Port 3000 is not the scheme's default, so it is kept both in href
    // and as a number.
    const auto url = parse_url("http://LOCALHOST:3000/app");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->href(), "http://localhost:3000/app");
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->port_number(), std::optional<std::uint16_t>(3000));

    // 443 is the https default, so it is dropped: port() is "" and port_number() is empty. The
    // empty path becomes "/", and origin carries no path.
    const auto root = parse_url("https://Example.com:443");
    ASSERT_TRUE(root.ok());
    EXPECT_EQ(root->href(), "https://example.com/");
    EXPECT_EQ(root->port(), "");
    EXPECT_FALSE(root->port_number().has_value());
    EXPECT_EQ(root->origin(), "https://example.com");
}

TEST(Url, ComponentsOfAFullUrl) {
    // The last "@" ends the credentials, so "p@ss" is the password with its "@" encoded as %40.
    // "/a/../b" collapses to "/b", and spaces in the path, query and fragment become %20. The
    // scheme is lower-cased, and the IPv6 host keeps its brackets.
    const auto url = parse_url("HTTPS://us%20er:p@ss@[::1]:8443/a/../b c?q=1 2#fr ag");
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(url->href(), "https://us%20er:p%40ss@[::1]:8443/b%20c?q=1%202#fr%20ag");
    EXPECT_EQ(url->protocol(), "https:");
    EXPECT_EQ(url->username(), "us%20er");
    EXPECT_EQ(url->password(), "p%40ss");
    EXPECT_EQ(url->host(), "[::1]:8443");
    EXPECT_EQ(url->hostname(), "[::1]");
    EXPECT_EQ(url->port(), "8443");
    EXPECT_EQ(url->pathname(), "/b%20c");
    EXPECT_EQ(url->search(), "?q=1%202");
    EXPECT_EQ(url->hash(), "#fr%20ag");
}

TEST(Url, ResolvesAgainstABase) {
    const auto base = parse_url("https://example.com/dir/page?x#y");
    ASSERT_TRUE(base.ok());
    // An empty input keeps the base's query but drops its fragment. "#f" keeps the query, "?q"
    // replaces it, and "//host.test/p" takes only the scheme.
    const std::pair<const char*, const char*> cases[] = {
        {"other", "https://example.com/dir/other"}, {"../up", "https://example.com/up"},
        {"?q", "https://example.com/dir/page?q"},   {"#f", "https://example.com/dir/page?x#f"},
        {"//host.test/p", "https://host.test/p"},   {"", "https://example.com/dir/page?x"},
    };
    for (const auto& [input, href] : cases) {
        const auto url = parse_url(input, &*base);
        ASSERT_TRUE(url.ok()) << input;
        EXPECT_EQ(url->href(), href) << input;
    }
}

// Schemes are compared as parsed, that is lower-cased: only the exact six names are special.
TEST(SpecialSchemes, AreExactlyTheSixOfTheStandard) {
    // "HTTP" is false because the check is case-sensitive. "blob" and "data" are not special.
    const std::pair<const char*, bool> cases[] = {
        {"http", true},         {"https", true}, {"ws", true},    {"wss", true},
        {"ftp", true},          {"file", true},  {"HTTP", false}, {"httpx", false},
        {"counselport", false}, {"", false},     {"blob", false}, {"data", false},
    };
    for (const auto& [scheme, special] : cases)
        EXPECT_EQ(is_special_scheme(scheme), special) << scheme;
}

TEST(SameOrigin, DefaultPortsAndCaseDoNotMatter) {
    // Every input below must parse, because both results are dereferenced.
    const auto same = [](const char* a, const char* b) {
        return same_origin(*parse_url(a), *parse_url(b));
    };
    EXPECT_TRUE(same("http://localhost:80/", "http://localhost/other?q"));
    EXPECT_TRUE(same("https://EXAMPLE.com/a", "https://example.com:443/b"));
    EXPECT_FALSE(same("https://example.com/", "http://example.com/"));
    EXPECT_FALSE(same("http://localhost:3000/", "http://localhost:3001/"));
    EXPECT_FALSE(same("https://example.com/", "https://www.example.com/"));
    // data: URLs have an opaque origin, which equals no other origin, even one parsed from
    // identical text.
    EXPECT_FALSE(same("data:text/plain,a", "data:text/plain,a"));
}

}  // namespace
}  // namespace cpt::web
