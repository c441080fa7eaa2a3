/*
 * Checks the saved window view: geometry and zoom written by save_window_view come back from
 * load_window_view, and a missing file yields no geometry and a zoom of 1.0. parse_window_view
 * judges geometry and zoom separately, so a damaged part falls back without taking the other with
 * it.
 */
#include "window/window_view_file.h"

#include <gtest/gtest.h>

#include "support/scratch_folder.h"

namespace cpt::window {
namespace {

TEST(WindowViewFile, WhatIsSavedComesBackAndDamageGivesTheDefaults) {
    testing::ScratchFolder folder;
    const auto file = folder.path() / "state" / "window.json";
    EXPECT_FALSE(load_window_view(file).geometry);  // first start
    EXPECT_EQ(load_window_view(file).zoom, 1.0);

    // A negative x is kept as saved, so a window lying partly off the left edge round-trips.
    platform::WindowView view{platform::WindowGeometry{-40, 25, 1000, 700, true}, 1.25};
    ASSERT_TRUE(save_window_view(file, view));
    const platform::WindowView back = load_window_view(file);
    ASSERT_TRUE(back.geometry);
    EXPECT_EQ(std::tie(back.geometry->x, back.geometry->y, back.geometry->width,
                       back.geometry->height, back.geometry->maximized),
              std::make_tuple(-40, 25, 1000, 700, true));
    EXPECT_EQ(back.zoom, 1.25);
    // Once saving has finished, no .partial file is left beside the target.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".partial"));

    testing::write_file(file, std::string(5000, ' ') + "{}");
    EXPECT_FALSE(load_window_view(file).geometry);
}

TEST(WindowViewFile, EachDamagedPartFallsBackOnItsOwn) {
    // Geometry is dropped for a width of 50, a string coordinate, a height of 1e12, an array
    // instead of an object, or text that is not JSON. A zoom of 9 is dropped while the geometry
    // beside it is kept.
    const std::pair<const char*, bool> geometry_kept[] = {
        {R"({"zoom": 9, "window": {"x": 1, "y": 2, "width": 900, "height": 700}})", true},
        {R"({"window": {"x": 1, "y": 2, "width": 50, "height": 700}})", false},
        {R"({"window": {"x": "1", "y": 2, "width": 900, "height": 700}})", false},
        {R"({"window": {"x": 1, "y": 2, "width": 900, "height": 1e12}})", false},
        {R"({"window": [1, 2, 900, 700]})", false},
        {"not json", false},
    };
    for (const auto& [text, kept] : geometry_kept) {
        const platform::WindowView view = parse_window_view(text);
        EXPECT_EQ(view.geometry.has_value(), kept) << text;
        EXPECT_EQ(view.zoom, 1.0) << text;
    }
    // A zoom of 0.5 is kept, so 9 is refused for its size rather than for the field itself.
    EXPECT_EQ(parse_window_view(R"({"zoom": 0.5})").zoom, 0.5);
}

}  // namespace
}  // namespace cpt::window
