#include "platform/chromium/browser_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
[[noreturn]] void exec_browser(const std::vector<char*>& argv, const std::vector<char*>& envp,
                               int commands, int messages, pid_t parent) {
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
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

}  // namespace

// The shell's environment with `overrides` in place of variables of the same name; built before
// the fork, since the child may not allocate.
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text(*entry);
        std::string_view name = text.substr(0, text.find('='));
        bool replaced = std::any_of(overrides.begin(), overrides.end(),
                                    [&](const auto& pair) { return pair.first == name; });
        if (!replaced) entries.emplace_back(text);
    }
    for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
    return entries;
}

Result<std::unique_ptr<BrowserProcess>> BrowserProcess::start(
    const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& environment,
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
    std::vector<std::string> owned_environment = environment_with(environment);
    std::vector<char*> envp;
    for (std::string& entry : owned_environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) exec_browser(argv, envp, commands[0], messages[1], parent);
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
    // A browser whose last window the user closed is already on its way out, writing its
    // profile: it gets the same time to finish as one asked to close.
    pipe_->send("Browser.close", nlohmann::json::object());
    const auto deadline = std::chrono::steady_clock::now() + kCloseGrace;
    while (!exited(pid_)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace cpt::platform::chromium
