/*
 * Runs the URL parser against the web-platform conformance data. Each urltestdata.json case is
 * parsed, against its base when it has one, and every getter the case names is compared. Each
 * toascii.json host is then put through the whole parser and its hostname checked. The helpers
 * return "" for a pass or a one-line description of the first problem, and the TEST bodies turn
 * that into a failure. Known IDNA differences sit in skip tables, and skipped cases still count
 * toward the total passed to report_pass_count.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "web/url.h"
#include "wpt_data.h"

namespace cpt::web {
namespace {

using nlohmann::json;

// Cases this parser does not pass, keyed by "input" or "input against base", with the reason.
// All of them come from the IDNA step, which is ICU's: the installed ICU 72 implements UTS #46 as
// of Unicode 15.0, while the data expects the Unicode 16 revision, which keeps ASCII "xn--" labels
// that are not valid Punycode instead of refusing them and remaps a few characters.
constexpr const char* kIcuPunycode =
    "ICU 72 refuses an ASCII xn-- label that is not valid Punycode; UTS #46 (Unicode 16) keeps it";
constexpr const char* kIcuMapping =
    "ICU 72 has the Unicode 15.0 IDNA mapping table; the data expects Unicode 16's";
// Keys must equal case_key's output exactly, including the " against " suffix when the case has a
// base. An entry here that matches no case fails the UrlTestData test.
const std::map<std::string, std::string> kUrlSkips = {
    {"http://a.b.c.xn--pokxncvks", kIcuPunycode},
    {"http://10.0.0.xn--pokxncvks", kIcuPunycode},
    {"http://a.b.c.XN--pokxncvks", kIcuPunycode},
    {"http://a.b.c.Xn--pokxncvks", kIcuPunycode},
    {"http://10.0.0.XN--pokxncvks", kIcuPunycode},
    {"http://10.0.0.xN--pokxncvks", kIcuPunycode},
    {"file://xn--/p", kIcuPunycode},
    {"https://xn--/", kIcuPunycode},
};

// Keyed by the raw input alone, because toascii.json cases have no base. Nothing checks that these
// entries match a case.
const std::map<std::string, std::string> kToAsciiSkips = {
    {"xn--a", kIcuPunycode},
    {"xn--a.xn--zca", kIcuPunycode},
    {"xn--ls8h=", kIcuPunycode},
    {"xn--1ug.example", kIcuPunycode},
    {"xn--a-yoc", kIcuPunycode},
    {"xn--zn7c.com", kIcuPunycode},
    {"xn--0.com", kIcuPunycode},
    {"look\u180eout.net", kIcuMapping},
    {"look\u206bout.net", kIcuMapping},
    {"\u04c0.com", kIcuMapping},
    {"\U0002f868.com", kIcuMapping},
    {"\u2183.com", kIcuMapping},
    {"\u1e9e.com", kIcuMapping},
    {"\u1e9e.foo.com", kIcuMapping},
};

std::string case_key(const json& entry) {
    std::string key = entry["input"].get<std::string>();
    if (entry.contains("base") && entry["base"].is_string()) {
        key += " against " + entry["base"].get<std::string>();
    }
    return key;
}

// Compares every getter the data gives; returns the first mismatch, or "" when all match.
std::string compare_url(const Url& url, const json& expected) {
    // The order decides which mismatch is reported when several differ. href comes first, so a
    // wrong path usually shows up as an href mismatch before pathname is reached.
    const std::pair<const char*, std::string_view> getters[] = {
        {"href", url.href()},         {"protocol", url.protocol()}, {"username", url.username()},
        {"password", url.password()}, {"host", url.host()},         {"hostname", url.hostname()},
        {"port", url.port()},         {"pathname", url.pathname()}, {"search", url.search()},
        {"hash", url.hash()},
    };
    for (const auto& [name, actual] : getters) {
        // A getter the case leaves out is not checked.
        if (!expected.contains(name)) continue;
        const std::string want = expected[name].get<std::string>();
        if (actual != want) {
            return std::string(name) + ": got \"" + std::string(actual) + "\", want \"" + want +
                   "\"";
        }
    }
    // origin is compared only after all ten getters above agree.
    if (expected.contains("origin") && url.origin() != expected["origin"].get<std::string>()) {
        return "origin: got \"" + url.origin() + "\"";
    }
    return "";
}

// Runs one urltestdata.json case; "" when it passes.
std::string run_url_case(const json& entry) {
    const std::string input = entry["input"].get<std::string>();
    std::optional<Url> base;
    if (entry.contains("base") && entry["base"].is_string()) {
        auto parsed_base = parse_url(entry["base"].get<std::string>());
        // A base that does not parse ends the case as a problem, even when the case expects
        // failure.
        if (!parsed_base.ok()) return "base failed to parse: " + parsed_base.error();
        base = std::move(parsed_base.value());
    }
    // The optional owns the base and only a pointer to it is passed; nullptr means no base.
    auto result = parse_url(input, base ? &*base : nullptr);
    const bool want_failure = entry.value("failure", false);
    if (want_failure) {
        // When failure is expected, any successful parse is the problem and no getters are
        // compared.
        return result.ok() ? "parsed as " + result->href() + " but should fail" : "";
    }
    if (!result.ok()) return "failed: " + result.error();
    const std::string mismatch = compare_url(*result, entry);
    if (!mismatch.empty()) return mismatch;

    // A serialised URL parses back to itself.
    auto reparsed = parse_url(result->href());
    // The href is reparsed with no base. This catches serialisation that emits text the parser
    // then reads differently.
    if (!reparsed.ok() || reparsed->href() != result->href()) return "href does not round-trip";
    return "";
}

TEST(UrlConformance, UrlTestData) {
    const json data = load_wpt_data("urltestdata.json");
    ASSERT_TRUE(data.is_array()) << "urltestdata.json is missing or not JSON";
    int total = 0, passed = 0, skipped = 0;
    std::set<std::string> seen_skips;
    for (const json& entry : data) {
        if (!entry.is_object()) continue;
        ++total;
        const std::string key = case_key(entry);
        // The case runs before the skip lookup, so a skipped case is still run and only its
        // outcome is discarded.
        const std::string problem = run_url_case(entry);
        if (auto skip = kUrlSkips.find(key); skip != kUrlSkips.end()) {
            seen_skips.insert(key);
            ++skipped;
            continue;
        }
        if (problem.empty()) {
            ++passed;
        } else {
            ADD_FAILURE() << "\"" << key << "\": " << problem;
        }
    }
    // Each skip key must have been met during the loop, so a stale or mistyped key fails the test
    // instead of hiding nothing.
    for (const auto& [key, reason] : kUrlSkips) {
        EXPECT_TRUE(seen_skips.count(key)) << "skip entry matches no case: " << key;
    }
    report_pass_count("urltestdata.json", passed, total, skipped);
    RecordProperty("passed", passed);
}

TEST(UrlConformance, ToAscii) {
    const json data = load_wpt_data("toascii.json");
    ASSERT_TRUE(data.is_array()) << "toascii.json is missing or not JSON";
    int total = 0, passed = 0, skipped = 0;
    for (const json& entry : data) {
        if (!entry.is_object()) continue;
        ++total;
        const std::string input = entry["input"].get<std::string>();
        // Unlike the urltestdata loop, skipped inputs are not parsed here at all.
        if (kToAsciiSkips.count(input)) {
            ++skipped;
            continue;
        }
        // The domain goes through the whole parser, as a page's URL would.
        auto result = parse_url("https://" + input + "/x");
        // A null output means the host must be refused, and only a failed parse counts as a pass.
        // result->href() is streamed only when the expectation fails, that is, only when the parse
        // succeeded.
        if (entry["output"].is_null()) {
            EXPECT_FALSE(result.ok()) << "\"" << input << "\" parsed as " << result->href();
            if (!result.ok()) ++passed;
            continue;
        }
        const std::string want = entry["output"].get<std::string>();
        if (!result.ok()) {
            ADD_FAILURE() << "\"" << input << "\" failed: " << result.error();
        } else if (result->hostname() != want) {
            ADD_FAILURE() << "\"" << input << "\": got " << result->hostname() << ", want " << want;
        } else {
            ++passed;
        }
    }
    report_pass_count("toascii.json", passed, total, skipped);
    RecordProperty("passed", passed);
}

}  // namespace
}  // namespace cpt::web
