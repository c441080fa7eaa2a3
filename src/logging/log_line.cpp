/*
 * Turns a log record into text. level_name gives the level's label, format_line builds the
 * timestamped line that outputs write, and write_failure_message describes a line that an output
 * could not take.
 */
#include "logging/log_line.h"

#include <cstdio>
#include <ctime>

namespace cpt::logging {

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error:
            return "ERROR";
        case Level::Warn:
            return "WARN";
        case Level::Info:
            return "INFO";
        case Level::Debug:
            return "DEBUG";
        case Level::Trace:
            return "TRACE";
    }
    // Reached only by a value outside the named enumerators, which is labelled as the lowest
    // level.
    return "TRACE";
}

std::string format_line(const Record& record, std::chrono::system_clock::time_point when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    // The time is cut to whole seconds before gmtime_r, so fractions are dropped and the stamp is
    // in UTC.
    gmtime_r(&seconds, &utc);
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; tm_mon 0 prints as month 01.
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::string line = stamp;
    // For example, target "shell", level Info and message "ready" give "[stamp][shell][INFO]
    // ready\n".
    line.append("[").append(record.target).append("][").append(level_name(record.level));
    line.append("] ").append(record.message).append("\n");
    return line;
}

std::string write_failure_message(std::string_view line, const Record& record,
                                  std::string_view error_text) {
    // The line is quoted without its line feed so that the fields below stay on their own lines.
    if (line.ends_with('\n')) line.remove_suffix(1);
    std::string text = "Error performing logging.\n\tattempted to log: ";
    text.append(line);
    text.append("\n\trecord: Record { level: ").append(level_name(record.level));
    text.append(", target: \"").append(record.target);
    text.append("\", message: \"").append(record.message).append("\" }");
    // Each field sits on its own tab-indented line, and the whole text ends with a line feed.
    text.append("\n\tlogging error: ").append(error_text).append("\n");
    return text;
}

}  // namespace cpt::logging
