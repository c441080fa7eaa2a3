#pragma once

#include <functional>
#include <optional>
#include <string>

namespace cpt::startup {

// Reads one environment variable: its raw bytes, or nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The lookup of this process's own environment.
std::optional<std::string> process_environment(const char* name);

// The user's home folder: HOME, or the account database's entry when HOME is unset or empty.
std::optional<std::string> home_folder(const EnvLookup& env);

}  // namespace cpt::startup
