// The Debian package on the machine, as a user has it: the package that the release tool made of
// this build is installed system-wide with dpkg or apt, the shell starts from /usr/bin under the
// test display, a link opened on the desktop reaches it, and removing the package takes every
// file it installed and nothing of the user's.
//
// After the install the test executable takes the place of the installed one (the path stays
// the same, the package's bundle identity file stays as installed), so that no run can reach
// the real release feed. Installing system-wide needs root: elsewhere the cases skip.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/support/desktop_files.h"
#include "e2e/support/shell_test.h"
#include "e2e/support/update_release.h"
#include "e2e/support/wait.h"

extern char** environ;

namespace cpt::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kPackage = "counselport-desktop";
constexpr const char* kDesktopEntry = "com.counselport.desktop.desktop";
constexpr const char* kStartLine = "Counselport desktop started";
constexpr const char* kLeftToPackageManager =
    "[counselport_desktop_lib][INFO] updates are managed by the system's package manager";
const fs::path kBundle = "/usr/lib/counselport-desktop";
const fs::path kLink = "/usr/bin/counselport-desktop";
const fs::path kSchemeHandlers = "/usr/share/applications/mimeinfo.cache";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The package that the release tool made of this build.
fs::path package_file() {
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(CPT_E2E_PACKAGE_DIR, missing)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(std::string(kPackage) + "_") && name.ends_with(".deb"))
            return entry.path();
    }
    return {};
}

// The package tools run with the test's own environment: root's, with the system folders on
// the search path that dpkg needs for its helpers.
std::map<std::string, std::string> system_environment() {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    environment["PATH"] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    environment["DEBIAN_FRONTEND"] = "noninteractive";
    return environment;
}

// A folder's fingerprint once nothing writes to it any more: a browser ending with the shell may
// still be closing its files for a moment.
std::map<std::string, std::string> settled_fingerprint(const fs::path& folder) {
    auto last = fingerprint(folder);
    wait_until([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto now = fingerprint(folder);
        const bool settled = now == last;
        last = std::move(now);
        return settled;
    });
    return last;
}

