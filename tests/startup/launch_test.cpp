/*
 * Tests launch, which validates the app URL and sets up logging. It then registers platform
 * services on the FakeBuilder, claims the single instance, stores shared state, runs the
 * application and stops update checks. It also tests handle_run_event, which decides whether an
 * exit request goes through. The fixture's LaunchInputs callbacks record when the update check,
 * the interrupted-update repair and the stop happen, so tests can set these against the registered
 * services, created windows and log file.
 */
#include "startup/launch.h"

#include <gtest/gtest.h>

#include <sstream>

#include "config/app_state.h"
#include "platform/state.h"
#include "startup/setup_step.h"
#include "support/fake_environment.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"
#include "tray/tray_controller.h"

namespace cpt::startup {
namespace {

using platform::RunEvent;
using platform::Service;

class Launch : public ::testing::Test {
  protected:
    int launch_with(std::map<std::string, std::string> variables,
                    std::vector<std::string> args = {"/usr/bin/counselport-desktop"}) {
        // emplace keeps any HOME a test passes itself; otherwise the log folder lands under the
        // scratch home.
        variables.emplace("HOME", home.path().string());
        LaunchInputs inputs{std::move(args), testing::environment_of(std::move(variables)),
                            standard_error};
        // Reading the log at this moment shows what was written before the first update check.
        inputs.check_for_updates = [this](platform::App&) {
            log_at_update_check = testing::read_file(log_file);
            ++update_checks;
        };
        inputs.recover_interrupted_update = [this] {
            // The number of services already registered; 0 means the repair ran before any
            // registration.
            services_at_recovery.push_back(builder.services.size());
        };
        // Tests set self_update before launching to choose whether this copy updates itself.
        inputs.decide_self_update = [this] { return self_update; };
        inputs.stop_update_checks = [this](platform::StateRegistry&) {
            // Stays unset unless the launch calls the stop.
            stopped_with_windows = builder.app.created_windows.size();
        };
        return launch(builder, inputs);
    }

    std::string log_text() const { return testing::read_file(log_file); }

    // Restores "no logger" once the test is over, whatever the launch installed.
    testing::LogCapture restore_logger_afterwards;
    testing::ScratchFolder home;
    // The default state location under HOME, where the launch puts its log.
    std::filesystem::path log_folder = home.path() / ".local/state/com.counselport.desktop";
    std::filesystem::path log_file = log_folder / "counselport-desktop.log";
    testing::FakeBuilder builder;
    std::ostringstream standard_error;
    int update_checks = 0;
    std::string log_at_update_check;
    bool self_update = true;
    // Set once the launch stopped the update checks, after the event loop.
    std::optional<std::size_t> stopped_with_windows;
    // How many services were registered at each repair of an interrupted update.
    std::vector<std::size_t> services_at_recovery;
};

TEST_F(Launch, InvalidAppUrlWritesOneLineAndStartsNothing) {
    // Each bad URL gives exactly one line and exit code 1, even with CPT_DESKTOP_DEBUG set, so the
    // URL is checked before the diagnostics banner is written.
    const std::pair<std::string, std::string> table[] = {
        {"ftp://localhost/", "App URL must use http or https\n"},
        {"localhost", "Invalid CPT_DESKTOP_APP_URL: relative URL without a base\n"},
    };
    for (const auto& [value, line] : table) {
        std::ostringstream fresh;
        // Swapping in a fresh stream empties the capture, so each line is compared on its own.
        standard_error.swap(fresh);
        EXPECT_EQ(launch_with({{"CPT_DESKTOP_APP_URL", value}, {"CPT_DESKTOP_DEBUG", "1"}}), 1);
        EXPECT_EQ(standard_error.str(), line);  // no diagnostics banner either
    }
    // Nothing is registered, repaired, run or created, and no ~/.local exists, so the log folder
    // is made only after the URL passes.
    EXPECT_TRUE(builder.services.empty());
    EXPECT_TRUE(services_at_recovery.empty());
    EXPECT_FALSE(builder.ran);
    EXPECT_TRUE(builder.app.created_windows.empty());
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".local"));
}

