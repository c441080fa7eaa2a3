/*
 * Tests parse_rfc3339 and DateTime::to_string. Valid texts are compared field by field, invalid
 * ones by the exact message naming the first component that failed, and some values are rendered
 * back to text. DateTime's fields, in order, are year, month, day, hour, minute, second,
 * nanoseconds and offset in minutes (+01:30 gives 90, -05:00 gives -300).
 */
#include "updates/rfc3339.h"

#include <gtest/gtest.h>

namespace cpt::updates {
namespace {

// Lowercase t and z are accepted, and -00:00 gives offset 0. Fractions scale to nanoseconds: ".5"
// gives 500'000'000, and digits past the ninth are cut off rather than rounded, so .1234567899999
// gives 123'456'789. A second of 60 is stored as 59.999999999.
TEST(Rfc3339, ReadsValidDateTimes) {
    const struct {
        const char* text;
        DateTime expected;
    } cases[] = {
        {"2025-01-31T09:05:07Z", {2025, 1, 31, 9, 5, 7, 0, 0}},
        {"2025-01-31t09:05:07z", {2025, 1, 31, 9, 5, 7, 0, 0}},
        {"2024-02-29T00:00:00+00:00", {2024, 2, 29, 0, 0, 0, 0, 0}},
        {"2000-02-29T23:59:59-00:00", {2000, 2, 29, 23, 59, 59, 0, 0}},
        {"0000-01-01T00:00:00Z", {0, 1, 1, 0, 0, 0, 0, 0}},
        {"9999-12-31T23:59:59Z", {9999, 12, 31, 23, 59, 59, 0, 0}},
        {"2025-06-01T12:00:00.5+01:30", {2025, 6, 1, 12, 0, 0, 500'000'000, 90}},
        {"2025-06-01T12:00:00.000000001-05:00", {2025, 6, 1, 12, 0, 0, 1, -300}},
        {"2025-06-01T12:00:00.1234567899999Z", {2025, 6, 1, 12, 0, 0, 123'456'789, 0}},
        {"2016-12-31T23:59:60Z", {2016, 12, 31, 23, 59, 59, 999'999'999, 0}},
        {"2017-01-01T00:59:60+01:00", {2017, 1, 1, 0, 59, 59, 999'999'999, 60}},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parse_rfc3339(text);
        ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error();
        EXPECT_EQ(*parsed, expected) << text;
    }
}

// Errors name the first component that fails, so "" fails at year. 1900 is not a leap year
// (divisible by 100 but not 400), while 2000 above is. A second of 60 fails at 09:05 UTC, unlike
// the two accepted cases, which are 23:59 in UTC. A missing offset fails at the offset hour.
TEST(Rfc3339, RejectsMalformedAndImpossibleDates) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "the `year` component could not be parsed"},
        {"25-01-31T09:05:07Z", "the `year` component could not be parsed"},
        {"2025/01/31T09:05:07Z", "a separator was expected before the `month` component"},
        {"2025-1-31T09:05:07Z", "the `month` component could not be parsed"},
        {"2025-13-01T00:00:00Z", "the `month` component is out of range"},
        {"2025-00-01T00:00:00Z", "the `month` component is out of range"},
        {"2025-02-29T00:00:00Z", "the `day` component is out of range"},
        {"1900-02-29T00:00:00Z", "the `day` component is out of range"},
        {"2025-04-31T00:00:00Z", "the `day` component is out of range"},
        {"2025-01-31 09:05:07Z", "a separator was expected before the `hour` component"},
        {"2025-01-31", "a separator was expected before the `hour` component"},
        {"2025-01-31T24:00:00Z", "the `hour` component is out of range"},
        {"2025-01-31T09:60:00Z", "the `minute` component is out of range"},
        {"2025-01-31T09:05:61Z", "the `second` component is out of range"},
        {"2025-01-31T09:05:60Z", "the `second` component is out of range"},
        {"2025-01-31T09:05:07.Z", "the `subsecond` component could not be parsed"},
        {"2025-01-31T09:05:07", "the `offset hour` component could not be parsed"},
        {"2025-01-31T09:05:07+0100",
         "a separator was expected before the `offset minute` component"},
        {"2025-01-31T09:05:07+24:00", "the `offset hour` component is out of range"},
        {"2025-01-31T09:05:07Z ", "unexpected trailing characters after the date-time"},
    };
    for (const auto& [text, message] : cases) {
        auto parsed = parse_rfc3339(text);
        ASSERT_FALSE(parsed.ok()) << text;
        EXPECT_EQ(parsed.error(), message) << text;
    }
}

TEST(Rfc3339, RendersBackInCanonicalForm) {
    for (const char* text : {"2025-01-31T09:05:07Z", "2025-06-01T12:00:00.5+01:30",
                             "2025-06-01T12:00:00.000000001-05:00"}) {
        auto parsed = parse_rfc3339(text);
        ASSERT_TRUE(parsed.ok()) << text;
        EXPECT_EQ(parsed->to_string(), text);
    }
    EXPECT_EQ(parse_rfc3339("2025-01-31t09:05:07+00:00")->to_string(), "2025-01-31T09:05:07Z");
}

}  // namespace
}  // namespace cpt::updates
