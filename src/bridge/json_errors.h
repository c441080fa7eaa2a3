#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace cpt::bridge {

// A strict reader's type error: "invalid type: integer `1`, expected a boolean".
std::string invalid_type_error(const nlohmann::json& value, std::string_view expected);

}  // namespace cpt::bridge
