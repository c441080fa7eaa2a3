#pragma once

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace cpt::web {

// The data holds a few unpaired UTF-16 surrogates ("\uD83D "), which the script APIs under test
// receive as U+FFFD, and which JSON-to-UTF-8 decoding cannot represent. Rewrite them so.
inline std::string replace_lone_surrogate_escapes(const std::string& text) {
    const auto surrogate_at = [&](std::size_t i, char low, char high) {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
        const char a = char(std::tolower(text[i + 2])), b = char(std::tolower(text[i + 3]));
        return a == 'd' && b >= low && b <= high;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out.append(text, i, 2);
            i += 2;
        } else if (surrogate_at(i, '8', 'b')) {
            if (surrogate_at(i + 6, 'c', 'f')) {
                out.append(text, i, 12);
                i += 12;
            } else {
                out += "\\uFFFD";
                i += 6;
            }
        } else if (surrogate_at(i, 'c', 'f')) {
            out += "\\uFFFD";
            i += 6;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

// Loads one of the web-platform conformance files kept in tests/web/data/wpt at test time, so
// updating the data needs no rebuild.
inline nlohmann::json load_wpt_data(const std::string& file_name) {
    const std::string path = std::string(CPT_URL_TESTDATA) + "/wpt/" + file_name;
    std::ifstream in(path);
    if (!in) return nlohmann::json();
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(replace_lone_surrogate_escapes(text.str()), nullptr,
                                 /*allow_exceptions=*/false);
}

inline void report_pass_count(const std::string& file_name, int passed, int total, int skipped) {
    std::cout << "[conformance] " << file_name << ": " << passed << "/" << total << " passed, "
              << skipped << " skipped\n";
}

}  // namespace cpt::web
