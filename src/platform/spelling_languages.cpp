/*
 * Filters locale names down to plain language codes and keeps them in their first-seen order. For
 * example, "sr_RS@latin", "sr_RS", "sr_RS", "POSIX" gives just "sr_RS".
 */
#include "platform/spelling_languages.h"

#include <algorithm>

namespace cpt::platform {

std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names) {
    std::vector<std::string> languages;
    for (const std::string& name : locale_names) {
        // Encodings and modifiers ("de_DE.UTF-8", "sr_RS@latin") are listed again without them.
        if (name.empty() || name == "C" || name == "POSIX" ||
            name.find_first_of(".@") != std::string::npos)
            continue;
        // The linear search keeps only the first occurrence, so the preference order is kept.
        if (std::find(languages.begin(), languages.end(), name) == languages.end())
            languages.push_back(name);
    }
    return languages;
}

}  // namespace cpt::platform
