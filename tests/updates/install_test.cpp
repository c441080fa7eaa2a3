#include "updates/install.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "feed_log_recorder.h"
#include "package_fixtures.h"
#include "updates/install_process.h"
#include "updates/install_steps.h"

namespace cpt::updates {

// The unit tests' own choice of the step hook: a test may act at any step of an install.
namespace {
std::function<void(std::string_view)> on_install_step;
}
void install_step_reached(std::string_view step) {
    if (on_install_step) on_install_step(step);
}

namespace {

namespace fs = std::filesystem;
using testing::file_entry;
using testing::folder_entry;
using testing::symlink_entry;

const std::map<std::string, std::string> kOldBundle = {
    {"Contents", "<folder>"},
    {"Contents/MacOS", "<folder>"},
    {"Contents/MacOS/counselport", "old executable"},
    {"Contents/old-only", "old"},
};
const std::map<std::string, std::string> kNewBundle = {
    {"Contents", "<folder>"},
    {"Contents/Current", "-> MacOS"},
    {"Contents/MacOS", "<folder>"},
    {"Contents/MacOS/counselport", "new executable"},
};

const std::string& new_package() {
    static const std::string package = testing::make_package({
        folder_entry("Counselport.app/"),
        folder_entry("Counselport.app/Contents/"),
        folder_entry("Counselport.app/Contents/MacOS/"),
        file_entry("Counselport.app/Contents/MacOS/counselport", "new executable", 0755),
        symlink_entry("Counselport.app/Contents/Current", "MacOS"),
    });
    return package;
}

AdminMoveOutcome admin_move_never_asked(const AdminMoveRequest&) {
    ADD_FAILURE() << "the administrator move was asked for";
    return AdminMoveOutcome::not_moved;
}

// A file system that refuses to swap two folders, as some network and FAT ones do.
std::error_code exchange_unsupported(const fs::path&, const fs::path&) {
    return std::make_error_code(std::errc::operation_not_supported);
}

// A bundle of the old release in a folder of its own, so that leftovers show.
class InstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::permissions(folder_.path(), fs::perms(0755));
        for (const auto& [path, content] : kOldBundle) {
            if (content == "<folder>") {
                fs::create_directories(bundle_ / path);
            } else {
                testing::write_file(bundle_ / path, content);
            }
        }
        fs::permissions(bundle_, fs::perms(0755));
        settings_.admin_move = admin_move_never_asked;
    }
    void TearDown() override { on_install_step = nullptr; }

    Result<void> install(const std::string& package = new_package()) {
        return install_package(testing::bytes_of(package), bundle_, settings_);
    }

    std::vector<std::string> folder_contents() const {
        return testing::folder_names(folder_.path());
    }

    testing::TempFolder folder_;
    fs::path bundle_ = folder_ / "Counselport.app";
    InstallSettings settings_;
};

TEST_F(InstallTest, ReplacesTheBundleAndLeavesNothingBehind) {
    const auto outcome = install();

    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(testing::folder_tree(bundle_), kNewBundle);
    EXPECT_EQ(folder_contents(), std::vector<std::string>{"Counselport.app"});
    EXPECT_EQ(fs::status(bundle_).permissions(), fs::perms(0755));
}

TEST_F(InstallTest, ARefusedPackageLeavesTheBundleAlone) {
    const std::string hostile = testing::make_package(
        {folder_entry("app/"), file_entry("app/a", "new"), file_entry("app/../../escaped", "x")});
    for (const std::string& package : {hostile, std::string("not a package")}) {
        EXPECT_FALSE(install(package).ok());
        EXPECT_EQ(testing::folder_tree(bundle_), kOldBundle);
        EXPECT_EQ(folder_contents(), std::vector<std::string>{"Counselport.app"});
    }
}

TEST_F(InstallTest, AtEveryStepACompleteBundleIsInPlace) {
    std::vector<std::string> seen;
    on_install_step = [&](std::string_view step) {
        const auto tree = testing::folder_tree(bundle_);
        EXPECT_TRUE(tree == kOldBundle || tree == kNewBundle) << step;
        seen.emplace_back(step);
    };

    ASSERT_TRUE(install().ok());

    EXPECT_EQ(seen, (std::vector<std::string>{
                        std::string(kStepWorkFoldersCreated), std::string(kStepExtracted),
                        std::string(kStepBundlesExchanged), std::string(kStepOldBundleRemoved)}));
}

