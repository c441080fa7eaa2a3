/*
 * Keeps the window's place and the page's zoom in a small JSON file. Loading never fails: any
 * missing, unreadable, oversized or out-of-range data falls back to the defaults of WindowView.
 * Saving writes a whole new file next to the old one and renames it over, so a reader sees either
 * the old text or the new.
 */
#include "window/window_view_file.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace cpt::window {

namespace {

using nlohmann::json;

// Far larger than any view the shell writes; a bigger file is not read.
constexpr std::uintmax_t kMaxFileSize = 4096;
// A zoom outside these bounds is ignored and the default zoom is kept.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 5.0;
// No desktop is larger; beyond it a coordinate is damage, not a place.
constexpr int kMaxCoordinate = 100000;
// The smallest width and height accepted; smaller ones drop the whole geometry.
constexpr int kMinSide = 100;

// Gives nothing for a missing key, a non-integer such as 1.5, or a value outside [low, high].
std::optional<int> int_in(const json& object, const char* key, int low, int high) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    const auto value = found->get<long long>();
    if (value < low || value > high) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

platform::WindowView parse_window_view(std::string_view text) {
    platform::WindowView view;
    // Exceptions are off: invalid JSON gives a discarded value, which is no object, so the
    // defaults come back.
    const json root = json::parse(text, nullptr, false);
    if (!root.is_object()) return view;
    if (auto zoom = root.find("zoom"); zoom != root.end() && zoom->is_number()) {
        const double level = zoom->get<double>();
        if (level >= kMinZoom && level <= kMaxZoom) view.zoom = level;
    }
    auto window = root.find("window");
    // A valid zoom is kept even when the window entry is missing or malformed.
    if (window == root.end() || !window->is_object()) return view;
    auto x = int_in(*window, "x", -kMaxCoordinate, kMaxCoordinate);
    auto y = int_in(*window, "y", -kMaxCoordinate, kMaxCoordinate);
    auto width = int_in(*window, "width", kMinSide, kMaxCoordinate);
    auto height = int_in(*window, "height", kMinSide, kMaxCoordinate);
    auto maximized = window->find("maximized");
    // The geometry is all or nothing; "maximized" alone defaults to false when absent or not a
    // boolean.
    if (!x || !y || !width || !height) return view;
    view.geometry = platform::WindowGeometry{
        .x = *x,
        .y = *y,
        .width = *width,
        .height = *height,
        .maximized =
            maximized != window->end() && maximized->is_boolean() && maximized->get<bool>(),
    };
    return view;
}

std::string window_view_text(const platform::WindowView& view) {
    json root = {{"zoom", view.zoom}};
    if (view.geometry)
        root["window"] = {{"x", view.geometry->x},
                          {"y", view.geometry->y},
                          {"width", view.geometry->width},
                          {"height", view.geometry->height},
                          {"maximized", view.geometry->maximized}};
    // Indented by two spaces and ending in a newline.
    return root.dump(2) + "\n";
}

platform::WindowView load_window_view(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // A missing or unreadable file, or one larger than kMaxFileSize, yields the default view.
    if (error || size > kMaxFileSize) return {};
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return parse_window_view(text.str());
}

Result<void> save_window_view(const std::filesystem::path& file, const platform::WindowView& view) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return fail("cannot create " + file.parent_path().string() + ": " + error.message());
    const std::filesystem::path partial = file.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << window_view_text(view);
        out.flush();
        // The flush comes before the check, so an error in writing the buffered text is caught.
        if (!out) return fail("cannot write " + partial.string());
    }
    // The rename replaces any existing file.
    std::filesystem::rename(partial, file, error);
    if (error) {
        // The partial file is removed, and a failure to remove it is ignored.
        std::filesystem::remove(partial, error);
        return fail("cannot replace " + file.string());
    }
    return success();
}

}  // namespace cpt::window
