#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/process.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {

// Everything one end-to-end test runs in: a temporary home with its own base directories, a
// private session bus, the test web server, and a default browser that only writes down what it
// was asked to open. The display is the one of the test run.
class Session {
  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::filesystem::path& home() const { return home_; }
    int port() const { return port_; }
    // http://127.0.0.1:<port>, the app URL the shell is started on unless a test says otherwise.
    std::string origin() const;
    // The same server under another origin: http://localhost:<port>.
    std::string other_origin() const;

    // The environment the shell starts with; tests may change it before launching.
    std::map<std::string, std::string> environment;
    // The executable that launch() starts; tests of an installed shell change it.
    std::filesystem::path executable = CPT_E2E_EXECUTABLE;

    // Starts the shell with these arguments after the executable's own path.
    std::unique_ptr<Process> launch(const std::vector<std::string>& args = {});
    std::string stdout_text(const Process& process) const;
    std::string stderr_text(const Process& process) const;

    // Runs `script` (the body of an async function) in the page that the driver runs in and
    // gives its answer: {"ok":true,"value":...} or {"ok":false,"error":"..."}. Nothing when the
    // page does not answer in time.
    std::optional<nlohmann::json> eval(const std::string& script,
                                       std::chrono::seconds limit = kPatience);

    // Every request the test server got, in order: {"method","path","headers"}.
    std::vector<nlohmann::json> requests() const;
    bool wait_for_request(const std::string& path, std::chrono::milliseconds limit = kPatience);
    // Addresses handed to the default browser, in order.
    std::vector<std::string> opened() const;

    // Shell log lines, from the log file in the temporary home.
    std::filesystem::path log_file() const;
    std::string log_text() const;
    // All files and folders under the temporary home that the session did not create itself.
    std::vector<std::filesystem::path> created_under_home() const;

    // Ends the session bus, as a crash of the desktop's bus would; bus clients lose their
    // connection. start_bus() brings a new one up at the same address.
    void stop_bus();
    void start_bus();

  private:
    void start_server();
    void install_default_browser();

    std::filesystem::path root_;
    std::filesystem::path home_;
    std::vector<std::filesystem::path> own_paths_;
    std::unique_ptr<Process> bus_;
    std::unique_ptr<Process> server_;
    int port_ = 0;
    int launches_ = 0;
    std::map<pid_t, int> launch_numbers_;
};

}  // namespace cpt::e2e
