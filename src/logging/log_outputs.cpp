/*
 * Writes log lines to file descriptors: DescriptorOutput writes to a fixed descriptor, and LogFile
 * writes to a file that starts over when a line would take it past its size limit. Both lock their
 * own mutex for each line and write through write_all, which loops over partial writes. LogFile
 * tracks the file's size in size_: fstat sets it on open, and write_all raises it. When its
 * descriptor is lost, LogFile reopens the file on the next write.
 */
#include "logging/log_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace cpt::logging {

namespace {

std::string errno_text() {
    return std::error_code(errno, std::generic_category()).message();
}

// Writes all of `bytes`, across partial writes; `written` counts what reached the descriptor.
Result<void> write_all(int fd, std::string_view bytes, std::uint64_t& written) {
    while (!bytes.empty()) {
        ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            // A write interrupted by a signal is retried; any other error ends the line, and
            // whatever part was already written stays written.
            if (errno == EINTR) continue;
            return fail(errno_text());
        }
        // written grows with each chunk, so after a failure it still counts the bytes that went
        // out.
        written += static_cast<std::uint64_t>(count);
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return success();
}

}  // namespace

Result<void> DescriptorOutput::write_line(std::string_view line, const Record&) {
    std::lock_guard lock(mutex_);
    std::uint64_t written = 0;
    // The byte count is thrown away, since a descriptor output keeps no size.
    return write_all(fd_, line, written);
}

LogFile::LogFile(std::filesystem::path path, std::uint64_t max_bytes)
    : path_(std::move(path)), max_bytes_(max_bytes) {}

LogFile::~LogFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<LogFile>> LogFile::open(std::filesystem::path path,
                                               std::uint64_t max_bytes) {
    std::unique_ptr<LogFile> file(new LogFile(std::move(path), max_bytes));
    CPT_TRY_VOID(file->open_for_append());
    // The file is opened first, so size_ is its size on disk. A file already at or over the limit
    // is deleted and reopened empty rather than appended to.
    if (file->size_ >= file->max_bytes_) {
        CPT_TRY_VOID(file->start_afresh());
    }
    return file;
}

Result<void> LogFile::open_for_append() {
    // O_APPEND makes every write land at the end of the file, and O_CLOEXEC keeps the descriptor
    // out of executed child programs. A new file gets mode 0666 less the umask.
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return fail("cannot open log file " + path_.string() + ": " + errno_text());
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        std::string error = "cannot read size of log file " + path_.string() + ": " + errno_text();
        ::close(fd);
        return fail(error);
    }
    // fd_ is set only after fstat succeeds, so a failure leaves the object closed and the next
    // write_line tries again.
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(status.st_size);
    return success();
}

Result<void> LogFile::start_afresh() {
    ::close(fd_);
    fd_ = -1;
    // A file that is already gone counts as deleted. Any other unlink error fails with fd_ left at
    // -1.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
        return fail("cannot delete log file " + path_.string() + ": " + errno_text());
    return open_for_append();
}

Result<void> LogFile::write_line(std::string_view line, const Record&) {
    std::lock_guard lock(mutex_);
    // A failed open or restart left fd_ at -1, so each line tries to open the file again.
    if (fd_ < 0) {
        CPT_TRY_VOID(open_for_append());
    }
    // With max_bytes 100, size_ 90 and a 20-byte line, the file is restarted and the line becomes
    // its first. A line longer than the limit is still written whole into an empty file, because
    // size_ is then 0.
    if (size_ > 0 && size_ + line.size() > max_bytes_) {
        CPT_TRY_VOID(start_afresh());
    }
    // size_ grows by every byte written, even when the write later fails partway.
    return write_all(fd_, line, size_);
}

}  // namespace cpt::logging
