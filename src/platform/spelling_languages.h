#pragma once

#include <string>
#include <vector>

namespace cpt::platform {

// The languages to check spelling in, from the desktop's locale names in order of preference
// (as the C library lists them: "de_CH.UTF-8", "de_CH", "de", "C"): plain language and
// territory codes only, each once, without the "C" and "POSIX" locales that name no language.
std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names);

}  // namespace cpt::platform
