/*
 * Checks read_page_arguments, the reader of a page's argument text. It covers a fixed nesting
 * bound enforced without recursion and malformed text returned as an error instead of thrown. It
 * also checks that members of top-level object arguments are kept in written order with repeats,
 * and that large strings are read whole.
 */
#include "bridge/page_json.h"

#include <gtest/gtest.h>

namespace cpt::bridge {
namespace {

// Gives depth opening brackets and then depth closing ones: a valid array nested exactly depth
// levels.
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(PageJson, RefusesNestingBeyondTheBoundWithoutRecursing) {
    // Exactly kMaxPageJsonDepth levels is accepted; one more is refused, and the message gives the
    // bound.
    EXPECT_TRUE(read_page_arguments(nested(kMaxPageJsonDepth)).ok());
    auto deep = read_page_arguments(nested(kMaxPageJsonDepth + 1));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error(), "nesting deeper than 256 levels");
    // Far deeper than any stack would survive if it were built recursively.
    EXPECT_FALSE(read_page_arguments(std::string(5'000'000, '[')).ok());
}

TEST(PageJson, MalformedTextIsAnErrorNotAnException) {
    // Empty text, unclosed or incomplete objects, a trailing comma, text after the value, an
    // invalid byte in a string and a cut-off literal must all come back as errors.
    for (const char* text : {"", "{", "{\"a\":}", "[1,]", "{} trailing", "\"\xff\"", "nul"}) {
        EXPECT_FALSE(read_page_arguments(text).ok()) << text;
    }
}

// The value keeps the last of repeated keys, so state's b is 2, while members keeps all three
// pairs in written order. Members are kept only for top-level arguments that are objects, so the
// array other has none.
TEST(PageJson, KeepsTheMembersOfObjectArgumentsInWrittenOrderWithRepeats) {
    auto parsed = read_page_arguments(
        R"({"state":{"b":1,"a":{"x":[1]},"b":2},"other":[{"c":3}],"flat":{"c":4}})");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->value["state"], (nlohmann::json{{"a", {{"x", {1}}}}, {"b", 2}}));
    const auto& state = parsed->members.at("state");
    ASSERT_EQ(state.size(), 3u);
    EXPECT_EQ(state[0], (std::pair<std::string, nlohmann::json>{"b", 1}));
    EXPECT_EQ(state[1].first, "a");
    EXPECT_EQ(state[1].second, (nlohmann::json{{"x", {1}}}));
    EXPECT_EQ(state[2], (std::pair<std::string, nlohmann::json>{"b", 2}));
    EXPECT_EQ(parsed->members.count("other"), 0u);
    EXPECT_EQ(parsed->members.at("flat").size(), 1u);
}

// A later argument with the same name replaces both the value and the recorded members, and a
// scalar replacement leaves no members at all.
TEST(PageJson, ARepeatedArgumentReplacesTheEarlierOneAndItsMembers) {
    auto replaced = read_page_arguments(R"({"state":{"a":1,"a":2},"state":{"b":3}})");
    ASSERT_TRUE(replaced.ok());
    EXPECT_EQ(replaced->members.at("state").size(), 1u);
    auto scalar = read_page_arguments(R"({"state":{"a":1},"state":5})");
    ASSERT_TRUE(scalar.ok());
    EXPECT_EQ(scalar->value["state"], 5);
    EXPECT_EQ(scalar->members.count("state"), 0u);
}

// An 8 MiB string is read whole, since the reader itself bounds nesting and not length; dispatch
// refuses over-long text before reading it.
TEST(PageJson, HugeStringsAreReadWhole) {
    const std::string big(8 << 20, 'x');
    auto parsed = read_page_arguments("{\"action\":\"" + big + "\"}");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->value["action"].get_ref<const std::string&>().size(), big.size());
}

}  // namespace
}  // namespace cpt::bridge
