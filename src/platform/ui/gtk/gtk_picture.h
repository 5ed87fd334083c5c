#pragma once
// Bitmap resources on GTK: the BITMAP resource (a BMP file without its file header) as a pixbuf, and
// that pixbuf fitted into a picture control at the screen's scale, so it stays sharp at GDK_SCALE=2.

#include <gtk/gtk.h>

namespace vm::ui::gtk {

// A new pixbuf (the caller unrefs it); null when the resource is missing or unreadable.
GdkPixbuf* loadBitmapResource(int id);
// The ICON resource (a whole .ico file), the same way.
GdkPixbuf* loadIconResource(int id);

// Shows picture in image at width x height (logical pixels), its aspect kept: the whole picture centred
// in that room (fill false), or the room filled and the overhang cut evenly from both sides (fill true).
void showScaled(GtkImage* image, GdkPixbuf* picture, int width, int height, bool fill);

}  // namespace vm::ui::gtk
