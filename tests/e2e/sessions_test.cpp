// What the user is signed in with outlives the process: cookies with a lifetime, local storage
// and databases are there again after a restart, whichever way the shell ended, and cookies of
// the browsing session are not. All of it lives in the shell's own folders.

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"
#include "e2e/support/x11_windows.h"

namespace cpt::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// How a run of the shell ends: the user closes its window, or the session ends it with a
// signal; and the status it ends with.
struct Ending {
    const char* name;
    int signal_number;  // 0: the window is closed
    int status;
};

std::ostream& operator<<(std::ostream& out, const Ending& ending) {
    return out << ending.name;
}

// Names of the cookies of a Cookie header or of document.cookie.
std::set<std::string> cookie_names(const std::string& text) {
    std::set<std::string> names;
    std::istringstream pairs(text);
    for (std::string pair; std::getline(pairs, pair, ';');) {
        pair.erase(0, pair.find_first_not_of(' '));
        if (!pair.empty()) names.insert(pair.substr(0, pair.find('=')));
    }
    return names;
}

// Cookies the server sets, with a lifetime and for the browsing session only; HttpOnly, so that
// only requests show them.
constexpr const char* kServerCookies = R"js(
    const set = new URLSearchParams();
    set.append('cookie', 'server_kept=1; Max-Age=31536000; Path=/; HttpOnly');
    set.append('cookie', 'server_session=1; Path=/; HttpOnly');
    await fetch('/set-cookie?' + set);
    await fetch('/probe');
    return null;
)js";

// Cookies the page sets itself, with either kind of lifetime or none, a local storage item and
// a database record.
constexpr const char* kPageStorage = R"js(
    const year = 365 * 24 * 3600;
    document.cookie = 'page_kept=1; Max-Age=' + year + '; Path=/';
    document.cookie = 'page_until=1; Expires=' + new Date(Date.now() + year * 1000).toUTCString()
        + '; Path=/';
    document.cookie = 'page_session=1; Path=/';
    localStorage.setItem('draft', 'kept');
    const db = await new Promise((resolve, reject) => {
        const request = indexedDB.open('notes', 1);
        request.onupgradeneeded = () => request.result.createObjectStore('notes');
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
    });
    await new Promise((resolve, reject) => {
        const transaction = db.transaction('notes', 'readwrite');
        transaction.objectStore('notes').put('kept', 'first');
        transaction.oncomplete = resolve;
        transaction.onerror = () => reject(transaction.error);
    });
    db.close();
    return document.cookie;
)js";

// What the page finds of it.
constexpr const char* kLoad = R"js(
    const db = await new Promise((resolve, reject) => {
        const request = indexedDB.open('notes', 1);
        request.onupgradeneeded = () => request.result.createObjectStore('notes');
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
    });
    const record = await new Promise((resolve, reject) => {
        const read = db.transaction('notes').objectStore('notes').get('first');
        read.onsuccess = () => resolve(read.result === undefined ? null : read.result);
        read.onerror = () => reject(read.error);
    });
    db.close();
    return { cookies: document.cookie, draft: localStorage.getItem('draft'), record };
)js";

