#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "result.h"

namespace cpt::updates {

// A macOS bundle's Info.plist is a few kilobytes; anything near this is not one.
inline constexpr std::size_t kPropertyListMaxBytes = 1024 * 1024;

// The string values of a UTF-8 XML property list's top-level dictionary, by key, with the five
// predefined entities and character references decoded. Values of other kinds (numbers, booleans,
// arrays, nested dictionaries) are skipped but must be well formed. A binary property list, a
// document type with its own declarations (they could define entities), a key given twice and
// anything but a dictionary at the top are refused, each with a plain reason.
Result<std::map<std::string, std::string, std::less<>>> read_property_list_strings(
    std::string_view xml);

}  // namespace cpt::updates
