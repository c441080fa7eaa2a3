#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gtk/dbusmenu_export.h"
#include "platform/gtk/sni_tray.h"

namespace cpt::platform::gtk {
namespace {

TEST(DbusmenuLabel, ShowsTheTextAsGivenWhateverItsUnderscores) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Quit", "Quit"},
        {"Check for updates\u2026", "Check for updates\u2026"},
        {"open_logs", "open__logs"},
        {"_", "__"},
        {"a__b_", "a____b__"},
        {"", ""},
    };
    for (const auto& [text, label] : cases) EXPECT_EQ(dbusmenu_label(text), label) << text;
}

// Two rows of two pixels, each row padded by four bytes as image loaders do.
TEST(SniPixmap, ReordersEachPixelToArgbAndDropsRowPadding) {
    const std::vector<std::uint8_t> rgba = {
        0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0x41, 0xEE, 0xEE, 0xEE, 0xEE,
        0x12, 0x22, 0x32, 0x42, 0x13, 0x23, 0x33, 0x43, 0xEE, 0xEE, 0xEE, 0xEE,
    };
    const std::vector<std::uint8_t> argb = {
        0x40, 0x10, 0x20, 0x30, 0x41, 0x11, 0x21, 0x31,
        0x42, 0x12, 0x22, 0x32, 0x43, 0x13, 0x23, 0x33,
    };
    EXPECT_EQ(sni_pixmap_pixels(rgba, 2, 2, 12), argb);
}

// Image loaders may leave out the padding after the last row.
TEST(SniPixmap, ReadsALastRowWithoutPadding) {
    const std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8};
    EXPECT_EQ(sni_pixmap_pixels(rgba, 1, 2, 8),
              (std::vector<std::uint8_t>{4, 1, 2, 3, 8, 5, 6, 7}));
}

}  // namespace
}  // namespace cpt::platform::gtk
