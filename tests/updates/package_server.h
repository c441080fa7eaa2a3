#pragma once

// Starts tests/support/package_server.py on a free local port for the life of the object, over
// TLS with a certificate of the test CA (trust_test_ca makes the updater trust it).

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "package_fixtures.h"
#include "support/https_server.h"

extern char** environ;

namespace cpt::testing {

class PackageServer {
  public:
    // Serves the files of `root`.
    explicit PackageServer(const fs::path& root) : port_file_(root / "server.port") {
        const std::string script = CPT_SOURCE_DIR "/tests/support/package_server.py";
        const std::string root_text = root.string();
        const std::string port_text = port_file_.string();
        const auto certificate = trusted_server_certificate();
        const std::string cert = certificate.cert.string();
        const std::string key = certificate.key.string();
        // posix_spawnp needs a null-terminated argument vector; the pointers refer to the local
        // strings above, which stay alive until the spawn call returns.
        const char* argv[] = {"python3",     script.c_str(),    "--root", root_text.c_str(),
                              "--port-file", port_text.c_str(), "--cert", cert.c_str(),
                              "--key",       key.c_str(),       nullptr};
        if (posix_spawnp(&pid_, "python3", nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            ADD_FAILURE() << "could not start the package server";
            return;
        }
        // Polls at most 200 times, 25 ms apart, so it waits about 5 seconds for the script to
        // write its port.
        for (int attempt = 0; attempt < 200 && !fs::exists(port_file_); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        port_ = std::stoi(read_file(port_file_));
    }
    // pid_ stays -1 when spawning failed, so only a started child is signalled; waitpid reaps it
    // so no zombie process remains.
    ~PackageServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Copies are deleted because two objects holding one pid would each kill and wait for the same
    // child.
    PackageServer(const PackageServer&) = delete;
    PackageServer& operator=(const PackageServer&) = delete;

    std::string url(std::string_view path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

  private:
    fs::path port_file_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace cpt::testing
