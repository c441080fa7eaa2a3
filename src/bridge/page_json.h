#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"

namespace cpt::bridge {

// Deeper nesting than any real argument object; refusing it keeps recursive copies and dumps of
// page values within the stack.
inline constexpr std::size_t kMaxPageJsonDepth = 256;

// Members of a JSON object in the order the page wrote them, repeated names included.
using JsonMembers = std::vector<std::pair<std::string, nlohmann::json>>;

// A page's argument text, parsed. Objects keep the last of repeated members, as readers of
// parsed JSON do; for each top-level member whose value is an object, `members` also keeps that
// object's members in written order, repeats included.
struct PageArguments {
    nlohmann::json value;
    std::map<std::string, JsonMembers> members;
};

// Parses text that a page sent without exceptions and without recursion, refusing nesting deeper
// than kMaxPageJsonDepth.
Result<PageArguments> read_page_arguments(std::string_view text);

}  // namespace cpt::bridge