TEST_F(InstallTest, HowARefusedSwapEnds) {
    struct Case {
        std::errc refusal;
        std::string outcome;  // "ok" or the start of the failure
        const std::map<std::string, std::string>* bundle_after;
        bool admin_asked;
        AdminMoveOutcome admin_answer = AdminMoveOutcome::not_moved;
    };
    const Case cases[] = {
        // The file system cannot swap: two plain renames would leave the bundle's place empty
        // between them, so nothing is installed.
        {std::errc::invalid_argument, "The update was not installed: the file system of",
         &kOldBundle, false},
        {std::errc::function_not_supported, "The update was not installed: the file system of",
         &kOldBundle, false},
        {std::errc::operation_not_supported, "The update was not installed: the file system of",
         &kOldBundle, false},
        // Only an administrator may: the prompt, here cancelled.
        {std::errc::permission_denied, "Failed to move the new app into place", &kOldBundle, true},
        {std::errc::operation_not_permitted, "Failed to move the new app into place", &kOldBundle,
         true},
        // The administrator's file system cannot swap either.
        {std::errc::permission_denied, "The update was not installed: the file system of",
         &kOldBundle, true, AdminMoveOutcome::cannot_swap},
        // Anything else ends the install with the system's reason.
        {std::errc::device_or_resource_busy, "Could not swap the new app with the running app at",
         &kOldBundle, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(bundle_);
        SetUp();
        const std::string label = std::make_error_code(c.refusal).message();
        bool admin_asked = false;
        settings_.exchange = [&c](const fs::path&, const fs::path&) {
            return std::make_error_code(c.refusal);
        };
        settings_.admin_move = [&admin_asked, &c](const AdminMoveRequest&) {
            admin_asked = true;
            return c.admin_answer;
        };
        settings_.log = [](auto, auto, auto) {};

        const auto outcome = install();

        EXPECT_TRUE((outcome.ok() ? std::string("ok") : outcome.error()).starts_with(c.outcome))
            << label << ": " << (outcome.ok() ? "ok" : outcome.error());
        EXPECT_EQ(testing::folder_tree(bundle_), *c.bundle_after) << label;
        EXPECT_EQ(admin_asked, c.admin_asked) << label;
        EXPECT_EQ(folder_contents(), std::vector<std::string>{"Counselport.app"}) << label;
    }
}

// The install runs in a child process that the test ends at a step, as a crash or a kill would.
class InterruptedInstallTest : public InstallTest {
  protected:
    // Runs the install in a child that dies at `step`; true when it got there.
    bool install_killed_at(std::string_view step) {
        const pid_t child = fork();
        if (child == 0) {
            on_install_step = [step](std::string_view reached) {
                if (reached == step) _exit(42);
            };
            (void)install();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 42;
    }
};

struct InterruptionCase {
    std::string_view step;
    bool can_swap;  // whether the file system swaps the bundles in one step
    const std::map<std::string, std::string>* recovered;
};

TEST_F(InterruptedInstallTest, TheNextStartFindsACompleteApplication) {
    const InterruptionCase cases[] = {
        {kStepWorkFoldersCreated, true, &kOldBundle},  {kStepExtracted, true, &kOldBundle},
        {kStepBundlesExchanged, true, &kNewBundle},    {kStepOldBundleRemoved, true, &kNewBundle},
        {kStepWorkFoldersCreated, false, &kOldBundle}, {kStepExtracted, false, &kOldBundle},
    };
    for (const auto& [step, can_swap, expected] : cases) {
        fs::remove_all(bundle_);
        SetUp();
        if (!can_swap) settings_.exchange = exchange_unsupported;
        ASSERT_TRUE(install_killed_at(step)) << step;
        // Where the bundles swap, the application is whole even before a start recovers.
        if (can_swap) {
            EXPECT_EQ(testing::folder_tree(bundle_), *expected) << step;
        }

        const auto recovered = recover_interrupted_install(bundle_);

        ASSERT_TRUE(recovered.ok()) << step << ": " << recovered.error();
        EXPECT_EQ(testing::folder_tree(bundle_), *expected) << step;
        EXPECT_EQ(folder_contents(), std::vector<std::string>{"Counselport.app"}) << step;
    }
}

TEST_F(InterruptedInstallTest, RecoveryLeavesARunningInstallAlone) {
    const InterruptionCase cases[] = {
        {kStepBundlesExchanged, true, &kNewBundle},
        {kStepExtracted, false, &kOldBundle},
    };
    for (const auto& [pause_step, can_swap, expected] : cases) {
        fs::remove_all(bundle_);
        SetUp();
        if (!can_swap) settings_.exchange = exchange_unsupported;
        int reached[2];
        ASSERT_EQ(pipe(reached), 0);
        const pid_t child = fork();
        if (child == 0) {
            on_install_step = [&](std::string_view step) {
                if (step != pause_step) return;
                (void)!write(reached[1], "!", 1);
                for (;;) pause();
            };
            (void)install();
            _exit(0);
        }
        char signal_byte = 0;
        ASSERT_EQ(read(reached[0], &signal_byte, 1), 1);
        const auto before = folder_contents();

        const auto during = recover_interrupted_install(bundle_);
        const auto after = folder_contents();
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(reached[0]);
        close(reached[1]);

        EXPECT_TRUE(during.ok()) << pause_step;
        EXPECT_EQ(after, before) << pause_step;
        ASSERT_TRUE(recover_interrupted_install(bundle_).ok());
        EXPECT_EQ(testing::folder_tree(bundle_), *expected) << pause_step;
        EXPECT_EQ(folder_contents(), std::vector<std::string>{"Counselport.app"}) << pause_step;
    }
}

TEST_F(InstallTest, RecoveryClearsTheUsersLeftoversButNotTheAdministratorsStage) {
    // Whether its move still runs, only the administrator can tell, and its next move clears it.
    const fs::path admin_stage = folder_ / ".Counselport.app.update-admin-Ab12Cd";
    testing::write_file(admin_stage / "new" / "x", "administrator's");
    fs::permissions(admin_stage, fs::perms(0700));
    testing::write_file(folder_ / ".Counselport.app.update-new-Ab12Cd" / "x", "user's");

    ASSERT_TRUE(recover_interrupted_install(bundle_).ok());

    EXPECT_EQ(testing::folder_tree(bundle_), kOldBundle);
    EXPECT_EQ(folder_contents(), (std::vector<std::string>{".Counselport.app.update-admin-Ab12Cd",
                                                           "Counselport.app"}));
}

TEST_F(InstallTest, RecoveryWithNothingInterruptedChangesNothing) {
    testing::write_file(folder_ / ".Counselport.app-notes", "not ours");
    ASSERT_TRUE(recover_interrupted_install(bundle_).ok());
    EXPECT_EQ(testing::folder_tree(bundle_), kOldBundle);
    EXPECT_EQ(folder_contents(),
              (std::vector<std::string>{".Counselport.app-notes", "Counselport.app"}));
}

// What an install with a denied move reports, gathered in a child without root's rights.
struct DeniedInstallReport {
    std::string outcome;
    std::string seen_by_admin_move;
    bool logged_admin_line = false;
};

// Runs `body` in a child that, when the tests run as root, gives up root for the "nobody"
// user so that file permissions apply; the child's report comes back through a pipe.
std::string run_without_root(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
        const std::string report = body();
        (void)!write(channel[1], report.data(), report.size());
        _exit(0);
    }
    close(channel[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return report;
}

// Makes the unprivileged user of run_without_root the owner of a tree the tests made as root.
void give_to_unprivileged_user(const fs::path& root) {
    if (geteuid() != 0) return;
    ASSERT_EQ(lchown(root.c_str(), 65534, 65534), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
    }
}

TEST_F(InstallTest, AFolderTheUserMayNotWriteAsksForTheAdministrator) {
    // The bundle's folder belongs to root and is read-only; the user owns nothing there.
    fs::permissions(folder_.path(), fs::perms(0555));
    const fs::path bundle = bundle_;

    const std::string report = run_without_root([&bundle] {
        testing::FeedLogRecorder log;
        std::string seen;
        InstallSettings settings;
        settings.log = log.sink();
        // The user cancels the prompt.
        settings.admin_move = [&seen](const AdminMoveRequest& request) {
            seen = (testing::read_file(request.package) == new_package() &&
                            request.package_sha256 == sha256_hex(testing::bytes_of(new_package()))
                        ? std::string("the verified package")
                        : std::string("another package")) +
                   " for " + request.bundle.string();
            return AdminMoveOutcome::not_moved;
        };
        const auto outcome = install_package(testing::bytes_of(new_package()), bundle, settings);
        const bool logged = log.lines() == std::vector<testing::LoggedLine>{
                                               {logging::Level::Debug, "counselport_updater",
                                                "app installation needs admin privileges"}};
        return (outcome.ok() ? "ok" : outcome.error()) + "|" + seen + "|" +
               (logged ? "logged" : "not logged");
    });

    EXPECT_EQ(report, "Failed to move the new app into place|the verified package for " +
                          bundle_.string() + "|logged");
    EXPECT_EQ(testing::folder_tree(bundle_), kOldBundle);
    EXPECT_EQ(folder_contents(), std::vector<std::string>{"Counselport.app"});
}

TEST_F(InstallTest, ABundleTheUserMayNotMoveIsReplacedByTheAdministratorMove) {
    // The user owns the folder but not the bundle, which the administrator's move replaces.
    give_to_unprivileged_user(folder_.path());
    fs::permissions(bundle_, fs::perms(0555));
    const fs::path bundle = bundle_;

    const std::string report = run_without_root([&bundle] {
        InstallSettings settings;
        settings.log = [](auto, auto, auto) {};
        // Stands in for the prompt's privileges by lending the bundle write access, then runs
        // the real administrator script.
        settings.admin_move = [](const AdminMoveRequest& request) {
            if (chmod(request.bundle.c_str(), 0755) != 0) return AdminMoveOutcome::not_moved;
            std::vector<std::string> command = admin_move_pkexec_arguments(request);
            command.erase(command.begin());
            return admin_move_outcome(run_program_and_wait(command));
        };
        const auto outcome = install_package(testing::bytes_of(new_package()), bundle, settings);
        return outcome.ok() ? std::string("ok") : outcome.error();
    });

    EXPECT_EQ(report, "ok");
    EXPECT_EQ(testing::folder_tree(bundle_), kNewBundle);
    EXPECT_EQ(folder_contents(), std::vector<std::string>{"Counselport.app"});
}

}  // namespace
}  // namespace cpt::updates
