/*
 * Tests choose_engine and find_executable_on_path. choose_engine takes the engine setting, an
 * optional Chromium setting, a callback saying whether WebKit can make calls, and an executable
 * lookup. It returns either an engine kind with the Chromium executable or an error message. A
 * fake lookup records every name asked, so tables check both the choice and the search order. The
 * last fixture runs the real PATH lookup against files it creates with chosen permissions.
 */
#include "platform/engine_choice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace cpt::platform {
namespace {

using std::nullopt;
using std::optional;
using std::string;

// Names the Chromium search is expected to try, in this order, when no Chromium is named.
const std::vector<string> kSearchOrder = {"chromium", "chromium-browser", "google-chrome-stable",
                                          "google-chrome"};

// A system with the given executables (name as asked → path found), noting every name asked.
struct FakeSystem {
    // Maps each name a lookup may be asked for to the path it returns. A named Chromium given as a
    // path is listed under that path as its own key.
    std::map<string, string> executables;
    // Shared so that lookups copied out of the struct still append to the same record the test
    // reads.
    std::shared_ptr<std::vector<string>> asked = std::make_shared<std::vector<string>>();

    // Returns a callback holding its own copy of the map, taken when lookup is called, and the
    // shared record. Names missing from the map give no path.
    ExecutableLookup lookup() const {
        return [executables = executables,
                asked = asked](const string& name) -> optional<std::filesystem::path> {
            asked->push_back(name);
            auto found = executables.find(name);
            if (found == executables.end()) return nullopt;
            return std::filesystem::path(found->second);
        };
    }
};

// One row: the two settings (nullopt when unset), whether WebKit can call, the installed
// executables and the expected kind. The executable is "" when WebKit is expected, which must
// compare equal to an empty path in the choice.
struct Case {
    const char* what;
    optional<string> engine, chromium;
    bool webkit_can_call;
    std::map<string, string> executables;
    EngineKind kind;
    string executable;  // expected for Chromium
};

TEST(ChooseEngine, TableOfSettingsAndSystems) {
    const std::map<string, string> none;
    const std::map<string, string> chromium_only = {{"chromium", "/usr/bin/chromium"}};
    const std::map<string, string> all_four = {
        {"chromium", "/usr/bin/chromium"},
        {"chromium-browser", "/usr/bin/chromium-browser"},
        {"google-chrome-stable", "/usr/bin/google-chrome-stable"},
        {"google-chrome", "/usr/bin/google-chrome"},
    };
    // An unset, empty or "auto" engine picks WebKit when it can call, else the first Chromium
    // found, else WebKit anyway. A named Chromium is looked up before the four names. "webkit" or
    // "chromium" set outright wins over what WebKit can do.
    const Case table[] = {
        {"auto, WebKit calls", nullopt, nullopt, true, chromium_only, EngineKind::WebKit, ""},
        {"auto spelt out", "auto", nullopt, true, chromium_only, EngineKind::WebKit, ""},
        {"empty setting is auto", "", nullopt, true, chromium_only, EngineKind::WebKit, ""},
        {"auto, no WebKit calls, Chromium there", nullopt, nullopt, false, chromium_only,
         EngineKind::Chromium, "/usr/bin/chromium"},
        {"auto, neither calls nor Chromium", "auto", nullopt, false, none, EngineKind::WebKit, ""},
        // The first name of the search order that is installed wins.
        {"all four installed", nullopt, nullopt, false, all_four, EngineKind::Chromium,
         "/usr/bin/chromium"},
        {"second name only",
         nullopt,
         nullopt,
         false,
         {{"chromium-browser", "/usr/bin/chromium-browser"},
          {"google-chrome", "/usr/bin/google-chrome"}},
         EngineKind::Chromium,
         "/usr/bin/chromium-browser"},
        {"third name only",
         nullopt,
         nullopt,
         false,
         {{"google-chrome-stable", "/opt/google/chrome/google-chrome-stable"},
          {"google-chrome", "/usr/bin/google-chrome"}},
         EngineKind::Chromium,
         "/opt/google/chrome/google-chrome-stable"},
        {"fourth name only",
         nullopt,
         nullopt,
         false,
         {{"google-chrome", "/usr/bin/google-chrome"}},
         EngineKind::Chromium,
         "/usr/bin/google-chrome"},
        // A named Chromium comes before the search.
        {"named Chromium, auto",
         nullopt,
         "/opt/chromium/chrome",
         false,
         {{"/opt/chromium/chrome", "/opt/chromium/chrome"}, {"chromium", "/usr/bin/chromium"}},
         EngineKind::Chromium,
         "/opt/chromium/chrome"},
        {"named Chromium by name",
         "chromium",
         "my-chromium",
         true,
         {{"my-chromium", "/usr/local/bin/my-chromium"}, {"chromium", "/usr/bin/chromium"}},
         EngineKind::Chromium,
         "/usr/local/bin/my-chromium"},
        {"empty Chromium setting searches", "chromium", "", true, all_four, EngineKind::Chromium,
         "/usr/bin/chromium"},
        // An outright choice overrides what the system can do.
        {"webkit without calls", "webkit", nullopt, false, all_four, EngineKind::WebKit, ""},
        {"webkit with a named Chromium",
         "webkit",
         "/opt/chromium/chrome",
         false,
         {{"/opt/chromium/chrome", "/opt/chromium/chrome"}},
         EngineKind::WebKit,
         ""},
        {"chromium though WebKit calls", "chromium", nullopt, true, chromium_only,
         EngineKind::Chromium, "/usr/bin/chromium"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        FakeSystem system{c.executables};
        auto choice =
            choose_engine(EngineChoiceInputs{.engine_setting = c.engine,
                                             .chromium_setting = c.chromium,
                                             .webkit_can_call = [&] { return c.webkit_can_call; },
                                             .find_executable = system.lookup()});
        ASSERT_TRUE(choice) << choice.error();
        EXPECT_EQ(choice->kind, c.kind);
        EXPECT_EQ(choice->chromium_executable, std::filesystem::path(c.executable));
    }
}

// With nothing installed, every name is asked once and in order under both settings. Only the
// asked list is checked, not whether the choice succeeded.
TEST(ChooseEngine, SearchesTheFourNamesInOrder) {
    for (const char* engine : {"auto", "chromium"}) {
        SCOPED_TRACE(engine);
        FakeSystem system;
        auto choice = choose_engine(EngineChoiceInputs{.engine_setting = string(engine),
                                                       .chromium_setting = nullopt,
                                                       .webkit_can_call = [] { return false; },
                                                       .find_executable = system.lookup()});
        EXPECT_EQ(*system.asked, kSearchOrder);
    }
}

// A row expected to fail: each of message_parts must appear somewhere in the error text, in any
// order.
struct Failure {
    const char* what;
    optional<string> engine, chromium;
    bool webkit_can_call;
    std::map<string, string> executables;
    std::vector<string> message_parts;
};

TEST(ChooseEngine, FailuresSayWhatIsWrongAndHowToSetIt) {
    // A named Chromium that is not found fails even under auto with WebKit able to call; there is
    // no fallback to a system Chromium. Engine values are matched exactly and quoted in the
    // message, so a trailing space is refused. Asking for chromium with none installed names both
    // variables and all four search names.
    const Failure table[] = {
        {"chromium asked for, none installed",
         "chromium",
         nullopt,
         true,
         {},
         {"CPT_DESKTOP_ENGINE", "chromium", "chromium-browser", "google-chrome-stable",
          "google-chrome", "CPT_DESKTOP_CHROMIUM"}},
        {"named Chromium missing",
         "chromium",
         "/opt/chromium/chrome",
         true,
         {{"chromium", "/usr/bin/chromium"}},
         {"CPT_DESKTOP_CHROMIUM", "/opt/chromium/chrome", "not an executable"}},
        // A wrong name is not quietly replaced by another Chromium of the system.
        {"named Chromium missing, auto needs it",
         "auto",
         "chromum",
         false,
         {{"chromium", "/usr/bin/chromium"}},
         {"CPT_DESKTOP_CHROMIUM", "chromum"}},
        {"named Chromium missing, WebKit could call",
         "auto",
         "chromum",
         true,
         {{"chromium", "/usr/bin/chromium"}},
         {"CPT_DESKTOP_CHROMIUM", "chromum"}},
        {"unknown engine",
         "firefox",
         nullopt,
         true,
         {},
         {"CPT_DESKTOP_ENGINE", "\"firefox\"", "auto", "webkit", "chromium"}},
        {"engine with a stray space",
         "webkit ",
         nullopt,
         true,
         {},
         {"CPT_DESKTOP_ENGINE", "\"webkit \""}},
        // The setting is refused before anything is looked up.
        {"unknown engine, Chromium there",
         "chrome",
         nullopt,
         false,
         {{"chromium", "/usr/bin/chromium"}},
         {"CPT_DESKTOP_ENGINE", "\"chrome\""}},
    };
    for (const Failure& f : table) {
        SCOPED_TRACE(f.what);
        FakeSystem system{f.executables};
        auto choice =
            choose_engine(EngineChoiceInputs{.engine_setting = f.engine,
                                             .chromium_setting = f.chromium,
                                             .webkit_can_call = [&] { return f.webkit_can_call; },
                                             .find_executable = system.lookup()});
        ASSERT_FALSE(choice);
        for (const string& part : f.message_parts)
            EXPECT_NE(choice.error().find(part), string::npos) << choice.error();
    }
}

// The lookup of the real system, on a scratch folder put first on the PATH.
class FindExecutableOnPath : public ::testing::Test {
  protected:
    // Keeps the caller's PATH so TearDown can restore it, or unset it if there was none. Each
    // folder holds a same-named file whose first copy may not run. Each also holds a folder with
    // execute permission, so only the file-type check can exclude it.
    void SetUp() override {
        if (const char* value = std::getenv("PATH")) saved_ = value;
        std::filesystem::create_directories(bin_);
        std::filesystem::create_directories(other_bin_);
        add_file(bin_ / "runs", 0755);
        add_file(bin_ / "plain", 0644);
        add_file(other_bin_ / "plain", 0755);
        add_file(other_bin_ / "later", 0755);
        std::filesystem::create_directories(bin_ / "folder");
        std::filesystem::create_directories(other_bin_ / "folder");
        chmod((bin_ / "folder").c_str(), 0755);
    }
    void TearDown() override {
        if (saved_)
            setenv("PATH", saved_->c_str(), 1);
        else
            unsetenv("PATH");
    }
    static void add_file(const std::filesystem::path& path, mode_t mode) {
        testing::write_file(path, "#!/bin/sh\n");
        chmod(path.c_str(), mode);
    }

    testing::ScratchFolder scratch;
    std::filesystem::path bin_ = scratch.path() / "bin";
    // The space in this folder name requires PATH entries to be split at colons only.
    std::filesystem::path other_bin_ = scratch.path() / "other bin";
    optional<string> saved_;
};

TEST_F(FindExecutableOnPath, FindsExecutableFilesOnly) {
    // PATH opens with two empty entries before the scratch folders.
    setenv("PATH", ("::" + bin_.string() + ":" + other_bin_.string()).c_str(), 1);
    // A name containing a slash is checked as given and never searched. bin_/later does not exist,
    // so the copy in other bin is not found either. Folders and an empty name give no result.
    const std::vector<std::pair<string, optional<std::filesystem::path>>> table = {
        {"runs", bin_ / "runs"},
        // A file that may not run is passed over for a later one that may.
        {"plain", other_bin_ / "plain"},
        {"later", other_bin_ / "later"},
        {"folder", nullopt},
        {"absent", nullopt},
        {"", nullopt},
        // A name with a slash is a path: taken as it is, never searched.
        {(bin_ / "runs").string(), bin_ / "runs"},
        {(bin_ / "plain").string(), nullopt},
        {(bin_ / "folder").string(), nullopt},
        {(bin_ / "later").string(), nullopt},
    };
    for (const auto& [name, expected] : table)
        EXPECT_EQ(find_executable_on_path(name), expected) << name;
}

}  // namespace
}  // namespace cpt::platform
