/*
 * Sets up a throwaway desktop session for one end-to-end test and answers questions about what
 * happened in it. The constructor makes a private root folder from mkdtemp, with a home and its
 * XDG folders inside. It builds a fresh environment, starts a private D-Bus daemon and the Python
 * test server, and installs a recording default browser, all in that order. Launched shells, the
 * server's request log and the browser's record all write files under the root. The query methods
 * re-read those files on each call. The destructor stops both processes and deletes the root
 * unless CPT_E2E_KEEP is set.
 */
#include "e2e/support/session.h"

#include <curl/curl.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "e2e/support/engine.h"
#include "e2e/support/x11_windows.h"

namespace cpt::e2e {

namespace fs = std::filesystem;

namespace {

// A missing file gives an empty string, so the readers below see no entries instead of failing.
std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string inherited(const char* name, const std::string& fallback = "") {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// curl write callback that appends each chunk to the std::string passed as WRITEDATA. Returning
// the full byte count tells curl every byte was taken; a smaller count would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

Session::Session() {
    hold_display();
    std::string pattern = (fs::temp_directory_path() / "cpt-e2e-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place, so `pattern` then holds the unique
    // folder's name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    home_ = root_ / "home";
    for (const char* dir : {".config", ".local/share", ".local/state", ".cache", "runtime"})
        fs::create_directories(home_ / dir);
    // XDG_RUNTIME_DIR must be reachable by its owner only, so its mode is replaced outright with
    // 0700.
    fs::permissions(home_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);

    // Built from scratch, so the shell sees nothing of the test runner's settings except PATH and
    // DISPLAY. PATH falls back to /usr/bin:/bin and DISPLAY to empty when unset.
    environment = {
        {"HOME", home_.string()},
        {"XDG_CONFIG_HOME", (home_ / ".config").string()},
        {"XDG_DATA_HOME", (home_ / ".local/share").string()},
        {"XDG_STATE_HOME", (home_ / ".local/state").string()},
        {"XDG_CACHE_HOME", (home_ / ".cache").string()},
        {"XDG_RUNTIME_DIR", (home_ / "runtime").string()},
        {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
        {"PATH", inherited("PATH", "/usr/bin:/bin")},
        {"DISPLAY", inherited("DISPLAY")},
        {"LANG", "C.UTF-8"},
        {"GDK_BACKEND", "x11"},
        {"NO_AT_BRIDGE", "1"},
        {"GIO_USE_VFS", "local"},
    };
    // Order matters: the bus comes first so the server and every later launch inherit
    // DBUS_SESSION_BUS_ADDRESS. The server must run before origin() has a port to report.
    start_bus();
    start_server();
    install_default_browser();
    environment["CPT_DESKTOP_APP_URL"] = origin();
    environment["CPT_DESKTOP_ENGINE"] = engine();
    // Snapshot of everything the session itself put under home, browser files included.
    // created_under_home() leaves these out.
    for (const auto& entry : fs::recursive_directory_iterator(home_))
        own_paths_.push_back(entry.path());
}

Session::~Session() {
    // The server goes before the bus. The error_code overload keeps a failed removal from throwing
    // out of the destructor.
    server_.reset();
    bus_.reset();
    std::error_code ignored;
    if (!std::getenv("CPT_E2E_KEEP")) fs::remove_all(root_, ignored);
}

// A fixed address, so that a bus started again is found where clients look for it.
void Session::start_bus() {
    bus_ = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                 "--print-address=1",
                                 "--address=unix:path=" + (root_ / "bus").string()},
        environment, fs::path(), root_ / "bus.err");
    // With --print-address=1 the daemon writes its address as its first output line. An empty line
    // means it exited before printing.
    std::string address = bus_->read_line();
    if (address.empty()) throw std::runtime_error("the private session bus did not start");
    environment["DBUS_SESSION_BUS_ADDRESS"] = address;
}

void Session::stop_bus() {
    bus_.reset();
    std::error_code ignored;
    // The daemon leaves its socket file behind, and a Unix socket cannot be bound to an existing
    // path. Removing it lets start_bus() listen at the same address again.
    fs::remove(root_ / "bus", ignored);
}

void Session::start_server() {
    server_ = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/python3", CPT_E2E_SUPPORT_DIR "/test_server.py",
                                 "--root", CPT_E2E_PAGES_DIR, "--record",
                                 (root_ / "requests.jsonl").string()},
        environment, fs::path(), root_ / "server.err");
    // The server announces its port as its first line; std::stoi throws if that line is not a
    // number.
    std::string port = server_->read_line();
    if (port.empty()) throw std::runtime_error("the test server did not start");
    port_ = std::stoi(port);
}

// A desktop entry that is the default handler for web, mail and phone addresses and writes down
// each address it is given, one per line.
void Session::install_default_browser() {
    fs::path recorder = root_ / "record-open.sh";
    // The script appends its first argument to opened.txt, one line per call, which opened() reads
    // back. The default replace option makes it mode 0700.
    write_file(recorder,
               "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (root_ / "opened.txt").string() + "'\n");
    fs::permissions(recorder, fs::perms::owner_all);
    write_file(home_ / ".local/share/applications/cpt-test-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + recorder.string() +
                   " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"
                   "x-scheme-handler/mailto;x-scheme-handler/tel;\n");
    // mimeapps.list in XDG_CONFIG_HOME makes the entry above the default for all four schemes.
    write_file(home_ / ".config/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/http=cpt-test-browser.desktop\n"
               "x-scheme-handler/https=cpt-test-browser.desktop\n"
               "x-scheme-handler/mailto=cpt-test-browser.desktop\n"
               "x-scheme-handler/tel=cpt-test-browser.desktop\n");
}

std::string Session::origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}
std::string Session::other_origin() const {
    // Same server and port under another host name, so the page sees it as a different origin.
    return "http://localhost:" + std::to_string(port_);
}

std::unique_ptr<Process> Session::launch(const std::vector<std::string>& args) {
    std::vector<std::string> argv{executable.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Numbers start at 1 and name the launch-N.out and launch-N.err files. They are keyed by pid
    // so stdout_text() and stderr_text() can find them from a Process.
    int number = ++launches_;
    auto process = std::make_unique<Process>(argv, environment,
                                             root_ / ("launch-" + std::to_string(number) + ".out"),
                                             root_ / ("launch-" + std::to_string(number) + ".err"));
    launch_numbers_[process->pid()] = number;
    return process;
}

std::string Session::stdout_text(const Process& process) const {
    // at() throws std::out_of_range for a process that this session did not launch.
    return read_file(root_ /
                     ("launch-" + std::to_string(launch_numbers_.at(process.pid())) + ".out"));
}

std::string Session::stderr_text(const Process& process) const {
    return read_file(root_ /
                     ("launch-" + std::to_string(launch_numbers_.at(process.pid())) + ".err"));
}

std::optional<nlohmann::json> Session::eval(const std::string& script, std::chrono::seconds limit) {
    // The server is told the limit, and curl waits 10 s longer. For example, limit 60 gives curl
    // 70 s, so the server's own timeout answer arrives before curl gives up.
    std::string url = origin() + "/control/eval?timeout=" + std::to_string(limit.count());
    std::string answer;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, script.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(limit.count() + 10));
    CURLcode done = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // A transport failure, a non-200 status or a body that is not JSON all come back as nullopt.
    if (done != CURLE_OK || status != 200) return std::nullopt;
    nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::vector<nlohmann::json> Session::requests() const {
    std::vector<nlohmann::json> entries;
    std::istringstream lines(read_file(root_ / "requests.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        // Lines that do not parse are skipped, such as a line the server is still writing.
        if (!entry.is_discarded()) entries.push_back(std::move(entry));
    }
    return entries;
}

bool Session::wait_for_request(const std::string& path, std::chrono::milliseconds limit) {
    return wait_until(
        [&] {
            // Each poll re-reads the whole record file, so a request logged between polls is still
            // found.
            for (const auto& entry : requests())
                if (entry["path"] == path) return true;
            return false;
        },
        limit);
}

std::vector<std::string> Session::opened() const {
    std::vector<std::string> urls;
    std::istringstream lines(read_file(root_ / "opened.txt"));
    for (std::string line; std::getline(lines, line);) urls.push_back(line);
    return urls;
}

fs::path Session::log_file() const {
    return home_ / ".local/state/com.counselport.desktop/counselport-desktop.log";
}

std::string Session::log_text() const {
    return read_file(log_file());
}

std::vector<fs::path> Session::created_under_home() const {
    std::vector<fs::path> created;
    for (const auto& entry : fs::recursive_directory_iterator(home_)) {
        if (std::find(own_paths_.begin(), own_paths_.end(), entry.path()) == own_paths_.end())
            created.push_back(entry.path());
    }
    return created;
}

}  // namespace cpt::e2e