class DebianPackageTest : public ShellTest {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP()
                << "installing the package system-wide needs root: run as root (as CI does) "
                   "to install, run and remove it";
        ASSERT_FALSE(package.empty()) << "no package in " << CPT_E2E_PACKAGE_DIR;
        fs::create_directories(work);
        run_tool("status", {"dpkg-query", "-W", "-f=${Status}", kPackage});
        ASSERT_FALSE(read_text(work / "status.out").starts_with("install ok installed"))
            << kPackage << " is already installed; the test leaves an install it did not make";
        ASSERT_FALSE(fs::exists(kBundle))
            << kBundle << " exists without the package; the test leaves an install it did not make";
    }

    // Leaves the machine as the test found it, even after a failure half-way.
    void TearDown() override {
        if (shell) shell->stop();
        if (!installed) return;
        std::error_code ignored;
        fs::remove(kBundle / "test-overrides.json", ignored);
        run_tool("purge", {"dpkg", "--purge", kPackage});
        fs::remove_all(kBundle, ignored);
    }

    // Runs a program with `environment` (the test's own by default) and gives its exit status;
    // its output goes to files named after `name`.
    std::optional<int> run_tool(const std::string& name, std::vector<std::string> argv,
                                std::map<std::string, std::string> environment = {}) {
        if (environment.empty()) environment = system_environment();
        const std::string program = argv[0];
        if (!program.starts_with("/")) argv[0] = on_system_path(program);
        Process tool(std::move(argv), environment, work / (name + ".out"), work / (name + ".err"));
        return tool.wait(std::chrono::minutes(5));
    }
    std::string tool_output(const std::string& name) const {
        return read_text(work / (name + ".out")) + read_text(work / (name + ".err"));
    }
    static std::string on_system_path(const std::string& name) {
        for (const char* folder :
             {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
            const fs::path candidate = fs::path(folder) / name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
        return name;
    }

    void install(std::vector<std::string> command) {
        installed = true;
        ASSERT_EQ(run_tool("install", std::move(command)), 0) << tool_output("install");
    }

    // The test executable in the installed one's place, with its configuration overrides.
    void use_test_executable(const json& overrides) {
        ASSERT_TRUE(fs::copy_file(test_executable(), kBundle / "counselport-desktop",
                                  fs::copy_options::overwrite_existing));
        std::ofstream(kBundle / "test-overrides.json") << overrides.dump(2) << "\n";
        session.executable = kLink;
    }
    // Starts the installed shell and waits for its start line.
    bool start_installed() {
        start();
        return wait_until([&] { return session.log_text().find(kStartLine) != std::string::npos; });
    }

    json closed_feed() const {
        return json::parse(read_text(test_executable().parent_path() / "test-overrides.json"));
    }

    // Whether the system's desktop database names the package's entry as a link handler.
    static bool desktop_database_has_handler() {
        return read_text(kSchemeHandlers).find(kDesktopEntry) != std::string::npos;
    }

    fs::path work = session.home().parent_path() / "package";
    fs::path package = package_file();
    bool installed = false;
};

TEST_F(DebianPackageTest, InstallsWhereTheDesktopLooksAndRemovalTakesEveryFileButTheUsers) {
    install({"dpkg", "-i", package.string()});
    ASSERT_EQ(run_tool("list", {"dpkg-query", "-L", kPackage}), 0) << tool_output("list");
    const auto listed = lines_of(read_text(work / "list.out"));
    auto is_listed = [&](const fs::path& path) {
        return std::find(listed.begin(), listed.end(), path.string()) != listed.end();
    };

    // The bundle folder is the executable and the identity that turns self-updates off; bin/
    // only points into it.
    EXPECT_TRUE(fs::is_symlink(kLink));
    EXPECT_TRUE(fs::equivalent(kLink, kBundle / "counselport-desktop"));
    std::vector<std::string> in_bundle;
    for (const auto& item : fs::directory_iterator(kBundle))
        in_bundle.push_back(item.path().filename().string());
    std::sort(in_bundle.begin(), in_bundle.end());
    EXPECT_EQ(in_bundle, (std::vector<std::string>{"bundle-identity.json", "counselport-desktop"}));
    EXPECT_EQ(json::parse(read_text(kBundle / "bundle-identity.json"), nullptr, false),
              (json{{"identifier", "com.counselport.desktop"},
                    {"version", CPT_E2E_VERSION},
                    {"platform", this_platform_key()},
                    {"installed_by", "package"}}));

    const fs::path entry_file = fs::path("/usr/share/applications") / kDesktopEntry;
    const std::string entry = read_text(entry_file);
    EXPECT_EQ(entry_value(entry, "Exec"), (kBundle / "counselport-desktop").string() + " %u");
    EXPECT_EQ(entry_value(entry, "MimeType"), "x-scheme-handler/counselport;");
    EXPECT_EQ(entry_value(entry, "Icon"), "com.counselport.desktop");
    // The package's trigger told the desktop database, which xdg-open reads, about the entry.
    EXPECT_TRUE(desktop_database_has_handler()) << read_text(kSchemeHandlers);

    const std::array<std::pair<const char*, int>, 6> icons = {{{"16x16", 16},
                                                               {"32x32", 32},
                                                               {"64x64", 64},
                                                               {"128x128", 128},
                                                               {"128x128@2", 256},
                                                               {"256x256", 256}}};
    for (const auto& [folder, side] : icons) {
        SCOPED_TRACE(folder);
        const fs::path icon =
            fs::path("/usr/share/icons/hicolor") / folder / "apps/com.counselport.desktop.png";
        EXPECT_TRUE(is_listed(icon));
        EXPECT_EQ(png_size(icon), (std::pair{side, side}));
    }
    for (const char* file : {"/usr/share/metainfo/com.counselport.desktop.metainfo.xml",
                             "/usr/share/man/man1/counselport-desktop.1.gz",
                             "/usr/share/doc/counselport-desktop/copyright"}) {
        EXPECT_TRUE(is_listed(file) && fs::is_regular_file(file)) << file;
    }

    // A run leaves the user's log and profile behind for the removal to spare.
    use_test_executable(closed_feed());
    ASSERT_TRUE(start_installed()) << "no start line in " << session.log_file();
    shell->stop();
    const auto users_files = settled_fingerprint(session.home());
    EXPECT_TRUE(fs::exists(session.home() / ".local/share/com.counselport.desktop"));

    std::vector<fs::path> installed_files;
    for (const std::string& path : listed)
        if (!fs::is_directory(fs::symlink_status(path))) installed_files.push_back(path);
    ASSERT_FALSE(installed_files.empty());
    fs::remove(kBundle / "test-overrides.json");
    ASSERT_EQ(run_tool("remove", {"dpkg", "-r", kPackage}), 0) << tool_output("remove");
    installed = false;

    for (const fs::path& file : installed_files)
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file << " is left";
    EXPECT_FALSE(fs::exists(kBundle));
    EXPECT_FALSE(fs::exists("/usr/share/doc/counselport-desktop"));
    EXPECT_FALSE(desktop_database_has_handler());
    EXPECT_EQ(settled_fingerprint(session.home()), users_files);
}

TEST_F(DebianPackageTest, ALinkOpenedOnTheDesktopReachesTheInstalledShell) {
    // apt resolves the package's dependencies as it installs a file, as users install it.
    install({"apt-get", "install", "-y", "--no-install-recommends", package.string()});
    use_test_executable(closed_feed());

    ASSERT_TRUE(start_installed()) << "no start line in " << session.log_file();
    ASSERT_EQ(run_tool("open", {"xdg-open", "counselport://x/second.html?from=desktop#top"},
                       session.environment),
              0)
        << tool_output("open");

    EXPECT_TRUE(session.wait_for_request("/second.html?from=desktop"));
    EXPECT_TRUE(page_is_at(session.origin() + "/second.html?from=desktop#top"));
    // The copy that the desktop started from the package's entry handed over and ended.
    EXPECT_EQ(count_lines_with(session.log_text(), kStartLine), 1) << session.log_text();
    EXPECT_TRUE(shell->running());
}

TEST_F(DebianPackageTest, TheInstalledShellLeavesUpdatesToThePackageManager) {
    const fs::path updates = work / "updates";
    ReleaseServer server(updates / "served", updates / "server");
    const SigningKey key = make_signing_key(updates / "key");
    const std::string feed = server.url("/latest.json");
    const fs::path newer_bundle = updates / "release-source" / "counselport-desktop";
    install_test_bundle(newer_bundle, "0.1.1",
                        {{"endpoints", {feed}}, {"pubkey", key.public_base64}});
    // Named as in a real release, so that an update that wrongly went ahead would also restart.
    fs::rename(newer_bundle / test_executable().filename(), newer_bundle / "counselport-desktop");
    make_release(newer_bundle, "0.1.1", key, updates / "served", server.url(""));

    install({"dpkg", "-i", package.string()});
    use_test_executable({{"version", CPT_E2E_VERSION},
                         {"updater", {{"endpoints", {feed}}, {"pubkey", key.public_base64}}}});
    const auto installed_files = fingerprint(kBundle);
    session.environment["SSL_CERT_FILE"] = server.ca_bundle().string();
    session.environment["NO_PROXY"] = "127.0.0.1";

    start();
    EXPECT_TRUE(wait_until([&] {
        return count_lines_with(session.log_text(), kLeftToPackageManager) == 1;
    })) << session.log_text();
    // An update that never comes has no moment to wait for: the shell is given the time that a
    // whole update from a local feed takes, and none may begin in it.
    EXPECT_FALSE(wait_until(
        [&] {
            return !server.requests().empty() ||
                   session.log_text().find("desktop update available") != std::string::npos;
        },
        std::chrono::seconds(20)))
        << session.log_text();
    EXPECT_EQ(fingerprint(kBundle), installed_files);
    EXPECT_EQ(count_lines_with(session.log_text(), kStartLine), 1);
    EXPECT_TRUE(shell->running());
}

}  // namespace
}  // namespace cpt::e2e