bool is_within(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

class SessionsTest : public ShellTest {
  protected:
    fs::path data_folder() const {
        return fs::path(session.environment.at("XDG_DATA_HOME")) / "com.counselport.desktop";
    }
    fs::path cache_folder() const {
        return fs::path(session.environment.at("XDG_CACHE_HOME")) / "com.counselport.desktop";
    }

    // The Cookie header of the first request for `path` after the first `skip` requests.
    std::optional<std::string> cookies_sent(const std::string& path, std::size_t skip) {
        std::optional<std::string> header;
        wait_until([&] {
            auto requests = session.requests();
            for (std::size_t i = skip; i < requests.size(); ++i) {
                if (requests[i]["path"] != path) continue;
                header = requests[i]["headers"].value("Cookie", "");
                return true;
            }
            return false;
        });
        return header;
    }
};

class SessionsAcrossEndings : public SessionsTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(SessionsAcrossEndings, WhatIsKeptSurvivesARestartAndTheBrowsingSessionDoesNot) {
    const Ending& ending = GetParam();
    start();
    // Everything is in place before the shell ends, so that what is missing later was lost on
    // the way out.
    page(kServerCookies);
    EXPECT_EQ(cookie_names(cookies_sent("/probe", 0).value_or("")),
              (std::set<std::string>{"server_kept", "server_session"}));
    json page_cookies = page(kPageStorage);
    ASSERT_TRUE(page_cookies.is_string()) << page_cookies.dump();
    EXPECT_EQ(cookie_names(page_cookies),
              (std::set<std::string>{"page_kept", "page_until", "page_session"}));

    // The shell ends right after the last write.
    if (ending.signal_number) {
        shell->signal(ending.signal_number);
    } else {
        auto window = main_window();
        ASSERT_TRUE(window);
        request_close(*window);
    }
    EXPECT_EQ(shell->wait(kPatience), ending.status);

    const std::size_t before_restart = session.requests().size();
    start();
    // The first request of the new run already carries what was kept.
    EXPECT_EQ(cookie_names(cookies_sent("/", before_restart).value_or("")),
              (std::set<std::string>{"page_kept", "page_until", "server_kept"}));
    json loaded = page(kLoad);
    ASSERT_TRUE(loaded.is_object()) << loaded.dump();
    EXPECT_EQ(cookie_names(loaded["cookies"]), (std::set<std::string>{"page_kept", "page_until"}));
    EXPECT_EQ(loaded["draft"], "kept");
    EXPECT_EQ(loaded["record"], "kept");
}

// Removing the two folders signs the user out, so nothing of the sessions may be elsewhere.
TEST_F(SessionsTest, TheEngineKeepsItsDataInTheShellsOwnFoldersOnly) {
    start();
    page(kServerCookies);
    page(kPageStorage);
    auto window = main_window();
    ASSERT_TRUE(window);
    request_close(*window);
    EXPECT_EQ(shell->wait(kPatience), 0);

    // Each engine in a folder of its own, so that one never reads the other's files.
    for (const fs::path& folder : {data_folder(), cache_folder()}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(fs::is_directory(folder));
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(folder))
            entries.push_back(entry.path().filename().string());
        ASSERT_EQ(entries.size(), 1u) << json(entries).dump();
        EXPECT_TRUE(entries[0] == "webkit" || entries[0] == "chromium") << entries[0];
        EXPECT_TRUE(fs::is_directory(folder / entries[0]));
    }
    EXPECT_FALSE(fs::is_empty(data_folder() / fs::directory_iterator(data_folder())->path()));

    const fs::path data_home = session.environment.at("XDG_DATA_HOME");
    const fs::path cache_home = session.environment.at("XDG_CACHE_HOME");
    const fs::path config_home = session.environment.at("XDG_CONFIG_HOME");
    // The graphics driver's shader cache is shared by every program that draws.
    const fs::path shader_cache = cache_home / "mesa_shader_cache";
    for (const fs::path& path : session.created_under_home()) {
        if (is_within(path, data_home)) {
            EXPECT_TRUE(is_within(path, data_folder())) << path;
        } else if (is_within(path, cache_home)) {
            EXPECT_TRUE(is_within(path, cache_folder()) || is_within(path, shader_cache)) << path;
        } else if (is_within(path, config_home)) {
            ADD_FAILURE() << "the engine wrote outside the shell's folders: " << path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, SessionsAcrossEndings,
                         ::testing::Values(Ending{"closing the window", 0, 0},
                                           Ending{"SIGTERM", SIGTERM, 128 + SIGTERM},
                                           Ending{"SIGINT", SIGINT, 128 + SIGINT}),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
}  // namespace cpt::e2e
