/*
 * Tests the update check against a local HTTPS server that serves a manifest. A check reads the
 * manifest, compares its version with 0.1.0, logs "desktop update available" on the shell target,
 * calls the installer and then restarts, either directly or through when_no_call_active.
 * UpdateChecker runs checks in the background: check_for_app_updates returns false while a check
 * runs, while an installed release waits for its restart, or after stop_and_wait. A failed
 * background check is logged as a shell warning.
 */
#include "updates/update_check.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>

#include "feed_log_recorder.h"
#include "support/https_server.h"

namespace cpt::updates {
namespace {

using cpt::testing::FeedLogRecorder;
using cpt::testing::HttpsServer;
using logging::Level;
using nlohmann::json;

// Records every version it is asked to install, even when it then fails with the message in
// failure. The mutex guards the list because background checks call it from another thread.
class RecordingInstaller : public UpdateInstaller {
  public:
    Result<void> download_and_install(const UpdateRecord& update) override {
        std::lock_guard lock(mutex);
        installed.push_back(update.version);
        if (failure) return fail(*failure);
        return success();
    }

    std::mutex mutex;
    std::vector<std::string> installed;
    std::optional<std::string> failure;
};

// Only the version matters here; RecordingInstaller never uses the url or the signature.
json manifest(const std::string& version) {
    return {{"version", version},
            {"url", "https://releases.example/package.tar.gz"},
            {"signature", "c2lnbmF0dXJl"}};
}

class UpdateCheck : public ::testing::Test {
  protected:
    // Trusts the test CA once for the whole suite, so the HttpsServer's certificate is accepted.
    static void SetUpTestSuite() { cpt::testing::trust_test_ca(); }

    UpdateCheckSettings settings() {
        UpdateCheckSettings settings;
        settings.config = {{server_.url("/latest.json")}, "key"};
        settings.running_version = "0.1.0";
        settings.target = {"darwin", "aarch64", "app"};
        settings.locate_bundle = [] {
            return Result<std::filesystem::path>("/Applications/C.app");
        };
        settings.installer = installer_;
        // Counts restarts atomically because a background check may restart from its own thread.
        settings.restart = [this] { ++restarts_; };
        settings.log = log_.sink();
        return settings;
    }

    std::vector<std::string> shell_lines(Level level) const {
        return log_.messages(level, logging::kShellTarget);
    }

    // True only for exactly one restart, so a doubled restart also fails.
    bool restarted() const { return restarts_ == 1; }

    HttpsServer server_;
    FeedLogRecorder log_;
    std::shared_ptr<RecordingInstaller> installer_ = std::make_shared<RecordingInstaller>();
    std::atomic<int> restarts_ = 0;
};

TEST_F(UpdateCheck, ANewerReleaseIsAnnouncedInstalledAndRestartedInto) {
    // The manifest says "v0.2.0" but the log line and the installer both get "0.2.0", so a leading
    // v is accepted and dropped.
    server_.set_route("/latest.json", {200, manifest("v0.2.0").dump(), {}});
    auto outcome = run_update_check(settings());
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(shell_lines(Level::Info),
              std::vector<std::string>{"desktop update available: 0.2.0"});
    EXPECT_EQ(installer_->installed, std::vector<std::string>{"0.2.0"});
    EXPECT_TRUE(restarted());
}

TEST_F(UpdateCheck, NothingNewerMeansNoShellLineNoInstallNoRestart) {
    // An equal version is not newer: the outcome holds no value, and nothing is logged, installed
    // or restarted.
    server_.set_route("/latest.json", {200, manifest("0.1.0").dump(), {}});
    auto outcome = run_update_check(settings());
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_FALSE(outcome->has_value());
    EXPECT_TRUE(shell_lines(Level::Info).empty());
    EXPECT_TRUE(installer_->installed.empty());
    EXPECT_FALSE(restarted());
}

// The announcement is logged before the install is attempted, and the installer's error is
// returned unchanged as the outcome's error.
TEST_F(UpdateCheck, AFailedInstallComesAfterTheAnnouncementAndDoesNotRestart) {
    server_.set_route("/latest.json", {200, manifest("0.2.0").dump(), {}});
    installer_->failure = "The signature verification failed";
    auto outcome = run_update_check(settings());
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "The signature verification failed");
    EXPECT_EQ(shell_lines(Level::Info),
              std::vector<std::string>{"desktop update available: 0.2.0"});
    EXPECT_FALSE(restarted());
}

// With the gate set, run_update_check returns after installing and hands over the restart instead
// of performing it; calling the held function restarts.
TEST_F(UpdateCheck, TheRestartWaitsForTheCallGate) {
    server_.set_route("/latest.json", {200, manifest("0.2.0").dump(), {}});
    std::function<void()> held_restart;
    auto gated = settings();
    gated.when_no_call_active = [&](std::function<void()> restart) {
        held_restart = std::move(restart);
    };
    ASSERT_TRUE(run_update_check(gated).ok());
    EXPECT_EQ(installer_->installed.size(), 1u);
    EXPECT_FALSE(restarted());
    ASSERT_TRUE(held_restart);
    held_restart();  // the call ended
    EXPECT_TRUE(restarted());
}

// With no endpoints the request is still accepted; the failure arrives later from the background
// thread, and wait_for blocks until that warning is logged.
TEST_F(UpdateCheck, BackgroundCheckLogsItsFailure) {
    auto without_endpoints = settings();
    without_endpoints.config.endpoints.clear();
    EXPECT_TRUE(check_for_app_updates(UpdateChecker(std::move(without_endpoints))));
    EXPECT_EQ(log_.wait_for(Level::Warn, logging::kShellTarget),
              "desktop update check failed: Updater does not have any endpoints set.");
}

// locate_bundle blocks on the shared future, which keeps the first check running until release is
// set.
TEST_F(UpdateCheck, ARequestWhileACheckRunsIsIgnored) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto blocking = settings();
    blocking.locate_bundle = [released] {
        released.wait();
        return Result<std::filesystem::path>(
            fail("Failed to determine updater package extract path."));
    };
    const UpdateChecker checker(std::move(blocking));

