// What pages may capture, run for real: the app's own page takes the desktop's microphone without
// a prompt, frames of other origins and requests of other kinds are turned down, and nothing ever
// asks the user.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/pulse_audio.h"
#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"
#include "e2e/support/x11_windows.h"

namespace cpt::e2e {
namespace {

using nlohmann::json;

class PermissionsTest : public ShellTest {
  protected:
    // The app on the capture page, with a microphone on the desktop.
    void start_with_microphone() {
        sound = std::make_unique<PulseAudio>(session);
        session.environment["CPT_DESKTOP_APP_URL"] = session.origin() + "/capture.html";
        start_watching_windows();
    }

    void start_watching_windows() {
        start();
        windows_at_start = viewable_window_titles(shell->pid());
    }

    // A prompt or picker would be a window of its own.
    void expect_no_prompt() { EXPECT_EQ(viewable_window_titles(shell->pid()), windows_at_start); }

    void TearDown() override {
        // The shell goes first, so that it never sees the sound server leave.
        if (shell) shell->stop();
        sound.reset();
    }

    std::unique_ptr<PulseAudio> sound;
    std::vector<std::string> windows_at_start;
};

TEST_F(PermissionsTest, TheAppsPageRecordsFromTheDesktopsMicrophoneWithoutAPrompt) {
    ASSERT_NO_FATAL_FAILURE(start_with_microphone());
    // The page can see beforehand that it will not be asked.
    EXPECT_EQ(page("return (await navigator.permissions.query({ name: 'microphone' })).state;"),
              "granted");
    json track = page(
        "const stream = await navigator.mediaDevices.getUserMedia({ audio: true });"
        "window.heldStream = stream;"
        "return stream.getAudioTracks().map((track) =>"
        "    ({ kind: track.kind, state: track.readyState, label: track.label }));");
    ASSERT_TRUE(track.is_array() && track.size() == 1) << track.dump();
    EXPECT_EQ(track[0]["kind"], "audio");
    EXPECT_EQ(track[0]["state"], "live");
    EXPECT_NE(track[0]["label"], "") << "a granted microphone has a name";
    EXPECT_TRUE(wait_until([&] { return sound->recording(); }))
        << "the sound server has no stream from its microphone\n"
        << sound->log_text();
    expect_no_prompt();

    // The page lets go of the microphone when it is done with it.
    EXPECT_EQ(page("window.heldStream.getTracks().forEach((track) => track.stop());"
                   "return window.heldStream.getAudioTracks()[0].readyState;"),
              "ended");
    EXPECT_TRUE(wait_until([&] { return !sound->recording(); }));
}

struct FrameCase {
    const char* what;
    json frame;
    bool granted;
};

// Frames of another http(s) origin never load in the main window (the navigation rule hands
// them to the browser); the frames of other origins that do load are opaque ones. Frames that
// the page itself delegates capture to (allow="microphone *") are not covered: an engine that
// does not say which frame asks judges their requests as the page's.
TEST_F(PermissionsTest, OnlyFramesOfTheAppsOwnOriginGetTheMicrophone) {
    ASSERT_NO_FATAL_FAILURE(start_with_microphone());
    const FrameCase table[] = {
        {"a frame of the page's own origin", {{"document", "srcdoc"}}, true},
        {"a sandboxed frame", {{"document", "srcdoc"}, {"sandbox", "allow-scripts"}}, false},
        {"a data: frame", {{"document", "data"}}, false},
    };
    for (const auto& [what, frame, granted] : table) {
        SCOPED_TRACE(what);
        json answer = page("return await window.askFromFrame(" + frame.dump() + ");");
        ASSERT_TRUE(answer.is_object()) << answer.dump();
        EXPECT_EQ(answer["granted"], granted) << answer.dump();
        if (granted) {
            EXPECT_EQ(answer["origin"], session.origin());
            EXPECT_EQ(answer["state"], "live");
        } else {
            EXPECT_EQ(answer["origin"], "null");
            // A refusal, not a missing device; an engine may also leave capture out of such a
            // document altogether.
            if (answer["capture"] == true) {
                EXPECT_TRUE(answer["error"] == "NotAllowedError" ||
                            answer["error"] == "SecurityError")
                    << answer.dump();
            }
        }
        expect_no_prompt();
    }
}

// Refusing every other kind of request must not take away what a browser tab never asks about:
// a copy button writes to the clipboard on the user's click.
TEST_F(PermissionsTest, TheAppsCopyButtonStillWritesToTheClipboard) {
    start_watching_windows();
    page(
        "const button = document.createElement('button');"
        "button.style = 'position:fixed;inset:0;width:100%;height:100%';"
        "button.onclick = () => navigator.clipboard.writeText('copied text').then("
        "  () => { window.copyResult = 'copied'; },"
        "  (error) => { window.copyResult = String(error); });"
        "document.body.appendChild(button);");
    auto window = main_window();
    ASSERT_TRUE(window);
    ASSERT_EQ(
        std::system(
            ("xdotool mousemove --window " + std::to_string(*window) + " 400 400 click 1").c_str()),
        0);
    EXPECT_TRUE(wait_until([&] { return page("return window.copyResult ?? null;") != nullptr; }));
    EXPECT_EQ(page("return window.copyResult;"), "copied");
    expect_no_prompt();
}

TEST_F(PermissionsTest, LocationIsDeniedWithoutAPrompt) {
    ASSERT_NO_FATAL_FAILURE(start_watching_windows());
    json answer = page(
        "return await new Promise((resolve) => navigator.geolocation.getCurrentPosition("
        "    () => resolve({ granted: true }),"
        "    (error) => resolve({ granted: false, code: error.code,"
        "                         denied: error.PERMISSION_DENIED })));");
    ASSERT_TRUE(answer.is_object()) << answer.dump();
    EXPECT_EQ(answer["granted"], false);
    EXPECT_EQ(answer["code"], answer["denied"]) << answer.dump();
    EXPECT_EQ(answer["code"], 1) << answer.dump();
    expect_no_prompt();
}

}  // namespace
}  // namespace cpt::e2e
