#pragma once

#include <functional>
#include <optional>
#include <string>

namespace cpt::config {

// The system whose folder conventions apply; pure path functions take it as a parameter so that
// both systems' rules are testable on either.
enum class TargetOs { MacOs, Linux };

inline constexpr TargetOs kThisOs =
#ifdef __APPLE__
    TargetOs::MacOs;
#else
    TargetOs::Linux;
#endif

// Reads one environment variable: its raw bytes, or nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The lookup of this process's own environment.
std::optional<std::string> process_environment(const char* name);

// The user's home folder: HOME, or the account database's entry when HOME is unset or empty.
std::optional<std::string> home_folder(const EnvLookup& env);

}  // namespace cpt::config