TEST_F(Launch, RegistersServicesInOrderThenStateThenRunsTheApplication) {
    builder.exit_code_when_events_end = 7;
    EXPECT_EQ(launch_with({{"CPT_DESKTOP_APP_URL", " http://LOCALHOST:3000/app// "}},
                          {"/usr/bin/counselport-desktop", "counselport://join/1"}),
              7);

    EXPECT_EQ(builder.services,
              (std::vector<Service>{Service::GlobalShortcut, Service::Logging, Service::Opener,
                                    Service::SingleInstance, Service::DeepLink,
                                    Service::Notification, Service::Updater, Service::Process}));
    // A killed update is repaired before anything of the application runs.
    EXPECT_EQ(services_at_recovery, std::vector<std::size_t>{0});
    // The whole argument list, program path included, goes to the single-instance claim.
    EXPECT_EQ(builder.claimed_args,
              (std::vector<std::string>{"/usr/bin/counselport-desktop", "counselport://join/1"}));
    // The handler is set for later launches that hand their arguments over.
    EXPECT_TRUE(builder.second_instance_handler);

    auto state = builder.app.state().get<config::SharedAppState>();
    ASSERT_TRUE(state);
    EXPECT_EQ(*state->app_url(), "http://LOCALHOST:3000/app");
    // Diagnostics stay off without CPT_DESKTOP_DEBUG or --devtools.
    EXPECT_FALSE(*state->diagnostics());

    ASSERT_TRUE(builder.description);
    const auto& description = *builder.description;
    EXPECT_EQ(description.identifier, "com.counselport.desktop");
    EXPECT_EQ(description.product_name, "Counselport");
    EXPECT_EQ(description.deep_link_schemes, std::vector<std::string>{"counselport"});
    EXPECT_FALSE(description.page_scripts.empty());
    ASSERT_TRUE(description.assets);
    // The description serves assets, with /index.html as HTML.
    EXPECT_EQ(description.assets("/index.html").mime_type, "text/html");
    ASSERT_TRUE(description.commands);
    // A successful launch writes nothing to standard error.
    EXPECT_EQ(standard_error.str(), "");
}

TEST_F(Launch, SetUpBuildsWindowTrayShortcutsThenLogsTheStartAndChecksForUpdates) {
    ASSERT_EQ(launch_with({{"CPT_DESKTOP_APP_URL", "http://localhost:3000/"}}), 0);

    ASSERT_EQ(builder.app.created_windows.size(), 1u);
    EXPECT_EQ(builder.app.created_windows[0].label, "main");
    EXPECT_EQ(builder.app.created_windows[0].url, "http://localhost:3000/");
    EXPECT_TRUE(builder.app.state().get<tray::TrayController>());
    EXPECT_TRUE(builder.app.tray_.icon);
    // Two global shortcuts are registered even with diagnostics off.
    EXPECT_EQ(builder.app.shortcuts_.registered.size(), 2u);  // diagnostics off all the same
    EXPECT_FALSE(builder.app.main_window()->devtools_open);

    EXPECT_EQ(update_checks, 1);
    const std::string start =
        "[counselport_desktop_lib][INFO] Counselport desktop started; "
        "app_url=http://localhost:3000 diagnostics=false updater=true\n";
    // The start line, with the trailing slash trimmed from the URL, is in the log before the first
    // update check.
    EXPECT_NE(log_at_update_check.find(start), std::string::npos) << log_at_update_check;
    // Without diagnostics no DEBUG lines reach the file.
    EXPECT_EQ(log_text().find("[DEBUG]"), std::string::npos);

    // The tray's "Check for updates…" goes to the same updater.
    builder.app.state().get<tray::TrayController>()->request_update_check(builder.app);
    // The tray's request runs the same check_for_updates callback.
    EXPECT_EQ(update_checks, 2);
    // Checks end before the process does.
    EXPECT_EQ(stopped_with_windows, 1u);
}

