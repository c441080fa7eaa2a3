/*
 * Exercises logging from record to bytes. format_line renders one record, and LogFile appends
 * lines to a size-capped file. DescriptorOutput writes to a raw descriptor. Logger filters by
 * level, hands each line to every output and reports failed writes on a given error stream. The
 * process-wide logger is reached through install_logger and free functions such as info. Files
 * live in scratch folders and error streams are string streams, so every result is read back and
 * compared.
 */
#include "logging/logging.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "logging/log_line.h"
#include "logging/log_outputs.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"

namespace cpt::logging {
namespace {

using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;
using namespace std::chrono;

// Builds a UTC time point from calendar fields; for example, utc(2024, 2, 29, 0, 0, 0) is midnight
// of that leap day.
sys_seconds utc(int year, unsigned month, unsigned day, int hour, int minute, int second) {
    return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} +
           seconds{second};
}

// The added 999 ms do not show, because the time is cut to whole seconds: 09:05:07, not rounded up
// to 09:05:08.
TEST(LogLine, HasDateTimeTargetLevelAndMessageInUtc) {
    Record record{Level::Info, kShellTarget, "Counselport desktop started"};
    EXPECT_EQ(format_line(record, utc(2025, 1, 31, 9, 5, 7) + milliseconds(999)),
              "[2025-01-31][09:05:07][counselport_desktop_lib][INFO] Counselport desktop "
              "started\n");
}

TEST(LogLine, NamesEveryLevelInUpperCase) {
    const std::pair<Level, std::string> table[] = {{Level::Error, "[ERROR] m\n"},
                                                   {Level::Warn, "[WARN] m\n"},
                                                   {Level::Info, "[INFO] m\n"},
                                                   {Level::Debug, "[DEBUG] m\n"},
                                                   {Level::Trace, "[TRACE] m\n"}};
    for (const auto& [level, ending] : table) {
        std::string line = format_line({level, "t", "m"}, utc(1999, 12, 31, 23, 59, 59));
        EXPECT_EQ(line, "[1999-12-31][23:59:59][t]" + ending);
    }
}

// Newlines inside the message are kept, neither escaped nor indented, and only one newline is
// added at the end.
TEST(LogLine, MultiLineMessageIsWrittenUnchanged) {
    std::string line =
        format_line({Level::Warn, "webview:app.js", "first\nsecond"}, utc(2024, 2, 29, 0, 0, 0));
    EXPECT_EQ(line, "[2024-02-29][00:00:00][webview:app.js][WARN] first\nsecond\n");
}

// Each test gets its own scratch folder and a record that write_line takes along with the already
// formatted line.
class LogFileTest : public ::testing::Test {
  protected:
    ScratchFolder folder;
    std::filesystem::path path = folder.path() / "counselport-desktop.log";
    Record record{Level::Info, kShellTarget, "m"};
};

TEST_F(LogFileTest, AppendsToAnExistingFileAndCreatesAMissingOne) {
    {
        auto file = LogFile::open(path);
        ASSERT_TRUE(file) << file.error();
        ASSERT_TRUE((*file)->write_line("one\n", record));
    }
    auto file = LogFile::open(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->write_line("two\n", record));
    EXPECT_EQ(read_file(path), "one\ntwo\n");
}

// A file already at kMaxLogFileBytes when opened is emptied at open, before any line is written.
TEST_F(LogFileTest, FileAtTheMaximumAtStartIsStartedAfresh) {
    write_file(path, std::string(kMaxLogFileBytes, 'x'));
    auto file = LogFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    ASSERT_TRUE((*file)->write_line("first line\n", record));
    EXPECT_EQ(read_file(path), "first line\n");
}

// One byte below the cap is kept, and a one-byte line then brings the file to exactly the cap.
// Reaching the maximum is allowed; only passing it rotates.
TEST_F(LogFileTest, FileJustBelowTheMaximumAtStartIsKept) {
    write_file(path, std::string(kMaxLogFileBytes - 1, 'x'));
    auto file = LogFile::open(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->write_line("y", record));
    EXPECT_EQ(std::filesystem::file_size(path), kMaxLogFileBytes);
}

// kMaxLogFileBytes - 10 plus 20 passes the cap by 10, so the old content is discarded and the file
// holds the new line alone.
TEST_F(LogFileTest, LineThatWouldPassTheMaximumRestartsTheFileWithThatLine) {
    write_file(path, std::string(kMaxLogFileBytes - 10, 'x'));
    auto file = LogFile::open(path);
    ASSERT_TRUE(file);
    std::string line = "twenty bytes line..\n";
    ASSERT_EQ(line.size(), 20u);
    ASSERT_TRUE((*file)->write_line(line, record));
    EXPECT_EQ(read_file(path), line);
}

// A line longer than the cap is never split or dropped. It fills an empty file past the cap, and
// the next line, whatever its size, starts the file over.
TEST_F(LogFileTest, OverlongLineGoesWholeIntoAnEmptyFileAndTheNextLineRotates) {
    auto file = LogFile::open(path);
    ASSERT_TRUE(file);
    std::string long_line(kMaxLogFileBytes + 5, 'z');
    ASSERT_TRUE((*file)->write_line(long_line, record));
    EXPECT_EQ(std::filesystem::file_size(path), long_line.size());
    ASSERT_TRUE((*file)->write_line("next\n", record));
    EXPECT_EQ(read_file(path), "next\n");
}

// The second argument to open sets the cap, here 10 bytes. Size is counted across this run's
// writes, so 5 + 5 = 10 is kept and one more byte restarts the file.
TEST_F(LogFileTest, SizeIsTrackedAcrossLinesOfOneRun) {
    auto file = LogFile::open(path, 10);
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->write_line("12345", record));
    ASSERT_TRUE((*file)->write_line("67890", record));  // exactly at the maximum: kept
    EXPECT_EQ(read_file(path), "1234567890");
    ASSERT_TRUE((*file)->write_line("a", record));
    EXPECT_EQ(read_file(path), "a");
}

