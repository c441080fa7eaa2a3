/*
 * Parses RFC 3339 date-time text into a DateTime and renders one back. A Reader walks the text one
 * position at a time, and parse_rfc3339 asks it for each fixed-width component in order: year,
 * month, day, hour, minute, second, an optional fraction, then the offset. The parse stops at the
 * first component that is missing, malformed or out of range. The day is checked against the
 * month's length only once year and month are known, and a leap second is checked against UTC only
 * after the offset has been read.
 */
#include "updates/rfc3339.h"

#include <cstdio>

namespace cpt::updates {
namespace {

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1..12, which component enforces before this runs, so the index stays inside
// the table. For example, 2024 month 2 gives 29, while 2100 month 2 gives 28 because 2100 is
// divisible by 100 but not by 400.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    // Reads without a bounds check, so callers test at_end first.
    char peek() const { return text_[pos_]; }
    void skip() { ++pos_; }

    // Reads exactly `width` digits of the named component and checks its range.
    Result<int> component(std::string_view name, int width, int min, int max) {
        int value = 0;
        // pos_ moves on with each digit, so on success the reader sits just past the component.
        // For example, "0930" with width 2 yields 9 and leaves "30" to read.
        for (int i = 0; i < width; ++i, ++pos_) {
            if (at_end() || peek() < '0' || peek() > '9') {
                return fail("the `" + std::string(name) + "` component could not be parsed");
            }
            value = value * 10 + (peek() - '0');
        }
        if (value < min || value > max) {
            return fail("the `" + std::string(name) + "` component is out of range");
        }
        return value;
    }

    bool literal(char expected) {
        if (at_end() || peek() != expected) return false;
        ++pos_;
        return true;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

Result<void> separator(Reader& reader, char expected, std::string_view before) {
    if (reader.literal(expected)) return success();
    return fail("a separator was expected before the `" + std::string(before) + "` component");
}

}  // namespace

std::string DateTime::to_string() const {
    char text[48];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day,
                               hour, minute, second);
    std::string out(text, static_cast<std::size_t>(length));
    if (nanosecond != 0) {
        // Prints nine digits, then drops trailing zeros, so 500000000 renders as ".5". The leading
        // dot stops the trimming loop before the string can empty.
        std::snprintf(text, sizeof text, ".%09u", nanosecond);
        std::string fraction(text);
        while (fraction.back() == '0') fraction.pop_back();
        out += fraction;
    }
    if (offset_minutes == 0) return out + "Z";
    // A negative offset lies west of UTC. Its magnitude is split into hours and minutes, so -330
    // renders as "-05:30".
    const int magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    std::snprintf(text, sizeof text, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return out + text;
}

Result<DateTime> parse_rfc3339(std::string_view text) {
    Reader reader(text);
    DateTime moment;
    bool leap_second = false;

    CPT_TRY(moment.year, reader.component("year", 4, 0, 9999));
    CPT_TRY_VOID(separator(reader, '-', "month"));
    CPT_TRY(moment.month, reader.component("month", 2, 1, 12));
    CPT_TRY_VOID(separator(reader, '-', "day"));
    CPT_TRY(moment.day, reader.component("day", 2, 1, 31));
    // For example, 2023-02-29 passes the 1..31 check but fails here because 2023 is not a leap
    // year.
    if (moment.day > days_in_month(moment.year, moment.month)) {
        return fail("the `day` component is out of range");
    }
    if (!reader.literal('T') && !reader.literal('t')) {
        return fail("a separator was expected before the `hour` component");
    }
    CPT_TRY(moment.hour, reader.component("hour", 2, 0, 23));
    CPT_TRY_VOID(separator(reader, ':', "minute"));
    CPT_TRY(moment.minute, reader.component("minute", 2, 0, 59));
    CPT_TRY_VOID(separator(reader, ':', "second"));
    CPT_TRY(moment.second, reader.component("second", 2, 0, 60));
    leap_second = moment.second == 60;

    if (reader.literal('.')) {
        int digits = 0;
        while (!reader.at_end() && reader.peek() >= '0' && reader.peek() <= '9') {
            // Digits past nanoseconds are read and dropped.
            if (digits < 9) moment.nanosecond = moment.nanosecond * 10 + (reader.peek() - '0');
            ++digits;
            reader.skip();
        }
        if (digits == 0) return fail("the `subsecond` component could not be parsed");
        // Scales the fraction to nanoseconds. For ".5", the loop reads 5 with digits at 1, and
        // eight multiplications by 10 give 500000000.
        for (; digits < 9; ++digits) moment.nanosecond *= 10;
    }

    if (reader.literal('Z') || reader.literal('z')) {
        moment.offset_minutes = 0;
    } else {
        int sign = 0;
        if (reader.literal('+')) {
            sign = 1;
        } else if (reader.literal('-')) {
            sign = -1;
        } else {
            return fail("the `offset hour` component could not be parsed");
        }
        int offset_hour = 0;
        int offset_minute = 0;
        CPT_TRY(offset_hour, reader.component("offset hour", 2, 0, 23));
        CPT_TRY_VOID(separator(reader, ':', "offset minute"));
        CPT_TRY(offset_minute, reader.component("offset minute", 2, 0, 59));
        moment.offset_minutes = sign * (offset_hour * 60 + offset_minute);
    }
    if (!reader.at_end()) return fail("unexpected trailing characters after the date-time");

    if (leap_second) {
        // Only the last minute of a UTC day may hold a leap second.
        const int local_minutes = moment.hour * 60 + moment.minute;
        // Converts local minutes to UTC minutes of the day, wrapped into 0..1439 even when the
        // subtraction goes negative. For example, 00:59:60+01:00 gives 59 - 60 = -1, which wraps
        // to 1439 (23:59 UTC) and is accepted.
        const int utc_minutes = ((local_minutes - moment.offset_minutes) % 1440 + 1440) % 1440;
        if (utc_minutes != 23 * 60 + 59) return fail("the `second` component is out of range");
        // Stores an accepted leap second as 59.999999999, so to_string renders it that way rather
        // than as :60.
        moment.second = 59;
        moment.nanosecond = 999'999'999;
    }
    return moment;
}

}  // namespace cpt::updates
