/*
 * Turns bitmap and icon resources into GdkPixbufs through a GdkPixbufLoader of a fixed format, and
 * draws a pixbuf into a GtkImage. The image gets a cairo surface sized in device pixels and tagged
 * with the widget's scale factor, so GTK shows it at the logical size asked for.
 */
#include "platform/ui/gtk/gtk_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/os/bitmap_file.h"
#include "platform/os/resources.h"

namespace vm::ui::gtk {

namespace {

GdkPixbuf* decode(std::span<const std::uint8_t> file, const char* format) {
    if (file.empty()) return nullptr;
    // An empty span or an unknown format gives null before anything is written.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, nullptr);
    if (!loader) return nullptr;
    GdkPixbuf* picture = nullptr;
    const bool written = gdk_pixbuf_loader_write(loader, file.data(), file.size(), nullptr);
    // Close runs even after a failed write, so the loader is always finished before it is
    // released; a picture is taken only when both steps succeeded.
    if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
        picture = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns its pixbuf; this reference keeps it alive after the loader is released
        // below and becomes the caller's.
        if (picture) g_object_ref(picture);
    }
    g_object_unref(loader);
    return picture;
}

}  // namespace

GdkPixbuf* loadBitmapResource(int id) {
    return decode(os::bitmapFileFromResource(os::findResource("BITMAP", id)), "bmp");
}

GdkPixbuf* loadIconResource(int id) { return decode(os::findResource("ICON", id), "ico"); }

void showScaled(GtkImage* image, GdkPixbuf* picture, int width, int height, bool fill) {
    if (!picture || width <= 0 || height <= 0) return;
    // A scale factor below 1 is treated as 1, so the sizes below never shrink to nothing.
    const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(image)));
    const double sourceWidth = gdk_pixbuf_get_width(picture), sourceHeight = gdk_pixbuf_get_height(picture);
    // Example: a 200x100 picture in 100x100 has a fit factor of min(0.5, 1) = 0.5, giving 100x50,
    // and a fill factor of max(0.5, 1) = 1, giving 200x100.
    const double factor = fill ? std::max(width / sourceWidth, height / sourceHeight)
                               : std::min(width / sourceWidth, height / sourceHeight);
    // Device pixels: at scale 2 the picture is resampled once, for the screen's own pixels.
    const int scaledWidth = std::max(1, static_cast<int>(std::lround(sourceWidth * factor * scale)));
    const int scaledHeight = std::max(1, static_cast<int>(std::lround(sourceHeight * factor * scale)));
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(picture, scaledWidth, scaledHeight, GDK_INTERP_HYPER);
    if (!scaled) return;
    GdkPixbuf* shown = scaled;
    if (fill) {
        const int cutWidth = std::min(scaledWidth, width * scale), cutHeight = std::min(scaledHeight, height * scale);
        // Filling that 200x100 result into 100x100 cuts a 100x100 window starting at x = 50, so 50
        // pixels are dropped from each side.
        shown = gdk_pixbuf_new_subpixbuf(scaled, (scaledWidth - cutWidth) / 2, (scaledHeight - cutHeight) / 2, cutWidth,
                                         cutHeight);
    }
    cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(shown, scale, nullptr);
    // The image keeps what it needs from the surface, so the surface and both pixbufs are released
    // here.
    gtk_image_set_from_surface(image, surface);
    cairo_surface_destroy(surface);
    if (shown != scaled) g_object_unref(shown);
    g_object_unref(scaled);
}

}  // namespace vm::ui::gtk
