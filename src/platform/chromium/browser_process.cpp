#include "platform/chromium/browser_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace cpt::platform::chromium {

namespace {

// Descriptors the browser reads commands from and writes messages to.
constexpr int kCommandsFd = 3;
constexpr int kMessagesFd = 4;
// Above every descriptor the child keeps, so that moving one onto 3 or 4 never overwrites the
// other.
constexpr int kParkedCommandsFd = 100;
constexpr int kParkedMessagesFd = 101;

constexpr auto kCloseGrace = std::chrono::seconds(5);

bool exited(pid_t pid) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    return done == pid || (done < 0 && errno == ECHILD);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_browser(const std::vector<char*>& argv, int commands, int messages,
                               pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The shell may have died before the signal was armed.
    if (getppid() != parent) _exit(1);
    if (dup2(commands, kParkedCommandsFd) < 0 || dup2(messages, kParkedMessagesFd) < 0) _exit(1);
    if (dup2(kParkedCommandsFd, kCommandsFd) < 0 || dup2(kParkedMessagesFd, kMessagesFd) < 0)
        _exit(1);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    // Everything else the shell holds (its bus connections, its log file) stays with the shell.
    for (int fd = kMessagesFd + 1; fd < 1024; ++fd) close(fd);
    // The shell ignores or handles some signals; the browser starts with the defaults.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

}  // namespace

Result<std::unique_ptr<BrowserProcess>> BrowserProcess::start(const std::vector<std::string>& args,
                                                              DevToolsPipe::Handlers handlers) {
    int commands[2];
    int messages[2];
    if (pipe2(commands, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
    if (pipe2(messages, O_CLOEXEC) != 0) {
        close(commands[0]);
        close(commands[1]);
        return fail(std::string("pipe: ") + std::strerror(errno));
    }
    std::vector<std::string> owned = args;
    std::vector<char*> argv;
    for (std::string& arg : owned) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) exec_browser(argv, commands[0], messages[1], parent);
    close(commands[0]);
    close(messages[1]);
    if (pid < 0) {
        close(commands[1]);
        close(messages[0]);
        return fail(std::string("cannot start the browser: ") + std::strerror(errno));
    }
    auto pipe = std::make_unique<DevToolsPipe>(commands[1], messages[0], std::move(handlers));
    return std::unique_ptr<BrowserProcess>(new BrowserProcess(pid, std::move(pipe)));
}

BrowserProcess::~BrowserProcess() {
    pipe_->stop_listening();
    if (exited(pid_)) return;
    if (pipe_->open()) {
        pipe_->send("Browser.close", nlohmann::json::object());
        const auto deadline = std::chrono::steady_clock::now() + kCloseGrace;
        // The pipe drains on the main loop, which is not running here; push what waits.
        while (std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            if (exited(pid_)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

}  // namespace cpt::platform::chromium