// With the folder gone, the 5-byte write stays within the cap and needs no reopen. The 6-byte line
// makes 11, so it must reopen at the path, which fails with the file name in the error. The next
// write reopens at the path again, so once the folder exists the file holds only the new line.
TEST_F(LogFileTest, DeletedFolderFailsOnlyWhenTheFileMustBeReopened) {
    auto file = LogFile::open(path, 10);
    ASSERT_TRUE(file);
    std::filesystem::remove_all(folder.path());
    EXPECT_TRUE((*file)->write_line("12345", record));
    auto rotated = (*file)->write_line("67890a", record);
    ASSERT_FALSE(rotated);
    EXPECT_NE(rotated.error().find("counselport-desktop.log"), std::string::npos);
    std::filesystem::create_directories(folder.path());
    EXPECT_TRUE((*file)->write_line("again", record));
    EXPECT_EQ(read_file(path), "again");
}

// A file and a pipe share one logger. The file's content must equal what the pipe returns, and the
// error stream stays empty when every write succeeds.
TEST(Logger, DropsRecordsBelowTheFilterAndSendsTheSameLineToEveryOutput) {
    testing::LogCapture capture(Level::Trace);
    ScratchFolder folder;
    auto file = LogFile::open(folder.path() / "a.log");
    ASSERT_TRUE(file);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    std::vector<std::unique_ptr<Output>> outputs;
    outputs.push_back(std::move(*file));
    outputs.push_back(std::make_unique<DescriptorOutput>(pipe_fds[1]));
    std::ostringstream errors;
    Logger logger(Level::Info, std::move(outputs), errors);

    logger.log({Level::Debug, kShellTarget, "hidden"});
    logger.log({Level::Warn, kShellTarget, "shown"});

    // One read is enough, since the single line that passes the filter is far shorter than the
    // 256-byte buffer.
    char buffer[256];
    ssize_t count = read(pipe_fds[0], buffer, sizeof buffer);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    std::string piped(buffer, count > 0 ? static_cast<std::size_t>(count) : 0);
    EXPECT_EQ(read_file(folder.path() / "a.log"), piped);
    EXPECT_TRUE(piped.ends_with("[counselport_desktop_lib][WARN] shown\n")) << piped;
    EXPECT_EQ(piped.find("hidden"), std::string::npos);
    EXPECT_EQ(errors.str(), "");
}

// Every write to /dev/full fails with ENOSPC. The report opens the error stream and quotes the
// formatted line, the record in a debug-like form and the system error text. The second line gets
// its own report, so one failure does not silence the output.
TEST(Logger, FailedWriteIsReportedOnStandardErrorAndTheNextLineIsTriedAgain) {
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    std::vector<std::unique_ptr<Output>> outputs;
    outputs.push_back(std::make_unique<DescriptorOutput>(full));
    std::ostringstream errors;
    Logger logger(Level::Info, std::move(outputs), errors);

    logger.log({Level::Error, "updater", "first"});
    logger.log({Level::Info, "updater", "second"});
    close(full);

    std::string text = errors.str();
    std::size_t first_at = text.find("Error performing logging.\n\tattempted to log: [");
    ASSERT_EQ(first_at, 0u) << text;
    EXPECT_NE(text.find("[updater][ERROR] first\n\trecord: Record { level: ERROR, target: "
                        "\"updater\", message: \"first\" }\n\tlogging error: No space left on "
                        "device\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Error performing logging.", 1), std::string::npos);
    EXPECT_NE(text.find("[updater][INFO] second\n\trecord:"), std::string::npos);
}

// Four threads each log 200 lines of 500 bytes into one file. Reading back exactly 800 lines, each
// ending in the whole message, shows that each line was written in one piece.
TEST(Logger, LinesFromManyThreadsNeverInterleave) {
    ScratchFolder folder;
    auto file = LogFile::open(folder.path() / "t.log");
    ASSERT_TRUE(file);
    std::vector<std::unique_ptr<Output>> outputs;
    outputs.push_back(std::move(*file));
    std::ostringstream errors;
    Logger logger(Level::Info, std::move(outputs), errors);
    std::string message(500, 'm');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) logger.log({Level::Info, "t", message});
        });
    for (auto& thread : threads) thread.join();

    std::istringstream lines(read_file(folder.path() / "t.log"));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_TRUE(line.ends_with("[t][INFO] " + message));
    }
    EXPECT_EQ(count, 800);
}

// install_logger returns the logger it replaces, so the test can clear it, log with none installed
// and put the previous one back at the end. While the capture exists, info reaches it and debug
// falls below its Info level.
TEST(ProcessLogger, GoesToTheInstalledLoggerAndIsDroppedWithoutOne) {
    auto previous = install_logger(nullptr);
    info(kShellTarget, "before any logger");  // must not crash
    {
        testing::LogCapture capture(Level::Info);
        info(kShellTarget, "kept");
        debug(kShellTarget, "filtered");
        EXPECT_EQ(capture.messages(Level::Info), std::vector<std::string>{"kept"});
        EXPECT_TRUE(capture.messages(Level::Debug).empty());
    }
    install_logger(previous);
}

}  // namespace
}  // namespace cpt::logging
