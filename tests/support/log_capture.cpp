/*
 * Installs, for the lifetime of a LogCapture, a logger whose only output records each line into a
 * Recorder, and restores the previous logger in the destructor. The Recorder is held by shared_ptr
 * because both the capture and the output inside the installed logger use it. A mutex guards its
 * lines, and queries work on a copy taken under that lock.
 */
#include "support/log_capture.h"

#include <iostream>
#include <mutex>

namespace cpt::testing {

class LogCapture::Recorder {
  public:
    void add(CapturedLine line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::vector<CapturedLine> lines() const {
        std::lock_guard lock(mutex_);
        // Returns a copy, so callers can iterate while other threads keep logging.
        return lines_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<CapturedLine> lines_;
};

namespace {
class RecorderOutput : public logging::Output {
  public:
    explicit RecorderOutput(std::shared_ptr<LogCapture::Recorder> recorder)
        : recorder_(std::move(recorder)) {}
    // Keeps the level, target, message and the fully formatted line, and never reports a failure.
    Result<void> write_line(std::string_view line, const logging::Record& record) override {
        recorder_->add(CapturedLine{record.level, std::string(record.target),
                                    std::string(record.message), std::string(line)});
        return success();
    }

  private:
    std::shared_ptr<LogCapture::Recorder> recorder_;
};
}  // namespace

LogCapture::LogCapture(logging::Level max_level) : recorder_(std::make_shared<Recorder>()) {
    std::vector<std::unique_ptr<logging::Output>> outputs;
    outputs.push_back(std::make_unique<RecorderOutput>(recorder_));
    // install_logger hands back the logger it replaced, which is kept so the destructor can put it
    // back.
    previous_ = logging::install_logger(
        std::make_shared<logging::Logger>(max_level, std::move(outputs), std::cerr));
}

LogCapture::~LogCapture() {
    logging::install_logger(std::move(previous_));
}

std::vector<CapturedLine> LogCapture::lines() const {
    return recorder_->lines();
}

// Messages with exactly this level and target, in the order they were logged.
std::vector<std::string> LogCapture::messages(logging::Level level, std::string_view target) const {
    std::vector<std::string> found;
    for (const auto& line : recorder_->lines())
        if (line.level == level && line.target == target) found.push_back(line.message);
    return found;
}

bool LogCapture::contains(logging::Level level, std::string_view target,
                          std::string_view message) const {
    for (const auto& line : recorder_->lines())
        if (line.level == level && line.target == target && line.message == message) return true;
    return false;
}

void LogCapture::clear() {
    recorder_->clear();
}

}  // namespace cpt::testing
