#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "logging/logging.h"

namespace cpt::logging {

// Decimal five million: the log file never grows past it except by one over-long line.
inline constexpr std::uint64_t kMaxLogFileBytes = 5'000'000;

// Writes each line straight to a file descriptor (standard output in the shell).
class DescriptorOutput : public Output {
  public:
    explicit DescriptorOutput(int fd) : fd_(fd) {}
    Result<void> write_line(std::string_view line, const Record& record) override;

  private:
    std::mutex mutex_;
    int fd_;
};

// The size-limited log file. There is only ever one file: when a line would take it past the
// maximum, the file is deleted and started afresh with that line.
class LogFile : public Output {
  public:
    // Opens `path` for appending, creating it when missing; a file already at the maximum is
    // started afresh at once.
    static Result<std::unique_ptr<LogFile>> open(std::filesystem::path path,
                                                 std::uint64_t max_bytes = kMaxLogFileBytes);
    ~LogFile() override;

    Result<void> write_line(std::string_view line, const Record& record) override;

  private:
    LogFile(std::filesystem::path path, std::uint64_t max_bytes);
    Result<void> open_for_append();
    Result<void> start_afresh();

    std::mutex mutex_;
    std::filesystem::path path_;
    std::uint64_t max_bytes_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace cpt::logging
