#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/chromium/devtools_pipe.h"
#include "result.h"

namespace cpt::platform::chromium {

// One browser process owned by the shell: started with the protocol pipe on descriptors 3 and
// 4, its output thrown away, and ended with the shell, a killed shell included (the pipe's end
// of file, and the parent-death signal).
class BrowserProcess {
  public:
    static Result<std::unique_ptr<BrowserProcess>> start(
        const std::vector<std::string>& args,
        const std::vector<std::pair<std::string, std::string>>& environment,
        DevToolsPipe::Handlers handlers);
    // Asks the browser to close (it writes its profile), waits a short while, then kills it.
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    DevToolsPipe& pipe() { return *pipe_; }
    pid_t pid() const { return pid_; }

  private:
    BrowserProcess(pid_t pid, std::unique_ptr<DevToolsPipe> pipe)
        : pid_(pid), pipe_(std::move(pipe)) {}

    pid_t pid_;
    std::unique_ptr<DevToolsPipe> pipe_;
};

}  // namespace cpt::platform::chromium
