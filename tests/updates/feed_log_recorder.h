#pragma once

// Records what the update code logs through its LogSink, from any thread, and lets a test wait
// for a line that a background check writes.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "updates/feed_log.h"

namespace cpt::testing {

struct LoggedLine {
    logging::Level level;
    std::string target;
    std::string message;

    bool operator==(const LoggedLine&) const = default;
};

class FeedLogRecorder {
  public:
    updates::LogSink sink() {
        return [this](logging::Level level, std::string_view target, std::string_view message) {
            // Notified under the lock: a waiter that wakes may end the recorder's life, and
            // must not do so while this call still touches it.
            std::lock_guard lock(mutex_);
            lines_.push_back({level, std::string(target), std::string(message)});
            changed_.notify_all();
        };
    }

    std::vector<LoggedLine> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    std::vector<std::string> messages(logging::Level level, std::string_view target) const {
        std::vector<std::string> found;
        for (const auto& line : lines()) {
            if (line.level == level && line.target == target) found.push_back(line.message);
        }
        return found;
    }

    // Waits until the `nth` line with this level and target has been logged and gives its
    // message, or nothing when it did not come within a generous bound (the test then fails on
    // the empty text).
    std::string wait_for(logging::Level level, std::string_view target, std::size_t nth = 1) {
        std::unique_lock lock(mutex_);
        std::string message;
        changed_.wait_for(lock, std::chrono::seconds(30), [&] {
            std::size_t seen = 0;
            for (const auto& line : lines_) {
                if (line.level == level && line.target == target && ++seen == nth) {
                    message = line.message;
                    return true;
                }
            }
            return false;
        });
        return message;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<LoggedLine> lines_;
};

}  // namespace cpt::testing