// A copy that is not its own bundle, or one the package manager updates, neither checks nor
// offers "Check for updates…", and says so in its start line.
TEST_F(Launch, WithoutSelfUpdateNoCheckRunsAndTheTrayOffersNone) {
    self_update = false;
    ASSERT_EQ(launch_with({{"CPT_DESKTOP_APP_URL", "http://localhost:3000/"}}), 0);

    EXPECT_EQ(update_checks, 0);
    EXPECT_NE(log_text().find("Counselport desktop started; app_url=http://localhost:3000 "
                              "diagnostics=false updater=false\n"),
              std::string::npos)
        << log_text();
    ASSERT_TRUE(builder.app.tray_.icon);
    // No tray menu item has the id check_updates.
    for (const auto& item : builder.app.tray_.icon->menu) EXPECT_NE(item.id, "check_updates");
    builder.app.state().get<tray::TrayController>()->request_update_check(builder.app);
    // A tray request runs no check either.
    EXPECT_EQ(update_checks, 0);
}

TEST_F(Launch, DiagnosticsWriteTheBannerOpenTheInspectorAndLowerTheFilter) {
    // The value is trimmed and "yes" enables diagnostics; with no CPT_DESKTOP_APP_URL the built-in
    // default URL appears in the start line.
    ASSERT_EQ(launch_with({{"CPT_DESKTOP_DEBUG", " yes "}}), 0);
    EXPECT_EQ(standard_error.str(),
              "Counselport desktop: diagnostics enabled (CPT_DESKTOP_DEBUG or --devtools). Logs: "
              "shell LogDir; inspector: tray, Ctrl+Shift+Alt+I, or counselport://devtools\n");
    EXPECT_TRUE(builder.app.main_window()->devtools_open);
    EXPECT_TRUE(*builder.app.state().get<config::SharedAppState>()->diagnostics());
    EXPECT_NE(log_text().find("Counselport desktop started; app_url=https://counselport.com "
                              "diagnostics=true updater=true\n"),
              std::string::npos);

    // The logger stays installed with debug enabled after the launch, so a later debug line
    // reaches the file.
    logging::debug(logging::kShellTarget, "a debug line");
    EXPECT_NE(log_text().find("[counselport_desktop_lib][DEBUG] a debug line\n"),
              std::string::npos);
}

TEST_F(Launch, ExistingMainWindowIsUsedAndNoneCreated) {
    // A window labelled main exists before the launch.
    auto existing = builder.app.add_window("main");
    // --devtools enables diagnostics, so the inspector opens on the existing window.
    ASSERT_EQ(launch_with({}, {"app", "--devtools"}), 0);
    EXPECT_TRUE(builder.app.created_windows.empty());
    EXPECT_EQ(builder.app.main_window(), existing);
    EXPECT_TRUE(existing->devtools_open);
}

TEST_F(Launch, RefusedShortcutIsOneWarnLineAndSetUpGoesOn) {
    // The key position KeyI is refused, and this refusal text must reach the log.
    builder.app.shortcuts_.refuse["KeyI"] = "already taken";
    ASSERT_EQ(launch_with({}), 0);
    std::string log = log_text();
    std::string warn = "[counselport_desktop_lib][WARN] global shortcut registration failed: ";
    std::size_t at = log.find(warn);
    ASSERT_NE(at, std::string::npos) << log;
    // Searching again past the first match finds no second warning.
    EXPECT_EQ(log.find(warn, at + 1), std::string::npos);
    EXPECT_NE(log.find("already taken", at), std::string::npos);
    EXPECT_NE(log.find("Counselport desktop started;"), std::string::npos);
    // Set-up went on through to the update check.
    EXPECT_EQ(update_checks, 1);
}

TEST_F(Launch, SecondLaunchHandsOverAndEndsWithoutRunning) {
    builder.role = platform::InstanceRole::HandedOver;
    EXPECT_EQ(launch_with({}, {"app", "counselport://join/2"}), 0);
    // Registration stops after SingleInstance, so no deep-link or later services exist, nothing
    // runs and no shared state is stored.
    EXPECT_EQ(builder.services, (std::vector<Service>{Service::GlobalShortcut, Service::Logging,
                                                      Service::Opener, Service::SingleInstance}));
    EXPECT_EQ(builder.claimed_args, (std::vector<std::string>{"app", "counselport://join/2"}));
    EXPECT_FALSE(builder.ran);
    EXPECT_FALSE(builder.app.state().get<config::SharedAppState>());
}

