#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cpt::downloads {

// What the log and the desktop are told about one download: an info line either way, and a
// notification whose click shows the folder the file is in.
struct DownloadReport {
    std::string log_line;
    std::string title;
    std::string body;
};

DownloadReport saved_report(const std::filesystem::path& file);
DownloadReport failed_report(std::string_view name, std::string_view reason);

}  // namespace cpt::downloads
