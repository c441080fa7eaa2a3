#include "updates/admin_move.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "package_fixtures.h"
#include "updates/install_process.h"

namespace cpt::updates {
namespace {

namespace fs = std::filesystem;

// Names that break naive quoting in the shell or in AppleScript.
const char* const kNastyNames[] = {
    "plain",       "with space",     "it's",          "say \"hi\"",
    "back\\slash", "$(touch pwned)", "`touch pwned`", "semi;colon & amp",
    "new\nline",   "-dash-first",
};

// Reads an AppleScript string literal back, as the AppleScript compiler would.
std::string applescript_literal_value(std::string_view literal) {
    std::string value;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] != '\\') {
            value += literal[i];
            continue;
        }
        const char escaped = literal[++i];
        value += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
    }
    return value;
}

// The shell command of the AppleScript program, or a description of how the program is wrong.
std::string shell_command_of(const std::string& program) {
    const std::string head = "do shell script \"";
    const std::string tail = "\" with administrator privileges";
    if (!program.starts_with(head) || !program.ends_with(tail)) return "malformed: " + program;
    const std::string literal =
        program.substr(head.size() - 1, program.size() - head.size() - tail.size() + 2);
    // An unescaped quote inside the literal would end it early.
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] == '\\') {
            ++i;
        } else if (literal[i] == '"') {
            return "unescaped quote: " + program;
        }
    }
    return applescript_literal_value(literal);
}

// A bundle and a verified package of the new release, named after one nasty name each.
struct MoveScene {
    explicit MoveScene(const std::string& name) : name(name) {
        fs::create_directories(folder / ("app " + name) / "x");
        testing::write_file(folder / ("app " + name) / "x" / "version", "old");
        const std::string package = testing::make_package(
            {testing::folder_entry("top/"), testing::file_entry("top/version", "new", 0664)});
        testing::write_file(folder / ("package " + name), package);
        request = {folder / ("app " + name) / "x", folder / ("package " + name),
                   sha256_hex(testing::bytes_of(package))};
    }
    // After a completed move: the bundle beside nothing the move made, and the package left to
    // its owner.
    bool nothing_else_created() const {
        return !fs::exists("pwned") &&
               testing::folder_names(folder.path()) ==
                   std::vector<std::string>{"app " + name, "package " + name} &&
               testing::folder_names(folder / ("app " + name)) == std::vector<std::string>{"x"};
    }
    std::string name;
    testing::TempFolder folder;
    AdminMoveRequest request;
};

TEST(AdminMoveApplescript, PassesEveryPathAsOneLiteralArgument) {
    for (const char* name : kNastyNames) {
        MoveScene scene(name);
        const std::string command = shell_command_of(admin_move_applescript(scene.request));
        ASSERT_FALSE(command.starts_with("malformed") || command.starts_with("unescaped"))
            << command;

        ASSERT_EQ(run_program_and_wait({"/bin/sh", "-c", command}), 0) << name;

        EXPECT_EQ(testing::read_file(scene.request.bundle / "version"), "new") << name;
        EXPECT_TRUE(scene.nothing_else_created()) << name;
    }
}

TEST(AdminMovePkexec, RunsTheScriptWithThePathsAsArguments) {
    for (const char* name : kNastyNames) {
        MoveScene scene(name);
        std::vector<std::string> command = admin_move_pkexec_arguments(scene.request);
        ASSERT_EQ(command.front(), "pkexec");
        command.erase(command.begin());

        ASSERT_EQ(run_program_and_wait(command), 0) << name;

        EXPECT_EQ(testing::read_file(scene.request.bundle / "version"), "new") << name;
        // Nobody but the owner may change the new bundle.
        EXPECT_EQ(fs::status(scene.request.bundle / "version").permissions() &
                      (fs::perms::group_write | fs::perms::others_write),
                  fs::perms::none)
            << name;
        EXPECT_TRUE(scene.nothing_else_created()) << name;
    }
}

