#include "e2e/support/pulse_audio.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "e2e/support/wait.h"

namespace cpt::e2e {

namespace fs = std::filesystem;

PulseAudio::PulseAudio(Session& session) : folder_(session.home().parent_path() / "pulse") {
    // The server keeps its cookie and state under its own home, outside the session's, where
    // tests look for what the shell wrote.
    fs::create_directories(folder_ / "home");
    const fs::path runtime = session.environment.at("XDG_RUNTIME_DIR");
    const fs::path socket = runtime / "pulse" / "native";
    fs::create_directories(socket.parent_path());
    fs::permissions(socket.parent_path(), fs::perms::owner_all, fs::perm_options::replace);

    // No default script (-n): only these modules, none that looks for hardware, the desktop or
    // other servers. Anonymous access spares the shell the server's cookie.
    const fs::path script = folder_ / "server.pa";
    std::ofstream(script) << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                          << socket.string() << "\n"
                          << "load-module module-null-sink sink_name=cpt_test_output\n"
                          << "load-module module-remap-source source_name=" << kSourceName
                          << " master=cpt_test_output.monitor\n"
                          << "set-default-source " << kSourceName << "\n";

    std::map<std::string, std::string> environment = session.environment;
    environment["HOME"] = (folder_ / "home").string();
    environment["XDG_CONFIG_HOME"] = (folder_ / "home" / ".config").string();
    environment["XDG_STATE_HOME"] = (folder_ / "home" / ".local" / "state").string();
    environment.erase("DISPLAY");
    // CI runs as root: a per-user server then only warns, as long as it is told not to be the
    // system-wide one and never to leave on its own (it would when idle, or when a client asks).
    daemon_ = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/pulseaudio", "--daemonize=no", "--system=false",
                                 "--disallow-exit", "--exit-idle-time=-1", "--use-pid-file=false",
                                 "-n", "--file=" + script.string(), "--log-target=stderr"},
        environment, folder_ / "server.out", folder_ / "server.err");

    session.environment["PULSE_SERVER"] = "unix:" + socket.string();
    client_environment_ = environment;
    client_environment_["PULSE_SERVER"] = session.environment["PULSE_SERVER"];
    const bool answers = wait_until([&] {
        if (!daemon_->running()) return true;
        return pactl({"get-default-source"}) == std::vector<std::string>{kSourceName};
    });
    if (!answers || !daemon_->running())
        throw std::runtime_error("the sound server did not start:\n" + log_text());
}

PulseAudio::~PulseAudio() = default;

std::vector<std::string> PulseAudio::pactl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/pactl"};
    argv.insert(argv.end(), args.begin(), args.end());
    Process query(argv, client_environment_, fs::path(), folder_ / "pactl.err");
    std::vector<std::string> lines;
    for (std::string line = query.read_line(); !line.empty(); line = query.read_line())
        lines.push_back(line);
    query.wait(kPatience);
    return lines;
}

// Short listings are tab-separated and start with the index; a recording stream names its
// source by index.
bool PulseAudio::recording() {
    std::string source_index;
    for (const std::string& line : pactl({"list", "short", "sources"})) {
        std::istringstream fields(line);
        std::string index, name;
        if (std::getline(fields, index, '\t') && std::getline(fields, name, '\t') &&
            name == kSourceName)
            source_index = index;
    }
    if (source_index.empty()) return false;
    for (const std::string& line : pactl({"list", "short", "source-outputs"})) {
        std::istringstream fields(line);
        std::string index, source;
        if (std::getline(fields, index, '\t') && std::getline(fields, source, '\t') &&
            source == source_index)
            return true;
    }
    return false;
}

std::string PulseAudio::log_text() const {
    std::ifstream file(folder_ / "server.err");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace cpt::e2e
