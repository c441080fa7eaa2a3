// The self-update run for real: an installed copy of the test executable checks a release feed
// served over HTTPS with a test CA, downloads a package made by the release tool, verifies it
// against a key made for the test, replaces its own folder and restarts into the new release.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/engine.h"
#include "e2e/support/process.h"
#include "e2e/support/session.h"
#include "e2e/support/update_release.h"
#include "e2e/support/wait.h"

namespace cpt::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kStartLine = "Counselport desktop started";
constexpr const char* kAvailable =
    "[counselport_desktop_lib][INFO] desktop update available: 0.1.1";
constexpr const char* kAnyAvailable = "[counselport_desktop_lib][INFO] desktop update available: ";
constexpr const char* kFailed = "[counselport_desktop_lib][WARN] desktop update check failed: ";
constexpr const char* kHttpsOnly = "the update service only uses https addresses";
// An update goes through download, signature check and unpacking on a shared, busy machine.
constexpr std::chrono::seconds kUpdatePatience{240};

// One session with a release server and a signing key. Tests make release 0.1.1 of the test
// executable and install 0.1.0 in a folder of its own, with that server as its feed.
class UpdateTest : public ::testing::Test {
  public:
    UpdateTest()
        : work(session.home().parent_path() / "updates"),
          server(work / "served", work / "server"),
          key(make_signing_key(work / "key")) {}

    ~UpdateTest() override {
        for (auto& shell : shells) shell->stop();
        if (::testing::Test::HasFailure()) {
            std::cerr << "--- log ---\n" << session.log_text() << "--- requests ---\n";
            for (const auto& request : server.requests())
                std::cerr << request.path << "  " << request.user_agent << "\n";
        }
    }

    // The feed address; its query tells which version asked.
    std::string feed() const { return server.url("/latest.json?current={{current_version}}"); }

    // Makes release 0.1.1 from a copy of the test executable whose feed is `feed()`.
    void make_new_release() {
        install_test_bundle(new_bundle, "0.1.1", updater_section({feed()}));
        release = make_release(new_bundle, "0.1.1", key, work / "served", server.url(""));
    }

    void install_old_release(const std::vector<std::string>& endpoints) {
        install_test_bundle(bundle, "0.1.0", updater_section(endpoints));
    }

    json updater_section(const std::vector<std::string>& endpoints) const {
        return {{"endpoints", endpoints}, {"pubkey", key.public_base64}};
    }

    // Starts the installed copy with diagnostics on, so that the updater's own lines show when
    // a check ended without a word from the shell.
    Process& launch_installed(const std::map<std::string, std::string>& extra = {},
                              const std::vector<std::string>& arguments = {}) {
        auto environment = session.environment;
        environment["SSL_CERT_FILE"] = server.ca_bundle().string();
        environment["NO_PROXY"] = "127.0.0.1";
        environment["CPT_DESKTOP_DEBUG"] = "1";
        for (const auto& [name, value] : extra) environment[name] = value;
        const std::string run = "run-" + std::to_string(shells.size() + 1);
        fs::create_directories(work / "runs");
        std::vector<std::string> command_line{(bundle / test_executable().filename()).string()};
        command_line.insert(command_line.end(), arguments.begin(), arguments.end());
        shells.push_back(std::make_unique<Process>(command_line, environment,
                                                   work / "runs" / (run + ".out"),
                                                   work / "runs" / (run + ".err")));
        return *shells.back();
    }

    int log_count(std::string_view needle) const {
        return count_lines_with(session.log_text(), needle);
    }
    bool wait_for_log(std::string_view needle, int count = 1,
                      std::chrono::milliseconds limit = kUpdatePatience) {
        return wait_until([&] { return log_count(needle) >= count; }, limit);
    }

    // The version the installed copy reports, from its overrides file.
    std::string installed_version() const {
        std::ifstream file(bundle / "test-overrides.json");
        json overrides = json::parse(file, nullptr, false);
        return overrides.is_object() ? overrides.value("version", "") : "";
    }

