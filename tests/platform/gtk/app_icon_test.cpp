/*
 * Checks the application icon helpers. It covers the fixed list of icon sizes and the packing of
 * RGBA images into the _NET_WM_ICON layout of unsigned longs: width, height, then one ARGB value
 * per pixel. It also covers the decoded embedded PNG at every listed size and the choice of one
 * image for a requested size. The image tests run the real decoder on kAppIconPng, so they pass
 * only if app_icon_images yields one image per entry of app_icon_sizes, in the same order.
 */
#include "platform/gtk/app_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cpt::platform::gtk {
namespace {

TEST(AppIconSizes, CoverWhatPanelsAndTitleBarsAskForSmallestFirst) {
    const std::span<const int> sizes = app_icon_sizes();
    for (int wanted : {16, 22, 24, 32, 48, 64}) {
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), wanted), sizes.end()) << wanted;
    }
    // is_sorted together with adjacent_find finding no equal neighbours means the sizes strictly
    // increase, which the index-by-index pairing of images with sizes below depends on.
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    EXPECT_EQ(std::adjacent_find(sizes.begin(), sizes.end()), sizes.end());
}

struct NetWmIconCase {
    const char* what;
    std::vector<std::uint8_t> rgba;
    int width;
    int height;
    int row_stride;
    std::vector<unsigned long> expected;
};

TEST(NetWmIconData, GivesEachImageItsSizeThenOneArgbValuePerPixel) {
    // In each expected vector, width and height come first, then pixels row by row with alpha in
    // the top byte and red, green and blue below it, so the bytes 11 22 33 ff become 0xff112233.
    const std::vector<NetWmIconCase> cases = {
        {"one opaque pixel", {0x11, 0x22, 0x33, 0xff}, 1, 1, 4, {1, 1, 0xff112233}},
        {"channels stay apart in a translucent pixel",
         {0x01, 0x02, 0x03, 0x80},
         1,
         1,
         4,
         {1, 1, 0x80010203}},
        {"row padding is skipped",
         {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0xee, 0xee,  //
          0x90, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0, 0x00, 0xee, 0xee},
         2,
         2,
         10,
         {2, 2, 0x40102030, 0x80506070, 0xc090a0b0, 0x00d0e0f0}},
    };
    for (const NetWmIconCase& c : cases) {
        // The padded case has a stride of 10: 8 bytes of pixels plus 2 bytes of 0xee that must not
        // reach the output.
        const RgbaImage image{c.width, c.height, c.row_stride, c.rgba};
        // {&image, 1} is a span over just this one image.
        EXPECT_EQ(net_wm_icon_data({&image, 1}), c.expected) << c.what;
    }
}

TEST(NetWmIconData, PutsTheImagesOneAfterAnother) {
    const std::vector<std::uint8_t> small = {1, 2, 3, 4};
    const std::vector<std::uint8_t> wide = {5, 6, 7, 8, 9, 10, 11, 12};
    // The second image is 2 wide and 1 high with stride 8, so it carries no padding.
    const std::vector<RgbaImage> images = {{1, 1, 4, small}, {2, 1, 8, wide}};
    // Images are concatenated with no separator; each one's own width and height header marks
    // where it starts, giving 3 values for the 1x1 image and 4 for the 2x1.
    EXPECT_EQ(net_wm_icon_data(images),
              (std::vector<unsigned long>{1, 1, 0x04010203, 2, 1, 0x08050607, 0x0c090a0b}));
}

// The embedded file is decoded for real: a broken or missing embedding shows here.
TEST(AppIconImages, AreTheEmbeddedIconInEverySizeWithTransparency) {
    // Checked first so that an empty embedding fails here rather than somewhere inside the
    // decoder.
    ASSERT_FALSE(kAppIconPng.empty());
    const std::vector<GdkPixbuf*>& images = app_icon_images();
    const std::span<const int> sizes = app_icon_sizes();
    // An ASSERT, because the loop below indexes both containers by the same i.
    ASSERT_EQ(images.size(), sizes.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(gdk_pixbuf_get_width(images[i]), sizes[i]);
        EXPECT_EQ(gdk_pixbuf_get_height(images[i]), sizes[i]);
        EXPECT_TRUE(gdk_pixbuf_get_has_alpha(images[i]));
        const RgbaImage rgba = rgba_image(images[i]);
        // An image counts as blank when every 4-byte pixel equals the first one, for example when
        // it is fully transparent. The loop stops at the first difference, and p + 4 <= size keeps
        // a trailing partial pixel out of the comparison.
        const auto first = rgba.pixels.subspan(0, 4);
        bool all_alike = true;
        for (std::size_t p = 0; p + 4 <= rgba.pixels.size() && all_alike; p += 4)
            all_alike = std::equal(first.begin(), first.end(), rgba.pixels.begin() + p);
        EXPECT_FALSE(all_alike) << "the " << sizes[i] << " px image is blank";
    }
}

TEST(AppIconImage, IsTheSmallestNotBelowTheSizeElseTheLargest) {
    // A request between two listed sizes rounds up (20 gives 22, 33 gives 48), one below the
    // smallest gives 16, and one above the largest gives 128, the largest listed size.
    const struct {
        int asked;
        int given;
    } cases[] = {{1, 16}, {16, 16}, {20, 22}, {33, 48}, {64, 64}, {500, 128}};
    for (const auto& c : cases) {
        GdkPixbuf* image = app_icon_image(c.asked);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(image), c.given) << "asked for " << c.asked;
    }
}

}  // namespace
}  // namespace cpt::platform::gtk
