#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <string>

// Loads one of the shared web-platform conformance files at test time, so updating the data needs
// no rebuild.
inline nlohmann::json load_wpt_data(const std::string& file_name) {
    const std::string path = std::string(CPT_SHARED_TESTDATA) + "/wpt/" + file_name;
    std::ifstream in(path);
    if (!in) return nlohmann::json();
    return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

inline void report_pass_count(const std::string& file_name, int passed, int total, int skipped) {
    std::cout << "[conformance] " << file_name << ": " << passed << "/" << total << " passed, "
              << skipped << " skipped\n";
}
