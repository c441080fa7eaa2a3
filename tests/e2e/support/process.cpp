/*
 * Runs a child through fork and execve with an exact environment. Its stdin comes from /dev/null,
 * its stderr goes to a file, and its stdout goes to a file or a pipe. wait polls waitpid and keeps
 * the status, which running, signal and stop all consult, so a reaped process is not waited for or
 * signalled again.
 */
#include "e2e/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace cpt::e2e {

Process::Process(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                 const std::filesystem::path& stdout_path,
                 const std::filesystem::path& stderr_path) {
    std::vector<std::string> env_lines;
    for (const auto& [key, value] : env) env_lines.push_back(key + "=" + value);
    std::vector<char*> c_argv, c_env;
    // These pointers point into argv and env_lines, which stay alive through fork and execve.
    for (auto& arg : argv) c_argv.push_back(arg.data());
    c_argv.push_back(nullptr);
    for (auto& line : env_lines) c_env.push_back(line.data());
    c_env.push_back(nullptr);

    int pipe_fds[2] = {-1, -1};
    // O_CLOEXEC keeps the read end out of the executed program; the write end still reaches it,
    // because dup2 onto 1 makes a descriptor without the flag.
    if (stdout_path.empty() && pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A group of its own lets stop kill the child together with any helpers it started.
        setpgid(0, 0);
        int out = stdout_path.empty()
                      ? pipe_fds[1]
                      : open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(c_argv[0], c_argv.data(), c_env.data());
        // Reached only when execve fails; wait then reports 127.
        _exit(127);
    }
    if (stdout_path.empty()) {
        // The parent drops its write end so that read_line sees end of file once the child closes
        // its stdout.
        close(pipe_fds[1]);
        stdout_pipe_ = pipe_fds[0];
    }
}

Process::~Process() {
    stop();
    if (stdout_pipe_ >= 0) close(stdout_pipe_);
}

std::string Process::read_line() {
    std::string line;
    char c;
    while (stdout_pipe_ >= 0 && read(stdout_pipe_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
}

std::optional<int> Process::wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!status_) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // A death by signal maps to 128 + the number; SIGTERM (15) gives 143.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status_;
}

bool Process::running() {
    return !wait(std::chrono::milliseconds(0)).has_value();
}

void Process::signal(int signal_number) {
    if (running()) kill(pid_, signal_number);
}

void Process::stop() {
    if (pid_ <= 0 || status_) return;
    kill(pid_, SIGTERM);
    if (!wait(std::chrono::seconds(10))) {
        // The whole group: a stuck web view leaves helper processes behind.
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        wait(std::chrono::seconds(10));
    }
}

}  // namespace cpt::e2e
