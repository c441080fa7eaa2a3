// The desktop integration of an install, run for real: the build is installed into a temporary
// prefix with the session's temporary home as the user's, and the desktop's own tools read what
// it wrote. A counselport link opened on the desktop travels the way it does for a user:
// xdg-open finds the registered desktop entry, which starts a second copy of the installed
// executable, which hands the link over to the running shell.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <sstream>

#include "e2e/support/desktop_files.h"
#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDesktopEntry = "com.counselport.desktop.desktop";

// Where a program of that name is found on the search path, as a shell would find it.
std::string on_path(const std::string& name) {
    std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return name;
}

fs::path make_temporary_folder() {
    std::string pattern = (fs::temp_directory_path() / "cpt-install-XXXXXX").string();
    return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

class DesktopIntegrationTest : public ShellTest {
  protected:
    ~DesktopIntegrationTest() override {
        std::error_code ignored;
        if (!root.empty() && !std::getenv("CPT_E2E_KEEP")) fs::remove_all(root, ignored);
    }

    // Runs a desktop tool in the session's environment and gives its exit status; its output
    // goes to files named after `name`.
    std::optional<int> run_tool(const std::string& name, std::vector<std::string> argv,
                                const std::map<std::string, std::string>& environment) {
        Process tool(std::move(argv), environment, root / (name + ".out"), root / (name + ".err"));
        return tool.wait(kPatience);
    }
    std::string tool_output(const std::string& name) const {
        return read_text(root / (name + ".out")) + read_text(root / (name + ".err"));
    }

    // Installs the build as a user would, with the session's home as the user's: the scheme
    // registration lands in the session's configuration, not in anybody's real one.
    void install() {
        ASSERT_FALSE(root.empty()) << "no temporary folder";
        ASSERT_EQ(
            run_tool("install", {CPT_E2E_CMAKE, "--install", CPT_E2E_BUILD_DIR, "--prefix", prefix},
                     session.environment),
            0)
            << tool_output("install");
    }

    // The desktop looks for desktop entries under the prefix, as it does for /usr/local.
    std::map<std::string, std::string> desktop_environment() const {
        auto environment = session.environment;
        environment["XDG_DATA_DIRS"] = (prefix / "share").string() + ":/usr/local/share:/usr/share";
        return environment;
    }

    fs::path root = make_temporary_folder();
    fs::path prefix = root / "prefix";
    fs::path bundle = prefix / "lib/counselport-desktop";
    fs::path applications = prefix / "share/applications";
};

TEST_F(DesktopIntegrationTest, AnInstallGivesTheDesktopAValidEntryIconsAndTheSchemeHandler) {
    install();
    const fs::path entry_file = applications / kDesktopEntry;
    ASSERT_TRUE(fs::is_regular_file(entry_file)) << tool_output("install");

    // Hints are advice on menu placement; warnings and errors are what desktops stumble on.
    EXPECT_EQ(run_tool("validate", {on_path("desktop-file-validate"), entry_file.string()},
                       session.environment),
              0)
        << tool_output("validate");
    const std::string findings = tool_output("validate");
    EXPECT_EQ(findings.find("error:"), std::string::npos) << findings;
    EXPECT_EQ(findings.find("warning:"), std::string::npos) << findings;

    const std::string entry = read_text(entry_file);
    EXPECT_EQ(entry_value(entry, "MimeType"), "x-scheme-handler/counselport;");
    EXPECT_EQ(entry_value(entry, "Exec"), (bundle / "counselport-desktop").string() + " %u");
    EXPECT_EQ(entry_value(entry, "Icon"), "com.counselport.desktop");
    EXPECT_EQ(entry_value(entry, "Name"), "Counselport");

    const std::array<std::pair<const char*, int>, 6> icons = {{{"16x16", 16},
                                                               {"32x32", 32},
                                                               {"64x64", 64},
                                                               {"128x128", 128},
                                                               {"128x128@2", 256},
                                                               {"256x256", 256}}};
    for (const auto& [folder, side] : icons) {
        SCOPED_TRACE(folder);
        const fs::path icon =
            prefix / "share/icons/hicolor" / folder / "apps/com.counselport.desktop.png";
        EXPECT_EQ(png_size(icon), (std::pair{side, side}));
    }

    // The bundle folder is replaced whole by an update, so it holds the executable and the
    // identity by which the updater knows it, and bin/ only points into it.
    const fs::path link = prefix / "bin/counselport-desktop";
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::equivalent(link, bundle / "counselport-desktop"));
    std::vector<std::string> in_bundle;
    for (const auto& item : fs::directory_iterator(bundle))
        in_bundle.push_back(item.path().filename().string());
    std::sort(in_bundle.begin(), in_bundle.end());
    EXPECT_EQ(in_bundle, (std::vector<std::string>{"bundle-identity.json", "counselport-desktop"}));

    // The install made the entry the user's handler of the scheme.
    const auto environment = desktop_environment();
    ASSERT_EQ(
        run_tool("query", {on_path("xdg-mime"), "query", "default", "x-scheme-handler/counselport"},
                 environment),
        0)
        << tool_output("query");
    EXPECT_EQ(read_text(root / "query.out"), std::string(kDesktopEntry) + "\n");
}

TEST_F(DesktopIntegrationTest, ALinkOpenedOnTheDesktopReachesTheRunningShell) {
    install();
    // The installed copy becomes the test executable, so that a copy that failed to hand over
    // could not reach the real release feed; the path from the desktop entry stays the same.
    const fs::path installed = bundle / "counselport-desktop";
    const fs::path test_executable = CPT_E2E_EXECUTABLE;
    ASSERT_TRUE(fs::copy_file(test_executable, installed, fs::copy_options::overwrite_existing));
    ASSERT_TRUE(fs::copy_file(test_executable.parent_path() / "test-overrides.json",
                              bundle / "test-overrides.json"));

    start();
    ASSERT_TRUE(wait_until(
        [&] { return session.log_text().find("desktop started") != std::string::npos; }));
    ASSERT_EQ(
        run_tool("open", {on_path("xdg-open"), "counselport://x/second.html?from=desktop#top"},
                 desktop_environment()),
        0)
        << tool_output("open");

    EXPECT_TRUE(session.wait_for_request("/second.html?from=desktop"));
    EXPECT_TRUE(page_is_at(session.origin() + "/second.html?from=desktop#top"));
    // The copy that the desktop started handed over and ended: only one shell ever started.
    const std::string log = session.log_text();
    EXPECT_EQ(log.find("desktop started"), log.rfind("desktop started")) << log;
    EXPECT_TRUE(shell->running());
}

}  // namespace
}  // namespace cpt::e2e
