#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/process.h"
#include "e2e/support/session.h"

namespace cpt::e2e {

// A private sound server for one session, so that pages can open a microphone on a machine
// without sound hardware: a silent output whose monitor, through a capture source of its own,
// is the default source. It listens in the session's runtime folder, and the session's
// environment points the shell at it; start it before the shell.
class PulseAudio {
  public:
    // Throws when the server does not start or does not answer.
    explicit PulseAudio(Session& session);
    ~PulseAudio();
    PulseAudio(const PulseAudio&) = delete;
    PulseAudio& operator=(const PulseAudio&) = delete;

    // The name of the default capture source.
    static constexpr const char* kSourceName = "cpt_test_microphone";
    // Whether some client of the server records from its default source right now.
    bool recording();
    // The server's own log, for failure messages.
    std::string log_text() const;

  private:
    // The lines that pactl prints for `args`.
    std::vector<std::string> pactl(const std::vector<std::string>& args);

    std::map<std::string, std::string> client_environment_;
    std::filesystem::path folder_;
    std::unique_ptr<Process> daemon_;
};

}  // namespace cpt::e2e
