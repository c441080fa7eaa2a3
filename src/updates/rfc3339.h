#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

namespace cpt::updates {

// A moment as an RFC 3339 date-time states it: local date and time plus the offset from UTC.
struct DateTime {
    int year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::uint32_t nanosecond = 0;
    int offset_minutes = 0;  // east of UTC

    // Renders the moment in RFC 3339 form, keeping its offset ("Z" for UTC).
    std::string to_string() const;
    bool operator==(const DateTime&) const = default;
};

// Parses an RFC 3339 date-time ("2025-01-31T09:05:07.5+01:00"). A leap second is accepted only at
// 23:59:60 UTC and is read as the last instant of that minute.
Result<DateTime> parse_rfc3339(std::string_view text);

}  // namespace cpt::updates
