#pragma once

// Catches the lines logged through the process-wide logger while a test runs, so that tests can
// assert what was logged. Only one capture may be alive at a time.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "logging/logging.h"

namespace cpt::testing {

struct CapturedLine {
    logging::Level level;
    std::string target;
    std::string message;
    std::string text;  // the formatted line, as the outputs receive it
};

class LogCapture {
  public:
    // Installs a logger with the given level filter; records below it are dropped as in the
    // shell. The logger that was installed before comes back when the capture ends.
    explicit LogCapture(logging::Level max_level = logging::Level::Trace);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedLine> lines() const;
    // Messages of the lines with this level and target, in order.
    std::vector<std::string> messages(logging::Level level,
                                      std::string_view target = logging::kShellTarget) const;
    bool contains(logging::Level level, std::string_view target, std::string_view message) const;
    void clear();

    class Recorder;

  private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<logging::Logger> previous_;
};

}  // namespace cpt::testing