// A package changed after its check, or one that cannot be unpacked, changes nothing.
TEST(AdminMoveScript, LeavesTheBundleAsItWasWhenThePackageIsNotTheVerifiedOne) {
    const std::pair<const char*, std::function<void(MoveScene&)>> cases[] = {
        {"changed package",
         [](MoveScene& scene) { testing::write_file(scene.request.package, "changed"); }},
        {"missing package", [](MoveScene& scene) { fs::remove(scene.request.package); }},
        {"damaged package",
         [](MoveScene& scene) {
             testing::write_file(scene.request.package, "not gzip");
             scene.request.package_sha256 = sha256_hex(testing::bytes_of(std::string("not gzip")));
         }},
    };
    for (const auto& [label, spoil] : cases) {
        MoveScene scene("plain");
        spoil(scene);
        EXPECT_EQ(admin_move_outcome(run_program_and_wait(
                      {"/bin/sh", "-c", admin_move_shell_script(), "sh", scene.request.bundle,
                       scene.request.package, scene.request.package_sha256})),
                  AdminMoveOutcome::not_moved)
            << label;
        EXPECT_EQ(testing::read_file(scene.request.bundle / "version"), "old") << label;
        EXPECT_EQ(testing::folder_names(scene.folder / "app plain"), std::vector<std::string>{"x"})
            << label;
    }
}

// A program on the script's search path that stands in for `tool` and kills the script just
// before or just after the real tool runs, as a crash or a power cut would at that point.
void put_killer_in_front_of(const fs::path& folder, const std::string& tool, bool after) {
    const std::string real_path = std::getenv("PATH");
    const std::string run_real = "PATH='" + real_path + "' " + tool + " \"$@\"\n";
    testing::write_file(folder / tool, "#!/bin/sh\n" + (after ? run_real : std::string()) +
                                           "kill -KILL $PPID\nexit 1\n");
    fs::permissions(folder / tool, fs::perms(0755));
}

TEST(AdminMoveScript, AStoppedMoveLeavesACompleteBundleAndTheNextMoveClearsWhatItLeft) {
    struct Interruption {
        const char* label;
        const char* tool;
        bool after;
        const char* version_in_place;
    };
    const Interruption cases[] = {
        {"before the package is copied", "cp", false, "old"},
        {"before it is unpacked", "tar", false, "old"},
        {"before the bundles swap", "perl", false, "old"},
        {"after the bundles swap", "perl", true, "new"},
    };
    for (const auto& [label, tool, after, version_in_place] : cases) {
        MoveScene scene("plain");
        testing::TempFolder killers;
        put_killer_in_front_of(killers.path(), tool, after);
        const std::string path = killers.path().string() + ":" + std::getenv("PATH");
        const std::vector<std::string> move = {"/bin/sh",
                                               "-c",
                                               admin_move_shell_script(),
                                               "sh",
                                               scene.request.bundle,
                                               scene.request.package,
                                               scene.request.package_sha256};
        std::vector<std::string> interrupted = {"env", "PATH=" + path};
        interrupted.insert(interrupted.end(), move.begin(), move.end());

        EXPECT_EQ(admin_move_outcome(run_program_and_wait(interrupted)),
                  AdminMoveOutcome::not_moved)
            << label;
        EXPECT_EQ(testing::read_file(scene.request.bundle / "version"), version_in_place) << label;
        const auto left = testing::folder_names(scene.folder / "app plain");
        ASSERT_EQ(left.size(), 2U) << label;
        const fs::path stage = scene.folder / "app plain" / left.front();
        EXPECT_TRUE(left.front().starts_with(".x.update-admin-")) << label;

        // A move running now may own the stage; only one stopped long ago is cleared.
        ASSERT_EQ(admin_move_outcome(run_program_and_wait(move)), AdminMoveOutcome::moved);
        EXPECT_TRUE(fs::exists(stage)) << label;
        fs::last_write_time(stage, fs::file_time_type::clock::now() - std::chrono::hours(2));
        ASSERT_EQ(admin_move_outcome(run_program_and_wait(move)), AdminMoveOutcome::moved);

        EXPECT_EQ(testing::read_file(scene.request.bundle / "version"), "new") << label;
        EXPECT_TRUE(scene.nothing_else_created()) << label;
    }
}

}  // namespace
}  // namespace cpt::updates
