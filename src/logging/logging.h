#pragma once

#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace cpt::logging {

enum class Level { Error, Warn, Info, Debug, Trace };

// Target of every line of the shell's own code.
inline constexpr std::string_view kShellTarget = "counselport_desktop_lib";

// Writes one record through the process-wide logger. Records logged before the logger is
// installed, or below its level filter, are dropped. Safe to call from any thread.
void log(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view message) {
    log(Level::Error, target, message);
}
inline void warn(std::string_view target, std::string_view message) {
    log(Level::Warn, target, message);
}
inline void info(std::string_view target, std::string_view message) {
    log(Level::Info, target, message);
}
inline void debug(std::string_view target, std::string_view message) {
    log(Level::Debug, target, message);
}

struct Record {
    Level level;
    std::string_view target;
    std::string_view message;
};

// One place a formatted line goes to. Each output writes one line at a time under its own lock.
class Output {
  public:
    virtual ~Output() = default;
    // `line` is the formatted line, line feed included; it reaches its destination before the
    // call returns.
    virtual Result<void> write_line(std::string_view line, const Record& record) = 0;
};

// A level filter and the outputs every line goes to. A line an output cannot take is reported on
// `error_stream` and the logger goes on with the next output and the next line.
class Logger {
  public:
    Logger(Level max_level, std::vector<std::unique_ptr<Output>> outputs,
           std::ostream& error_stream);

    bool enabled(Level level) const { return level <= max_level_; }
    void log(const Record& record);

  private:
    Level max_level_;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::mutex error_stream_mutex_;
    std::ostream& error_stream_;
};

// Whether a process-wide logger is installed.
bool has_logger();

// Makes `logger` the process-wide logger (null: none) and gives back the one it replaces.
std::shared_ptr<Logger> install_logger(std::shared_ptr<Logger> logger);

}  // namespace cpt::logging
