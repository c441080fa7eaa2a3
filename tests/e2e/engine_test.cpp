// The engine of the main window as a process of the shell: a call can start on it, nothing of it
// outlives the shell, and a browser that dies is started again once a minute at most.

#include "e2e/support/engine.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "e2e/support/pulse_audio.h"
#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

using nlohmann::json;

std::optional<pid_t> parent_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state;
    pid_t parent;
    if (!(rest >> state >> parent)) return std::nullopt;
    return parent;
}

std::string command_line(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every process below `ancestor`, at any depth.
std::set<pid_t> descendants(pid_t ancestor) {
    std::set<pid_t> found;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            pid_t pid = std::atoi(entry.path().filename().c_str());
            if (pid <= 0 || found.contains(pid)) continue;
            auto parent = parent_of(pid);
            if (parent && (*parent == ancestor || found.contains(*parent))) {
                found.insert(pid);
                grew = true;
            }
        }
    }
    return found;
}

bool alive(pid_t pid) {
    // A zombie has ended; only its parent's wait is missing.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    return line.substr(line.rfind(')') + 2, 1) != "Z";
}

// The browser the shell started: its child that speaks the protocol over the pipe.
std::optional<pid_t> browser_of(pid_t shell) {
    for (pid_t pid : descendants(shell))
        if (parent_of(pid) == shell &&
            command_line(pid).find("--remote-debugging-pipe") != std::string::npos)
            return pid;
    return std::nullopt;
}

class EngineTest : public ShellTest {};

TEST_F(EngineTest, APageOfTheAppStartsACallWithTheDesktopsMicrophone) {
    CPT_SKIP_ON_ENGINE("webkit", "this WebKitGTK build has no RTCPeerConnection");
    PulseAudio sound(session);
    session.environment["CPT_DESKTOP_APP_URL"] = session.origin() + "/capture.html";
    start();
    json offer = page(
        "const stream = await navigator.mediaDevices.getUserMedia({ audio: true });"
        "const connection = new RTCPeerConnection();"
        "stream.getTracks().forEach((track) => connection.addTrack(track, stream));"
        "const offer = await connection.createOffer();"
        "stream.getTracks().forEach((track) => track.stop());"
        "connection.close();"
        "return { type: offer.type, audio: offer.sdp.includes('m=audio') };");
    EXPECT_EQ(offer, (json{{"type", "offer"}, {"audio", true}}));
    shell->stop();
}

TEST_F(EngineTest, AKilledShellLeavesNoProcessOfItsEngineBehind) {
    start();
    std::set<pid_t> engine_processes = descendants(shell->pid());
    // The shell's own bus and opener helpers are not the engine's; whatever runs below the
    // shell must end with it.
    shell->signal(SIGKILL);
    EXPECT_EQ(shell->wait(kPatience), 128 + SIGKILL);
    EXPECT_TRUE(wait_until([&] {
        for (pid_t pid : engine_processes)
            if (alive(pid)) return false;
        return true;
    })) << "still running: "
        << [&] {
               std::string left;
               for (pid_t pid : engine_processes)
                   if (alive(pid)) left += command_line(pid).substr(0, 80) + "\n";
               return left;
           }();
}

TEST_F(EngineTest, ABrowserThatDiesComesBackOnceAndTheSecondTimeTheShellEnds) {
    CPT_SKIP_ON_ENGINE("webkit", "the engine runs in the shell's own process and has no browser");
    start();
    auto first = browser_of(shell->pid());
    ASSERT_TRUE(first);
    kill(*first, SIGKILL);
    // The window comes back on the app URL, and the page answers again.
    std::optional<pid_t> second;
    EXPECT_TRUE(wait_until([&] {
        second = browser_of(shell->pid());
        return second && *second != *first;
    }));
    EXPECT_TRUE(page_is_at(session.origin() + "/"));
    EXPECT_TRUE(main_window());
    EXPECT_TRUE(shell->running());
    EXPECT_NE(session.log_text().find(
                  "[ERROR] the browser of the main window ended unexpectedly; starting it again"),
              std::string::npos)
        << session.log_text();

    // Within the minute it dies again: the shell gives up.
    ASSERT_TRUE(second);
    kill(*second, SIGKILL);
    EXPECT_EQ(shell->wait(kPatience), 1);
    EXPECT_NE(session.log_text().find(
                  "[ERROR] the browser of the main window ended again within a minute; giving up"),
              std::string::npos)
        << session.log_text();
}

}  // namespace
}  // namespace cpt::e2e