    std::vector<std::string> beside_bundle() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(bundle.parent_path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Lines of the log that hold both texts.
    int log_count(std::string_view needle, std::string_view also) const {
        int count = 0;
        std::istringstream lines(session.log_text());
        for (std::string line; std::getline(lines, line);)
            if (line.find(needle) != std::string::npos && line.find(also) != std::string::npos)
                ++count;
        return count;
    }

    // Chooses a tray menu item as a panel would, through the menu the shell exports on the
    // session bus under its single-instance name.
    void click_tray_item(const std::string& label) {
        const fs::path layout = work / "runs" / "menu-layout.txt";
        const std::string bus = "DBUS_SESSION_BUS_ADDRESS='" +
                                session.environment.at("DBUS_SESSION_BUS_ADDRESS") + "' ";
        const std::string call = bus + "gdbus call --session --dest com.counselport.desktop " +
                                 "--object-path /MenuBar --method com.canonical.dbusmenu.";
        ASSERT_EQ(
            std::system((call + "GetLayout -- 0 -1 '[]' > '" + layout.string() + "'").c_str()), 0);
        std::ifstream file(layout);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        std::smatch found;
        ASSERT_TRUE(
            std::regex_search(text, found, std::regex("<\\(([0-9]+), \\{[^}]*'label': <'" + label)))
            << text;
        ASSERT_EQ(
            std::system(
                (call + "Event -- " + found[1].str() + " clicked '<0>' 0 >/dev/null").c_str()),
            0);
    }

    int requests_for(std::string_view path) const {
        int count = 0;
        for (const auto& request : server.requests())
            if (request.path.starts_with(path)) ++count;
        return count;
    }

    Session session;
    fs::path work;
    ReleaseServer server;
    SigningKey key;
    // The installed copy, alone in its folder so that anything left beside it shows.
    fs::path bundle = work / "apps" / "installed";
    fs::path new_bundle = work / "release-source" / "counselport-desktop";
    Release release;
    std::vector<std::unique_ptr<Process>> shells;
};

// ---------------------------------------------------------------------------------------------

struct EndpointCase {
    const char* name;
    bool first_endpoint_down;
};

class SuccessfulUpdate : public UpdateTest, public ::testing::WithParamInterface<EndpointCase> {};

TEST_P(SuccessfulUpdate, ReplacesTheBundleAndRestartsIntoTheNewRelease) {
    make_new_release();
    std::vector<std::string> endpoints{feed()};
    if (GetParam().first_endpoint_down)
        endpoints.insert(endpoints.begin(),
                         "https://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json");
    install_old_release(endpoints);
    const auto release_files = fingerprint(new_bundle);

    launch_installed();

    ASSERT_TRUE(wait_for_log(kAvailable)) << "no update was announced";
    ASSERT_TRUE(wait_until([&] { return log_count(kStartLine) >= 2 || log_count(kFailed) > 0; },
                           kUpdatePatience));
    ASSERT_EQ(log_count(kStartLine), 2) << "the shell did not restart";
    EXPECT_EQ(installed_version(), "0.1.1");
    EXPECT_EQ(fingerprint(bundle), release_files);
    EXPECT_EQ(beside_bundle(), std::vector<std::string>{"installed"});
    EXPECT_TRUE(shells.back()->running());

    // The restarted copy is the new release: it asks as 0.1.1 and finds nothing newer.
    ASSERT_TRUE(wait_for_log("parsed release response", 2));
    shells.back()->stop();
    EXPECT_EQ(requests_for("/latest.json?current=0.1.0"), 1);
    EXPECT_EQ(requests_for("/latest.json?current=0.1.1"), 1);
    EXPECT_EQ(requests_for("/" + release.package.filename().string()), 1);
    EXPECT_EQ(log_count("desktop update available"), 1);
    EXPECT_EQ(log_count("desktop update check failed"), 0);
    // Feed and package are asked for as the updater, in the running version's name.
    for (const auto& request : server.requests()) {
        const std::string asker = request.path.ends_with("=0.1.1") ? "counselport-updater/0.1.1"
                                                                   : "counselport-updater/0.1.0";
        EXPECT_EQ(request.user_agent, asker) << request.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Updates, SuccessfulUpdate,
                         ::testing::Values(EndpointCase{"OneEndpoint", false},
                                           EndpointCase{"FirstEndpointDown", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

class FailedUpdate;

struct FailureCase {
    const char* name;
    // Spoils the release (or the feed) and gives the installed copy's endpoints.
    std::function<std::vector<std::string>(FailedUpdate&)> spoil;
    bool announced;
    // The text after "desktop update check failed: " (empty: any text); none when the check
    // ends without a word from the shell.
    std::optional<std::string> failure;
    // The updater's own line that marks the end of a check that ends without a word.
    std::string silent_end = "";
    // A text the failure line must also hold, wherever in it.
    std::string detail = "";
    // False: the installed folder loses its identity file and gains files of other programs, so
    // updates are off for the run and no request reaches the feed at all.
    bool checks = true;
};

class FailedUpdate : public UpdateTest, public ::testing::WithParamInterface<FailureCase> {
  public:
    // Where the test looks for anything a hostile package could write outside its folder.
    fs::path outside() { return work / "outside"; }

    void serve_package(const std::vector<PackageEntry>& entries) {
        write_package(release.package, entries);
        set_signature(sign(release.package, key));
    }

    // The feed announces `announced`, with a validly signed package of another release made by
    // the release tool: another version, another platform's, or another product's.
    void serve_instead(const std::string& package_version, const std::string& announced,
                       const std::string& platform = this_platform_key(),
                       const std::string& identifier = "") {
        const fs::path source = work / ("source-" + package_version) / "counselport-desktop";
        install_test_bundle(source, package_version, updater_section({feed()}));
        const Release other = make_release(source, package_version, key, work / "other-release",
                                           server.url(""), platform, identifier);
        fs::copy_file(other.package, work / "served" / other.package.filename(),
                      fs::copy_options::overwrite_existing);
        json manifest = release.manifest_json();
        manifest["version"] = announced;
        manifest["platforms"][this_platform_key()] = other.manifest_json()["platforms"][platform];
        release.write_manifest(manifest);
    }

    void set_package_url(const std::string& url) {
        json manifest = release.manifest_json();
        manifest["platforms"][this_platform_key()]["url"] = url;
        release.write_manifest(manifest);
    }

    void set_signature(const std::string& signature) {
        json manifest = release.manifest_json();
        manifest["platforms"][this_platform_key()]["signature"] = signature;
        release.write_manifest(manifest);
    }

    // A bundle whose one extra entry tries to leave the extraction folder.
    std::vector<PackageEntry> package_with(std::vector<PackageEntry> hostile) {
        std::vector<PackageEntry> entries{
            {PackageEntry::Kind::Folder, "counselport-desktop/", ""},
            {PackageEntry::Kind::File, "counselport-desktop/test-overrides.json",
             R"({"version": "0.1.1"})"},
            {PackageEntry::Kind::File, "counselport-desktop/bundle-identity.json",
             json{{"identifier", "com.counselport.desktop"},
                  {"version", "0.1.1"},
                  {"platform", this_platform_key()}}
                 .dump()},
        };
        entries.insert(entries.end(), hostile.begin(), hostile.end());
        return entries;
    }
};

TEST_P(FailedUpdate, LogsWhyAndLeavesTheInstalledCopyUntouched) {
    make_new_release();
    fs::create_directories(outside());
    install_old_release(GetParam().spoil(*this));
    if (!GetParam().checks) {
        fs::remove(bundle / "bundle-identity.json");
        std::ofstream(bundle / "other-tool") << "#!/bin/sh\n";
        std::ofstream(bundle / "notes.txt") << "mine\n";
    }
    const auto installed_before = fingerprint(bundle.parent_path());

    Process& shell = launch_installed();

    const auto& failure = GetParam().failure;
    if (failure) {
        ASSERT_TRUE(wait_for_log(kFailed)) << "the check did not fail";
    } else {
        ASSERT_TRUE(wait_for_log(GetParam().silent_end)) << "the check did not end";
    }
    EXPECT_TRUE(shell.running());
    shell.stop();

    EXPECT_EQ(log_count(kFailed), failure ? 1 : 0);
    if (failure) {
        EXPECT_EQ(log_count(kFailed + *failure), 1);
        EXPECT_EQ(log_count(kFailed, GetParam().detail), 1);
    }
    EXPECT_EQ(log_count(kAnyAvailable), GetParam().announced ? 1 : 0);
    if (!GetParam().checks) {
        EXPECT_TRUE(server.requests().empty());
        EXPECT_EQ(log_count("[INFO] updates are off: " + bundle.string() +
                            " has no bundle-identity.json, so it is not known to be the "
                            "application's own folder"),
                  1);
    }
    EXPECT_EQ(log_count(kStartLine), 1);
    // Byte for byte what it was, whatever the feed or the package tried.
    EXPECT_EQ(fingerprint(bundle.parent_path()), installed_before);
    EXPECT_TRUE(fs::is_empty(outside()));
    EXPECT_FALSE(fs::exists(work / "escaped"));
    EXPECT_FALSE(fs::exists(work.parent_path() / "escaped"));
    if (!GetParam().announced) {
        EXPECT_EQ(requests_for("/" + release.package.filename().string()), 0);
    }
}

std::vector<std::string> the_feed(FailedUpdate& test) {
    return {test.feed()};
}

json& platform_entry(json& manifest) {
    return manifest["platforms"][this_platform_key()];
}

// A hostile package is signed with the right key: only the unpacking stands in its way. It
// fails with the unpacker's own reason, whatever its words.
FailureCase hostile(const char* name,
                    std::function<std::vector<PackageEntry>(FailedUpdate&)> hostile_entries) {
    return {name,
            [hostile_entries](FailedUpdate& test) {
                test.serve_package(test.package_with(hostile_entries(test)));
                return the_feed(test);
            },
            true, ""};
}

std::string other_linux_platform_key() {
    return this_platform_key() == "linux-aarch64" ? "linux-x86_64" : "linux-aarch64";
}

std::vector<FailureCase> failure_cases() {
    using Kind = PackageEntry::Kind;
    return {
        {"SignedByAnotherKey",
         [](FailedUpdate& test) {
             const SigningKey other = make_signing_key(test.work / "other-key");
             test.set_signature(sign(test.release.package, other));
             return the_feed(test);
         },
         true, "The signature was created with a different key than the one provided"},
        {"OneByteChanged",
         [](FailedUpdate& test) {
             std::fstream package(test.release.package,
                                  std::ios::in | std::ios::out | std::ios::binary);
             package.seekg(100);
             const char byte = static_cast<char>(package.get());
             package.seekp(100);
             package.put(static_cast<char>(byte ^ 0x01));
             return the_feed(test);
         },
         true, "The signature verification failed"},
        {"PackageMissing",
         [](FailedUpdate& test) {
             fs::remove(test.release.package);
             return the_feed(test);
         },
         true, "`Download request failed with status: 404 Not Found`"},
        {"FeedAnswersNoContent",
         [](FailedUpdate& test) {
             return std::vector<std::string>{test.server.url("/status/204")};
         },
         false, std::nullopt, "update endpoint returned 204 No Content"},
        {"FeedAnnouncesTheRunningVersion",
         [](FailedUpdate& test) {
             json manifest = test.release.manifest_json();
             manifest["version"] = "0.1.0";
             test.release.write_manifest(manifest);
             return the_feed(test);
         },
         false, std::nullopt, "parsed release response"},
        {"ManifestWithoutThisPlatform",
         [](FailedUpdate& test) {
             json manifest = test.release.manifest_json();
             manifest["platforms"] = {{"darwin-aarch64", platform_entry(manifest)}};
             test.release.write_manifest(manifest);
             return the_feed(test);
         },
         false,
         "None of the fallback platforms `[\"" + this_platform_key() +
             "\"]` were found in the response `platforms` object"},
        // Validly signed packages that are not the release announced.
        {"OlderPackageAnnouncedAsNewer",
         [](FailedUpdate& test) {
             test.serve_instead("0.0.9", "9.9.9");
             return the_feed(test);
         },
         true,
         "The update package was refused: it holds version 0.0.9, but the feed announced 9.9.9"},
        {"PackageOfTheRunningVersion",
         [](FailedUpdate& test) {
             test.serve_instead("0.1.0", "0.1.1");
             return the_feed(test);
         },
         true,
         "The update package was refused: it holds version 0.1.0, but the feed announced 0.1.1"},
        {"AnotherPlatformsPackage",
         [](FailedUpdate& test) {
             test.serve_instead("0.1.1", "0.1.1", "darwin-aarch64");
             return the_feed(test);
         },
         // A macOS package says whose it is only in its Info.plist and executable.
         true, "The update package was refused: it holds no bundle-identity.json"},
        {"AnotherArchitecturesPackage",
         [](FailedUpdate& test) {
             test.serve_instead("0.1.1", "0.1.1", other_linux_platform_key());
             return the_feed(test);
         },
         true,
         "The update package was refused: it is built for " + other_linux_platform_key() +
             ", not for " + this_platform_key()},
        {"AnotherProductsPackage",
         [](FailedUpdate& test) {
             test.serve_instead("0.1.1", "0.1.1", this_platform_key(), "org.example.other");
             return the_feed(test);
         },
         true,
         "The update package was refused: it is a release of org.example.other, not of "
         "com.counselport.desktop"},
        // Hostile feeds and packages: each ends the check with a line, the shell runs on.
        {"FeedOfNestedArrays",
         [](FailedUpdate& test) {
             std::ofstream(test.work / "served" / "bomb.json")
                 << std::string(100000, '[') << std::string(100000, ']');
             return std::vector<std::string>{test.server.url("/bomb.json")};
         },
         false, "error decoding response body: the JSON document is nested deeper than 32 levels"},
        {"EndlessFeed",
         [](FailedUpdate& test) {
             return std::vector<std::string>{test.server.url("/endless/latest.json")};
         },
         false, "the response from ", "", "is larger than 1048576 bytes"},
        {"EndlessPackage",
         [](FailedUpdate& test) {
             test.set_package_url(
                 test.server.url("/endless/" + test.release.package.filename().string()));
             return the_feed(test);
         },
         true, "The update package was refused: it is larger than 268435456 bytes"},
        {"FeedRedirectedToPlainHttp",
         [](FailedUpdate& test) {
             return std::vector<std::string>{test.server.url("/to-http/latest.json")};
         },
         false, "error sending request for url (", "", kHttpsOnly},
        {"PlainHttpPackage",
         [](FailedUpdate& test) {
             test.set_package_url("http://" + test.server.url("/").substr(8) +
                                  test.release.package.filename().string());
             return the_feed(test);
         },
         true, kHttpsOnly},
        // A folder that is not known to be the application's own is never replaced.
        {"FolderWithoutIdentityFile", the_feed, false, std::nullopt, "updater=false", "", false},
        // Beside the extraction folder, and above the installed copy's folder.
        hostile("EntriesClimbingOut",
                [](FailedUpdate&) {
                    return std::vector<PackageEntry>{
                        {Kind::File, "counselport-desktop/../escaped", "x"},
                        {Kind::File, "counselport-desktop/../../../escaped", "x"}};
                }),
        hostile("AbsoluteEntry",
                [](FailedUpdate& test) {
                    return std::vector<PackageEntry>{
                        {Kind::File, (test.outside() / "absolute").string(), "x"}};
                }),
        hostile("EntryThroughALinkToOutside",
                [](FailedUpdate& test) {
                    return std::vector<PackageEntry>{
                        {Kind::Symlink, "counselport-desktop/link", test.outside().string()},
                        {Kind::File, "counselport-desktop/link/planted", "x"}};
                }),
    };
}

INSTANTIATE_TEST_SUITE_P(Updates, FailedUpdate, ::testing::ValuesIn(failure_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct KillCase {
    const char* step;
    const char* version_after;  // what the next start runs
};

class KilledUpdate : public UpdateTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledUpdate, TheNextStartRunsACompleteApplication) {
    make_new_release();
    install_old_release({feed()});
    const auto old_files = fingerprint(bundle);
    const auto new_files = fingerprint(new_bundle);
    const fs::path marker = work / "paused-at";

    Process& killed = launch_installed({{"CPT_DESKTOP_TEST_PAUSE_AT", GetParam().step},
                                        {"CPT_DESKTOP_TEST_PAUSE_MARKER", marker.string()}});
    ASSERT_TRUE(wait_until([&] { return fs::exists(marker); }, kUpdatePatience))
        << "the install never reached " << GetParam().step;
    // As a crash would: the whole process group at once, web view helpers included.
    ::kill(-killed.pid(), SIGKILL);
    ASSERT_TRUE(killed.wait(kPatience));

    // Never missing, even before anything repairs it.
    ASSERT_TRUE(fs::exists(bundle / test_executable().filename()));
    // The next start must not find the update again, so that it shows what the kill left.
    fs::remove(release.manifest);
    launch_installed();

    ASSERT_TRUE(wait_for_log(kStartLine, 2)) << "the application did not start again";
    EXPECT_EQ(installed_version(), GetParam().version_after);
    EXPECT_EQ(fingerprint(bundle),
              std::string(GetParam().version_after) == "0.1.0" ? old_files : new_files);
    EXPECT_EQ(beside_bundle(), std::vector<std::string>{"installed"});
}

INSTANTIATE_TEST_SUITE_P(Updates, KilledUpdate,
                         ::testing::Values(KillCase{"work-folders-created", "0.1.0"},
                                           KillCase{"extracted", "0.1.0"},
                                           KillCase{"bundles-exchanged", "0.1.1"},
                                           KillCase{"old-bundle-removed", "0.1.1"}),
                         [](const auto& info) {
                             std::string name = info.param.step;
                             std::erase(name, '-');
                             return name;
                         });

// ---------------------------------------------------------------------------------------------

using UpdateDuringACall = UpdateTest;

TEST_F(UpdateDuringACall, TheRestartWaitsUntilTheCallEnds) {
    CPT_SKIP_ON_ENGINE("webkit",
                       "in a run of the whole program the held feed is answered at once on this "
                       "engine, so the update lands before the page reports its call; the case "
                       "passes alone and on Chromium");
    make_new_release();
    install_old_release({feed()});
    server.hold("latest.json");
    Process& shell = launch_installed();
    auto report_call = [&](bool active) {
        return session.eval(
            "return await window.counselport.invoke('desktop_sync_tray_call_state', "
            "{state: {active: " +
            std::string(active ? "true" : "false") + ", muted: false}});");
    };
    // The page answers once it runs; the start-up check waits on the held feed meanwhile.
    auto answer = report_call(true);
    ASSERT_TRUE(answer && (*answer)["ok"] == true) << (answer ? answer->dump() : "no answer");

    server.release("latest.json");
    ASSERT_TRUE(wait_for_log(kAvailable));
    // The install is over once nothing is left beside the new bundle.
    ASSERT_TRUE(wait_until(
        [&] {
            return installed_version() == "0.1.1" &&
                   beside_bundle() == std::vector<std::string>{"installed"};
        },
        kUpdatePatience));
    auto still_there = session.eval("return 'still here';");
    EXPECT_TRUE(still_there && (*still_there)["value"] == "still here");
    EXPECT_EQ(log_count(kStartLine), 1);
    EXPECT_TRUE(shell.running());

    answer = report_call(false);
    ASSERT_TRUE(answer && (*answer)["ok"] == true) << (answer ? answer->dump() : "no answer");
    ASSERT_TRUE(wait_for_log(kStartLine, 2)) << "the shell did not restart after the call";
    EXPECT_EQ(log_count("desktop update check failed"), 0);
}

// ---------------------------------------------------------------------------------------------

using StalledFeed = UpdateTest;

// A feed that stops sending ends its check at the stall limit; the single check that may run at
// a time is then free again, and "Check for updates…" finds the release.
TEST_F(StalledFeed, EndsTheCheckAndTheTrayItemChecksAgain) {
    make_new_release();
    install_old_release({feed()});
    const fs::path stall_marker = release.manifest.string() + ".stall";
    std::ofstream(stall_marker).close();
    // Without diagnostics: a diagnostic session offers the inspector instead of the check.
    Process& shell = launch_installed({{"CPT_DESKTOP_DEBUG", "0"}});

    ASSERT_TRUE(wait_for_log(kFailed)) << "the stalled check never ended";
    EXPECT_EQ(log_count(kFailed, "too slow"), 1);
    EXPECT_TRUE(shell.running());
    EXPECT_EQ(installed_version(), "0.1.0");

    fs::remove(stall_marker);
    ASSERT_NO_FATAL_FAILURE(click_tray_item("Check for updates"));
    ASSERT_TRUE(wait_for_log(kAvailable)) << "the tray's check did not run";
    ASSERT_TRUE(wait_for_log(kStartLine, 2)) << "the shell did not restart into the release";
    EXPECT_EQ(installed_version(), "0.1.1");
    EXPECT_EQ(log_count(kFailed), 1);
}

using QuitDuringACheck = UpdateTest;

// The shell's exit waits for a running check to end (its transfer is stopped), so that the
// check's last line is written while the logger still exists and nothing runs on during exit.
TEST_F(QuitDuringACheck, StopsTheCheckBeforeTheProcessEnds) {
    make_new_release();
    install_old_release({feed()});
    server.hold("latest.json");
    Process& shell = launch_installed();
    ASSERT_TRUE(wait_for_log("checking for updates "));
    ASSERT_TRUE(wait_until([&] { return requests_for("/latest.json") == 1; }, kPatience));

    shell.signal(SIGTERM);
    const auto status = shell.wait(kPatience);
    server.release("latest.json");
    ASSERT_TRUE(status) << "the shell did not end";
    EXPECT_EQ(*status, 128 + SIGTERM);  // its own exit status for SIGTERM: no crash on the way
    EXPECT_EQ(log_count(kFailed, "the transfer was stopped as the shell quits"), 1);
    EXPECT_EQ(installed_version(), "0.1.0");
}

using RestartAfterAnUpdate = UpdateTest;

// A link that started the old release was followed once; the restarted release starts on the
// app URL instead of following it again.
TEST_F(RestartAfterAnUpdate, PassesOnNoDeepLinkOfTheFirstStart) {
    make_new_release();
    install_old_release({feed()});
    launch_installed({}, {"counselport://x/linked-room"});
    ASSERT_TRUE(session.wait_for_request("/linked-room"));

    ASSERT_TRUE(wait_for_log(kStartLine, 2)) << "the shell did not restart";
    const auto where = session.eval("return location.pathname;");
    ASSERT_TRUE(where) << "the restarted release shows no page of the app URL";
    EXPECT_EQ((*where)["value"], "/");
    int followed = 0;
    for (const auto& request : session.requests())
        if (request.value("path", "") == "/linked-room") ++followed;
    EXPECT_EQ(followed, 1);
}

}  // namespace
}  // namespace cpt::e2e
