/*
 * Builds what the log and the desktop notification say about one download: saved_report works from
 * the path the file was filed under, and failed_report from the name and the reason text.
 */
#include "downloads/download_report.h"

namespace cpt::downloads {

DownloadReport saved_report(const std::filesystem::path& file) {
    // The body names only the file and the last component of its folder: "/home/u/Downloads/a
    // (1).pdf" gives "a (1).pdf is in Downloads".
    return DownloadReport{
        .log_line = "download saved: " + file.string(),
        .title = "Download complete",
        .body = file.filename().string() + " is in " + file.parent_path().filename().string(),
    };
}

DownloadReport failed_report(std::string_view name, std::string_view reason) {
    return DownloadReport{
        .log_line = "download failed: " + std::string(name) + ": " + std::string(reason),
        .title = "Download failed",
        .body = std::string(name) + " could not be saved.",
    };
}

}  // namespace cpt::downloads
