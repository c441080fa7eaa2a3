/*
 * Reads environment variables and finds the user's home folder, falling back from HOME to the
 * account database.
 */
#include "config/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace cpt::config {

std::optional<std::string> process_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

namespace {

std::optional<std::string> home_from_account_database() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may report no limit (-1), in which case a 16384-byte buffer is used.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // Any lookup error, a missing entry or an empty home directory yields nothing rather than an
    // empty path.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || *found->pw_dir == '\0')
        return std::nullopt;
    return std::string(found->pw_dir);
}

}  // namespace

std::optional<std::string> home_folder(const EnvLookup& env) {
    std::optional<std::string> home = env("HOME");
    if (!home || home->empty()) home = home_from_account_database();
    return home;
}

}  // namespace cpt::config
