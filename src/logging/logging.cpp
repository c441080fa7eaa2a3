/*
 * Holds the process-wide logger in one atomic shared pointer, so log() can be called from any
 * thread while install_logger swaps it. Logger::log formats each enabled record once and hands
 * that line to every output in turn.
 */
#include "logging/logging.h"

#include <atomic>
#include <chrono>
#include <ostream>

#include "logging/log_line.h"

namespace cpt::logging {

namespace {
// A function-local static is built on its first call, so it exists whatever order other statics
// are set up in.
std::atomic<std::shared_ptr<Logger>>& process_logger() {
    static std::atomic<std::shared_ptr<Logger>> logger;
    return logger;
}
}  // namespace

Logger::Logger(Level max_level, std::vector<std::unique_ptr<Output>> outputs,
               std::ostream& error_stream)
    : max_level_(max_level), outputs_(std::move(outputs)), error_stream_(error_stream) {}

void Logger::log(const Record& record) {
    if (!enabled(record.level)) return;
    std::string line = format_line(record, std::chrono::system_clock::now());
    for (auto& output : outputs_) {
        // A failing output is reported and skipped, and the remaining outputs still get the line.
        if (auto written = output->write_line(line, record); !written) {
            // Outputs may fail on several threads at once; the lock keeps their reports from
            // mixing on the shared stream.
            std::lock_guard lock(error_stream_mutex_);
            error_stream_ << write_failure_message(line, record, written.error()) << std::flush;
        }
    }
}

void log(Level level, std::string_view target, std::string_view message) {
    // load() hands back a copy of the shared pointer, so the logger stays alive for this call even
    // if install_logger replaces it meanwhile.
    if (auto logger = process_logger().load()) logger->log(Record{level, target, message});
}

bool has_logger() {
    return process_logger().load() != nullptr;
}

std::shared_ptr<Logger> install_logger(std::shared_ptr<Logger> logger) {
    return process_logger().exchange(std::move(logger));
}

}  // namespace cpt::logging
