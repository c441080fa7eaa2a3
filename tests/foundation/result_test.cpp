#include "result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cpt {
namespace {

Result<int> parse_digit(char c) {
    if (c < '0' || c > '9') return fail(std::string("not a digit: ") + c);
    return c - '0';
}

Result<void> require_even(int number) {
    if (number % 2 != 0) return fail("odd: " + std::to_string(number));
    return success();
}

// Several tries in one function, a value of another type than the function returns, and a
// void check in between: each failure ends the function with its own message.
Result<std::string> double_even_digits(std::string_view text, std::vector<std::string>& steps) {
    std::string out;
    for (const char c : text) {
        CPT_TRY(const int digit, parse_digit(c));
        steps.push_back("parsed " + std::to_string(digit));
        CPT_TRY_VOID(require_even(digit));
        CPT_TRY(int twice, parse_digit(static_cast<char>('0' + digit / 2)));
        out += std::to_string(twice * 4);
    }
    return out;
}

TEST(ResultPropagation, ReturnsTheFirstFailureAndStopsThere) {
    struct Case {
        const char* text;
        Result<std::string> expected;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"", std::string(), {}},
        {"24", std::string("48"), {"parsed 2", "parsed 4"}},
        {"2x4", fail("not a digit: x"), {"parsed 2"}},
        {"23x", fail("odd: 3"), {"parsed 2", "parsed 3"}},
    };
    for (const auto& [text, expected, steps] : cases) {
        std::vector<std::string> seen;
        const auto outcome = double_even_digits(text, seen);
        ASSERT_EQ(outcome.ok(), expected.ok()) << text;
        if (expected.ok()) {
            EXPECT_EQ(*outcome, *expected) << text;
        } else {
            EXPECT_EQ(outcome.error(), expected.error()) << text;
        }
        EXPECT_EQ(seen, steps) << text;
    }
}

// The value is moved out of the temporary, so move-only values pass through.
TEST(ResultPropagation, MovesTheValueOut) {
    const auto make = [](bool ok) -> Result<std::unique_ptr<int>> {
        if (!ok) return fail("none");
        return std::make_unique<int>(7);
    };
    const auto take = [&](bool ok) -> Result<int> {
        CPT_TRY(auto pointer, make(ok));
        return *pointer;
    };
    ASSERT_TRUE(take(true).ok());
    EXPECT_EQ(*take(true), 7);
    ASSERT_FALSE(take(false).ok());
    EXPECT_EQ(take(false).error(), "none");
}

}  // namespace
}  // namespace cpt
