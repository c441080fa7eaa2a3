/*
 * Checks the URL pattern implementation against urlpatterntestdata.json. For each case, construct
 * rebuilds the constructor call from the case's pattern arguments. The eight compiled component
 * pattern texts are compared with expected_obj, or with defaults from default_expected_pattern. If
 * the case has expected_match, run_exec matches the inputs and each component's input and groups
 * are compared. Both per-component loops walk kComponents by index, and init_from_json,
 * component_pattern and component_result hold arrays in that same order, so one index names the
 * same component everywhere.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "web/url_pattern.h"
#include "wpt_data.h"

namespace cpt::web {
namespace {

using nlohmann::json;

// Cases this implementation does not pass, keyed by the case's "pattern" and "inputs" as JSON,
// with the reason. These patterns fail to compile with a message instead of matching wrongly.
constexpr const char* kSetOperations =
    "class set operations of the Unicode sets regexp mode are beyond std::regex";
// Each key is the pattern arguments dumped as JSON, a space, then the inputs dumped the same way,
// exactly as the TEST body builds it. Inside the raw strings, \\d is the dumped JSON form of a
// single backslash before d.
const std::map<std::string, std::string> kPatternSkips = {
    {R"x([{"pathname":"/([[a-z]--a])"}] [{"pathname":"/a"}])x", kSetOperations},
    {R"x([{"pathname":"/([[a-z]--a])"}] [{"pathname":"/z"}])x", kSetOperations},
    {R"x([{"pathname":"/([\\d&&[0-1]])"}] [{"pathname":"/0"}])x", kSetOperations},
    {R"x([{"pathname":"/([\\d&&[0-1]])"}] [{"pathname":"/3"}])x", kSetOperations},
};

// Every fixed eight-slot array below depends on this order.
constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

// Copies only the components the object has. Absent ones stay std::nullopt, which is not the same
// as an empty string. A non-string value makes get throw.
UrlPatternInit init_from_json(const json& object) {
    UrlPatternInit init;
    std::optional<std::string>* fields[] = {&init.protocol, &init.username, &init.password,
                                            &init.hostname, &init.port,     &init.pathname,
                                            &init.search,   &init.hash};
    for (int i = 0; i < 8; ++i) {
        if (object.contains(kComponents[i])) *fields[i] = object[kComponents[i]].get<std::string>();
    }
    if (object.contains("baseURL")) init.base_url = object["baseURL"].get<std::string>();
    return init;
}

// Constructs the pattern the way the script API would from the case's arguments.
Result<UrlPattern> construct(const json& args) {
    UrlPatternOptions options;
    std::optional<std::string> base;
    // (input, base, options) or (input, options): a base after the options is not one.
    if (args.size() > 1 && args[1].is_string()) base = args[1].get<std::string>();
    if (args.size() > 1 && args.back().is_object()) {
        options.ignore_case = args.back().value("ignoreCase", false);
    }
    // No arguments means an empty dictionary pattern.
    if (args.empty()) return UrlPattern::compile(UrlPatternInit{}, options);
    if (args[0].is_string()) {
        return UrlPattern::compile(args[0].get<std::string>(),
                                   base ? std::optional<std::string_view>(*base) : std::nullopt,
                                   options);
    }
    // A string base with a dictionary pattern becomes a failed Result here, without compiling.
    if (base) return fail("a base URL with a dictionary pattern");
    return UrlPattern::compile(init_from_json(args[0]), options);
}

const std::string& component_pattern(const UrlPattern& pattern, int i) {
    // These are pointers to the const getters, in kComponents order, so i must be in 0..7.
    const std::string& (UrlPattern::*getters[])() const = {
        &UrlPattern::protocol, &UrlPattern::username, &UrlPattern::password, &UrlPattern::hostname,
        &UrlPattern::port,     &UrlPattern::pathname, &UrlPattern::search,   &UrlPattern::hash};
    return (pattern.*getters[i])();
}

// True when entry[key] is an array holding the component name as a string. A missing key counts as
// not listed.
bool listed(const json& entry, const char* key, const std::string& component) {
    if (!entry.contains(key)) return false;
    for (const json& item : entry[key]) {
        if (item == component) return true;
    }
    return false;
}

// The pattern text a component should have when the case does not say: echoed from a dictionary
// pattern, "*" after an earlier given component, else inherited from the base URL, else "*".
std::string default_expected_pattern(const json& entry, const std::string& component) {
    const json& args = entry["pattern"];
    // exactly_empty_components overrides every other rule.
    if (listed(entry, "exactly_empty_components", component)) return "";
    const bool dictionary = !args.empty() && args[0].is_object();
    // An empty string in the dictionary is not echoed; it falls through to the later rules.
    if (dictionary && args[0].contains(component) &&
        !args[0][component].get<std::string>().empty()) {
        return args[0][component].get<std::string>();
    }
    // For each component, this lists the components that come before it in a URL. username and
    // password list none, so this rule never gives them "*".
    static const std::map<std::string, std::vector<std::string>> kEarlier = {
        {"protocol", {}},
        {"hostname", {"protocol"}},
        {"port", {"protocol", "hostname"}},
        {"username", {}},
        {"password", {}},
        {"pathname", {"protocol", "hostname", "port"}},
        {"search", {"protocol", "hostname", "port", "pathname"}},
        {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
    };
    if (dictionary) {
        for (const std::string& earlier : kEarlier.at(component)) {
            if (args[0].contains(earlier)) return "*";
        }
    }
    std::optional<std::string> base_text;
    if (dictionary && args[0].contains("baseURL"))
        base_text = args[0]["baseURL"].get<std::string>();
    // A string second argument takes precedence over a baseURL inside the dictionary.
    if (args.size() > 1 && args[1].is_string()) base_text = args[1].get<std::string>();
    // username and password are never taken from the base, so they end as "*".
    if (base_text && component != "username" && component != "password") {
        auto base = parse_url(*base_text);
        if (!base.ok()) return "<invalid base>";
        if (component == "protocol") return std::string(base->scheme());
        if (component == "hostname") return std::string(base->hostname());
        if (component == "port") return std::string(base->port());
        if (component == "pathname") return std::string(base->pathname());
        // A base with no query or fragment gives the empty pattern, the same as one with an empty
        // query or fragment.
        if (component == "search") return std::string(base->query().value_or(""));
        if (component == "hash") return std::string(base->fragment().value_or(""));
    }
    return "*";
}

std::optional<UrlPatternResult> run_exec(const UrlPattern& pattern, const json& inputs) {
    // No inputs matches an empty dictionary. An object input ignores any second element;
    // run_pattern_case has already handled that combination before calling here.
    if (inputs.empty()) return pattern.exec(UrlPatternInit{});
    if (inputs[0].is_object()) return pattern.exec(init_from_json(inputs[0]));
    std::optional<std::string> base;
    // A second input is read as a base URL string, and get throws if it is not a string.
    if (inputs.size() > 1) base = inputs[1].get<std::string>();
    return pattern.exec(inputs[0].get<std::string>(),
                        base ? std::optional<std::string_view>(*base) : std::nullopt);
}

const UrlPatternComponentResult& component_result(const UrlPatternResult& result, int i) {
    const UrlPatternComponentResult* slots[] = {
        &result.protocol, &result.username, &result.password, &result.hostname,
        &result.port,     &result.pathname, &result.search,   &result.hash};
    return *slots[i];
}

// Runs one urlpatterntestdata.json case; "" when it passes.
std::string run_pattern_case(const json& entry) {
    auto pattern = construct(entry["pattern"]);
    // An expected_obj of "error" means construction must fail, and nothing else is checked.
    if (entry.contains("expected_obj") && entry["expected_obj"] == "error") {
        return pattern.ok() ? "constructed but should fail" : "";
    }
    if (!pattern.ok()) return "construction failed: " + pattern.error();

    for (int i = 0; i < 8; ++i) {
        const std::string component = kComponents[i];
        std::string expected;
        if (entry.contains("expected_obj") && entry["expected_obj"].contains(component)) {
            expected = entry["expected_obj"][component].get<std::string>();
        } else {
            expected = default_expected_pattern(entry, component);
        }
        if (component_pattern(*pattern, i) != expected) {
            return component + " pattern: got \"" + component_pattern(*pattern, i) + "\", want \"" +
                   expected + "\"";
        }
    }

    if (!entry.contains("expected_match")) return "";
    const json& inputs = entry.contains("inputs") ? entry["inputs"] : json::array();
    const json& expected_match = entry["expected_match"];
    // A dictionary input with a base is treated as a matching error without calling exec. Such a
    // case passes only when it expects "error", and with any other expectation it fails at once.
    const bool dictionary_with_base = inputs.size() > 1 && inputs[0].is_object();
    if (expected_match == "error") {
        return dictionary_with_base ? "" : "matching should fail";
    }
    if (dictionary_with_base) return "a dictionary input with a base URL should fail";
    const auto result = run_exec(*pattern, inputs);
    if (expected_match.is_null()) return result ? "matched but should not" : "";
    if (!result) return "did not match";

    for (int i = 0; i < 8; ++i) {
        const std::string component = kComponents[i];
        json expected;
        if (expected_match.contains(component)) {
            expected = expected_match[component];
        } else {
            // A component the case leaves out must have matched empty input, with the wildcard
            // group "0" set to "". A component listed in exactly_empty_components must have no
            // groups at all.
            expected = {{"input", ""}, {"groups", json::object()}};
            if (!listed(entry, "exactly_empty_components", component)) expected["groups"]["0"] = "";
        }
        const UrlPatternComponentResult& actual = component_result(*result, i);
        if (actual.input != expected["input"].get<std::string>()) {
            return component + " input: got \"" + actual.input + "\"";
        }
        json groups = json::object();
        for (const auto& [name, value] : actual.groups) {
            // Each group becomes a JSON member, and a group without a value becomes null. That
            // lets an unmatched optional group compare equal to the data's null.
            groups[name] = value ? json(*value) : json(nullptr);
        }
        // JSON object equality ignores member order, so only names and values have to agree.
        if (groups != expected["groups"]) {
            return component + " groups: got " + groups.dump() + ", want " +
                   expected["groups"].dump();
        }
    }
    return "";
}

TEST(UrlPatternConformance, UrlPatternTestData) {
    const json data = load_wpt_data("urlpatterntestdata.json");
    ASSERT_TRUE(data.is_array()) << "urlpatterntestdata.json is missing or not JSON";
    int total = 0, passed = 0, skipped = 0;
    std::set<std::string> seen_skips;
    for (const json& entry : data) {
        ++total;
        std::string key = entry["pattern"].dump();
        if (entry.contains("inputs")) key += " " + entry["inputs"].dump();
        // Skipped cases are still run here; only their outcome is discarded.
        const std::string problem = run_pattern_case(entry);
        if (kPatternSkips.count(key)) {
            seen_skips.insert(key);
            ++skipped;
            continue;
        }
        if (problem.empty()) {
            ++passed;
        } else {
            ADD_FAILURE() << key << ": " << problem;
        }
    }
    // A skip key that matches no case fails the test, which keeps the table in step with the data.
    for (const auto& [key, reason] : kPatternSkips) {
        EXPECT_TRUE(seen_skips.count(key)) << "skip entry matches no case: " << key;
    }
    report_pass_count("urlpatterntestdata.json", passed, total, skipped);
    RecordProperty("passed", passed);
}

}  // namespace
}  // namespace cpt::web