    EXPECT_TRUE(check_for_app_updates(checker));
    EXPECT_FALSE(check_for_app_updates(checker));  // the first one is still looking for the bundle
    release.set_value();
    EXPECT_EQ(log_.wait_for(Level::Warn, logging::kShellTarget),
              "desktop update check failed: Failed to determine updater package extract path.");
    EXPECT_EQ(shell_lines(Level::Warn).size(), 1u);

    // Once the check has ended the next request runs.
    EXPECT_TRUE(check_for_app_updates(checker));
    // Waits until there are two warnings, so the count below sees the second check's failure.
    log_.wait_for(Level::Warn, logging::kShellTarget, 2);
    EXPECT_EQ(shell_lines(Level::Warn).size(), 2u);
}

// The shell stops its checks before it exits: a check waiting on a feed that never answers ends
// at once, logs while the logger still exists, and no later request starts another.
TEST_F(UpdateCheck, StoppingEndsARunningCheckAndRefusesLaterOnes) {
    // Port 0 from the zeroed address lets the system choose; getsockname then reads the chosen
    // port. The socket never accepts or answers, so the TLS handshake hangs.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 4), 0);  // connections complete, but nothing ever answers
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    auto waiting = settings();
    waiting.config.endpoints = {"https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
                                "/latest.json"};
    const UpdateChecker checker(std::move(waiting));

    EXPECT_TRUE(check_for_app_updates(checker));
    // Waiting for the updater's debug line makes sure the check is in flight before it is stopped.
    log_.wait_for(Level::Debug, kUpdaterLogTarget);  // "checking for updates …"
    checker.stop_and_wait();
    // The stopped check logs exactly one warning, and it ends with the transfer-stopped message.
    const auto warnings = shell_lines(Level::Warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].ends_with(kTransferStoppedMessage)) << warnings[0];
    EXPECT_FALSE(check_for_app_updates(checker));
    close(silent);
}

TEST_F(UpdateCheck, AnInstalledReleaseWaitingForItsRestartIgnoresFurtherRequests) {
    server_.set_route("/latest.json", {200, manifest("0.2.0").dump(), {}});
    // The promise is shared because the settings copy the lambda. A promise can be fulfilled only
    // once, so the gate must be reached only once.
    auto gate = std::make_shared<std::promise<std::function<void()>>>();
    auto gated = settings();
    gated.when_no_call_active = [gate](std::function<void()> restart) {
        gate->set_value(std::move(restart));
    };
    const UpdateChecker checker(std::move(gated));

    EXPECT_TRUE(check_for_app_updates(checker));
    auto held = gate->get_future();
    // Bounds the wait at 30 seconds so that a check which never installs fails the test instead of
    // hanging.
    ASSERT_EQ(held.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The release is installed but not yet restarted into, so a new request is refused.
    EXPECT_FALSE(check_for_app_updates(checker));
    held.get()();
    EXPECT_TRUE(restarted());
    EXPECT_EQ(installer_->installed.size(), 1u);
}

}  // namespace
}  // namespace cpt::updates
