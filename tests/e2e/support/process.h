#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cpt::e2e {

// A child process with its own environment and its output captured to files.
class Process {
  public:
    // Starts `argv[0]` with exactly `env` as its environment. When `stdout_path` is empty the
    // child's standard output is a pipe that read_line() reads.
    Process(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
            const std::filesystem::path& stdout_path, const std::filesystem::path& stderr_path);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    // The next line of standard output when it is a pipe; empty at its end.
    std::string read_line();
    // The exit status, or nothing if the process still runs after `limit`. A process ended by a
    // signal answers 128 + the signal number.
    std::optional<int> wait(std::chrono::milliseconds limit);
    bool running();
    void signal(int signal_number);
    // Ends the process if it still runs and reaps it.
    void stop();

  private:
    pid_t pid_ = -1;
    int stdout_pipe_ = -1;
    std::optional<int> status_;
};

}  // namespace cpt::e2e
