#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>
#include <vector>

namespace cpt::platform::gtk {

// The application icon as a PNG file, compiled into the executable: a shell run from anywhere,
// installed or not, has its icon without an icon theme.
extern const std::span<const unsigned char> kAppIconPng;

// The edge lengths in pixels of the icon images made at start, smallest first: what panels,
// title bars, task switchers and notification servers ask for.
std::span<const int> app_icon_sizes();

// One image's pixels as 8-bit R, G, B, A: `height` rows of `row_stride` bytes.
struct RgbaImage {
    int width = 0;
    int height = 0;
    int row_stride = 0;
    std::span<const std::uint8_t> pixels;
};

// The value of an X11 window's _NET_WM_ICON: for each image its width, its height, then one
// element per pixel, 0xAARRGGBB. Xlib takes 32-bit properties as longs whatever their width.
std::vector<unsigned long> net_wm_icon_data(std::span<const RgbaImage> images);

// The embedded icon decoded and scaled to every size of app_icon_sizes(), once, on first use.
// The images have an alpha channel and live as long as the process. Empty when the embedded
// file cannot be decoded, which leaves the shell without an icon but otherwise working.
const std::vector<GdkPixbuf*>& app_icon_images();

// The image of the smallest size not below `size`, else the largest; null without images.
GdkPixbuf* app_icon_image(int size);

RgbaImage rgba_image(GdkPixbuf* image);

}  // namespace cpt::platform::gtk
