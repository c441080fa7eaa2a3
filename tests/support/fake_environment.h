#pragma once

#include <map>
#include <optional>
#include <string>

#include "config/environment.h"

namespace cpt::testing {

// An environment made of the given variables only.
inline config::EnvLookup environment_of(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
        auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

}  // namespace cpt::testing