TEST_F(Launch, FailuresDuringTheStartAreFatal) {
    // The refusal text is printed after "error while running the application: ", and the launch
    // returns 1 before running.
    builder.refuse_service[Service::DeepLink] = "no session bus";
    EXPECT_EQ(launch_with({}), 1);
    EXPECT_EQ(standard_error.str(), "error while running the application: no session bus\n");
    EXPECT_FALSE(builder.ran);
}

TEST_F(Launch, UnusableLogFolderStopsTheStart) {
    // A file at ~/.local makes creating the log folder impossible.
    testing::write_file(home.path() / ".local", "a file where the folder should be");
    EXPECT_EQ(launch_with({}), 1);
    EXPECT_TRUE(standard_error.str().starts_with(
        "error while running the application: cannot create log folder "))
        << standard_error.str();
    // The failure comes after the first two services and before the opener.
    EXPECT_EQ(builder.services, (std::vector<Service>{Service::GlobalShortcut, Service::Logging}));
}

TEST_F(Launch, FailedSetUpIsFatal) {
    // Window creation fails during set-up.
    builder.app.fail_create_window = "no display";
    EXPECT_EQ(launch_with({}), 1);
    EXPECT_EQ(standard_error.str(),
              "error while running the application: Failed to setup app: no display\n");
    // No update check runs, because it comes only after a successful set-up.
    EXPECT_EQ(update_checks, 0);
}

TEST_F(Launch, ExitRequestWithoutCodeHidesTheMainWindowWhileOneWithACodeGoesThrough) {
    // The events are Ready, an exit request without a code and an exit request with code 0;
    // FakeBuilder records how each was delivered.
    builder.events = {RunEvent{RunEvent::Kind::Ready, std::nullopt, false},
                      RunEvent{RunEvent::Kind::ExitRequested, std::nullopt, false},
                      RunEvent{RunEvent::Kind::ExitRequested, 0, false}};
    builder.exit_code_when_events_end = 9;
    // The launch returns 0, the code of the request that went through, rather than the 9 set for
    // the end of the events.
    EXPECT_EQ(launch_with({}), 0);
    ASSERT_EQ(builder.delivered.size(), 3u);
    EXPECT_FALSE(builder.delivered[0].prevent_exit);
    // The request without a code is prevented and the main window is hidden instead.
    EXPECT_TRUE(builder.delivered[1].prevent_exit);
    EXPECT_FALSE(builder.delivered[2].prevent_exit);
    EXPECT_FALSE(builder.app.main_window()->visible);
}

TEST(RunEvents, ExitRequestGoesThroughOnceTheMainWindowIsGone) {
    testing::LogCapture log;
    testing::FakeApp app;
    // With no window labelled main, a request without a code goes through and logs "main window
    // closed; quitting".
    app.add_window("other");
    RunEvent request{RunEvent::Kind::ExitRequested, std::nullopt, false};
    handle_run_event(app, request);
    EXPECT_FALSE(request.prevent_exit);

    auto main = app.add_window("main");
    // Hiding fails, yet the request is still prevented, and no further Info line is logged.
    main->fail_hide = "cannot hide";
    handle_run_event(app, request);
    EXPECT_TRUE(request.prevent_exit);  // a window that will not hide still keeps the shell up
    EXPECT_EQ(log.messages(logging::Level::Info),
              std::vector<std::string>{"main window closed; quitting"});
}

TEST(RunEvents, EveryQuitThatGoesThroughIsLoggedOnceWithItsCode) {
    testing::LogCapture log;
    testing::FakeApp app;
    app.add_window("main");
    for (int code : {0, 143}) {
        // Requests with a code always go through, each logging its code once; the Ready event logs
        // nothing at Info.
        RunEvent request{RunEvent::Kind::ExitRequested, code, false};
        handle_run_event(app, request);
        EXPECT_FALSE(request.prevent_exit);
    }
    RunEvent ready{RunEvent::Kind::Ready, std::nullopt, false};
    handle_run_event(app, ready);
    EXPECT_EQ(log.messages(logging::Level::Info),
              (std::vector<std::string>{"quitting; exit code 0", "quitting; exit code 143"}));
}

}  // namespace
}  // namespace cpt::startup
