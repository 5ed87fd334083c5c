/*
 * Shows dialogs with GTK, one nested main loop per modal dialog. open initialises GTK once per
 * process and keeps the outcome. runModal builds a Dialog and its GtkDialogWindow and pushes the
 * window on a process-wide stack, so dialogs owned by it get it as their transient parent. It then
 * runs the window until the dialog ends. FirstDraw waits for a window's first paint before handing
 * it to onShown, and messages are modal GTK message boxes over the owning dialog's window.
 */
#include "platform/ui/gtk/gtk_dialog_host.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/gtk/gtk_dialog_window.h"
#include "platform/ui/gtk/gtk_picture.h"

namespace vm::ui::gtk {
namespace {

// The dialogs on screen, innermost last: a child finds its parent's window here.
std::vector<GtkDialogWindow*>& openWindows() {
    static std::vector<GtkDialogWindow*> windows;
    return windows;
}

// The window of an open dialog of ours; null when it is not on screen.
GtkWindow* windowOf(const Dialog* dialog) {
    for (GtkDialogWindow* window : openWindows()) {
        if (&window->dialog() == dialog) return window->window();
    }
    return nullptr;
}

// The variable must be set and not empty: an empty DISPLAY counts as none.
bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Waits for the first drawing of a window, then (once the display has it) calls back.
class FirstDraw {
public:
    FirstDraw(GtkDialogWindow& view, const std::function<void(GtkDialogWindow&)>& callback)
        : view_(view), callback_(callback) {
        // With no onShown nothing is connected, and the object does nothing.
        if (callback_) drawHandler_ = g_signal_connect_after(view.window(), "draw", G_CALLBACK(onDraw), this);
    }
    // If the dialog ends before its first draw, or before the idle callback runs, the handler or
    // idle source is removed here, so neither runs on a destroyed object.
    ~FirstDraw() {
        if (drawHandler_) g_signal_handler_disconnect(view_.window(), drawHandler_);
        if (idle_) g_source_remove(idle_);
    }
    FirstDraw(const FirstDraw&) = delete;
    FirstDraw& operator=(const FirstDraw&) = delete;

private:
    static gboolean onDraw(GtkWidget* window, cairo_t*, FirstDraw* self) {
        // Only the first draw counts.
        g_signal_handler_disconnect(window, self->drawHandler_);
        self->drawHandler_ = 0;
        // After the paint cycle that is drawing now has been flushed.
        self->idle_ = g_idle_add_full(G_PRIORITY_LOW, onIdle, self, nullptr);
        return FALSE;
    }
    static gboolean onIdle(gpointer data) {
        auto* self = static_cast<FirstDraw*>(data);
        self->idle_ = 0;
        // Waits until the display has processed the drawing, so the callback finds the window as
        // it is on screen.
        gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(self->view_.window())));
        self->callback_(self->view_);
        return G_SOURCE_REMOVE;
    }

    GtkDialogWindow& view_;
    // A reference to the host's onShown, which outlives this object.
    const std::function<void(GtkDialogWindow&)>& callback_;
    gulong drawHandler_ = 0;
    guint idle_ = 0;
};

}  // namespace

bool GtkDialogHost::open(bool preferX11, std::string& error) {
    // The outcome of the first call is kept, so the preferX11 of any later call has no effect.
    static int state = 0;  // 0 not tried, 1 open, -1 failed
    static std::string failure;
    if (state == 0) {
        if (!named("DISPLAY") && !named("WAYLAND_DISPLAY")) {
            failure = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        } else {
            // Must come before gtk_init_check to keep the C locale.
            gtk_disable_setlocale();
            // Tries X11 first, then any other backend.
            if (preferX11) gdk_set_allowed_backends("x11,*");
            if (!gtk_init_check(nullptr, nullptr)) {
                const char* display = std::getenv("DISPLAY");
                failure = std::string("cannot connect to the display ") +
                          (display && *display ? display : std::getenv("WAYLAND_DISPLAY"));
            }
        }
        state = failure.empty() ? 1 : -1;
    }
    // error is set on every call and is empty after a success.
    error = failure;
    return state == 1;
}

GtkDialogHost::~GtkDialogHost() {
    if (icon_) g_object_unref(icon_);
}

void GtkDialogHost::setIcon(int iconResource) {
    // The old icon is released first, and a resource of 0 leaves no icon.
    if (icon_) g_object_unref(icon_);
    icon_ = iconResource ? loadIconResource(iconResource) : nullptr;
}

int GtkDialogHost::runModal(const DialogTemplate& dialogTemplate, DialogProcedure& procedure,
                            const DialogOwner& owner) {
    std::string error;
    // A foreign owner asks for X11, though this matters only on the first call.
    if (!open(owner.foreign != 0, error)) return -1;
    GtkWindow* parent = windowOf(owner.dialog);
    Dialog dialog(dialogTemplate, *this, procedure);
    GtkDialogWindow view(dialog, parent);
    if (icon_) gtk_window_set_icon(view.window(), icon_);
    dialog.setView(&view);
    // Registered before start, so any dialog owned by this one that opens from now on finds this
    // window as its parent.
    openWindows().push_back(&view);
    dialog.start();
    // A dialog that already ended during start is never laid out or shown.
    if (!dialog.hasEnded()) {
        view.layOut();
        // Lives until the loop returns; its destructor drops a first-draw wait that never fired.
        FirstDraw shown(view, onShown);
        view.present(owner.foreign);
        view.runUntilEnded();
    }
    openWindows().pop_back();
    // The view is destroyed before the dialog at the end of this scope. Clearing it here leaves
    // the Dialog no pointer to it.
    dialog.setView(nullptr);
    return dialog.result();
}

void GtkDialogHost::showMessage(const Dialog& owner, std::string_view text, std::string_view caption) {
    // The copies give GTK the NUL-terminated strings it needs. The message is passed through "%s",
    // so any '%' in it is shown as is.
    const std::string message(text), title(caption);
    GtkWidget* box = gtk_message_dialog_new(windowOf(&owner), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                            message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    // Blocks in GTK's own loop until OK or the close box.
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

}  // namespace vm::ui::gtk
