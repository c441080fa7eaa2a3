/*
 * Decodes the embedded PNG once into an image with alpha, scales it to each of kSizes and keeps
 * the results for the life of the process. app_icon_image picks among them, and rgba_image with
 * net_wm_icon_data turns them into the packed form of _NET_WM_ICON.
 */
#include "platform/gtk/app_icon.h"

#include <array>

#include "platform/gtk/glib_ownership.h"

namespace cpt::platform::gtk {
namespace {

constexpr std::array<int, 7> kSizes = {16, 22, 24, 32, 48, 64, 128};

// Both the write and the close must succeed, and the close in the else branch ends the loader
// after a failed write. gdk_pixbuf_add_alpha makes a new image with an alpha channel, so every
// pixel is 4 bytes.
OwnedObject<GdkPixbuf> decode_embedded() {
    OwnedObject<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    OwnedObject<GdkPixbuf> decoded;
    if (gdk_pixbuf_loader_write(loader.get(), kAppIconPng.data(), kAppIconPng.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader.get(), nullptr)) {
        if (GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader.get()))
            decoded.reset(gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0));
    } else {
        gdk_pixbuf_loader_close(loader.get(), nullptr);
    }
    return decoded;
}

std::vector<GdkPixbuf*> scaled_images() {
    std::vector<GdkPixbuf*> images;
    OwnedObject<GdkPixbuf> source = decode_embedded();
    if (!source) return images;
    // Never released: callers borrow the scaled images for the life of the process.
    for (int size : kSizes) {
        // A failed scale is skipped, so fewer than seven images may result.
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(source.get(), size, size, GDK_INTERP_HYPER);
        if (scaled) images.push_back(scaled);
    }
    return images;
}

}  // namespace

std::span<const int> app_icon_sizes() {
    return kSizes;
}

std::vector<unsigned long> net_wm_icon_data(std::span<const RgbaImage> images) {
    std::vector<unsigned long> data;
    for (const RgbaImage& image : images) {
        data.push_back(static_cast<unsigned long>(image.width));
        data.push_back(static_cast<unsigned long>(image.height));
        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* row =
                image.pixels.data() + static_cast<std::size_t>(y) * image.row_stride;
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 4;
                // Packs the RGBA bytes as 0xAARRGGBB: bytes 10, 20, 30, 255 give 0xFF0A141E.
                data.push_back(static_cast<unsigned long>(pixel[3]) << 24 |
                               static_cast<unsigned long>(pixel[0]) << 16 |
                               static_cast<unsigned long>(pixel[1]) << 8 | pixel[2]);
            }
        }
    }
    return data;
}

const std::vector<GdkPixbuf*>& app_icon_images() {
    static const std::vector<GdkPixbuf*> images = scaled_images();
    return images;
}

GdkPixbuf* app_icon_image(int size) {
    const std::vector<GdkPixbuf*>& images = app_icon_images();
    for (GdkPixbuf* image : images) {
        // The images are in ascending size, so the first one wide enough is the smallest: asking
        // for 40 gives the 48 image, and asking for 200 falls through to 128.
        if (gdk_pixbuf_get_width(image) >= size) return image;
    }
    return images.empty() ? nullptr : images.back();
}

RgbaImage rgba_image(GdkPixbuf* image) {
    return {gdk_pixbuf_get_width(image),
            gdk_pixbuf_get_height(image),
            gdk_pixbuf_get_rowstride(image),
            {gdk_pixbuf_read_pixels(image), gdk_pixbuf_get_byte_length(image)}};
}

}  // namespace cpt::platform::gtk
