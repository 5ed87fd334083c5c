#pragma once
// The GTK 3 dialog backend. GTK is initialised once per process, keeping the C locale (the program's
// number formatting must not follow the user's). With an owner X11 window GTK is asked for its X11
// backend first, since only there can a dialog belong to another program's window.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/ui/dialog_host.h"

namespace vm::ui::gtk {

class GtkDialogWindow;

class GtkDialogHost final : public DialogHost {
public:
    GtkDialogHost() = default;
    ~GtkDialogHost() override;
    GtkDialogHost(const GtkDialogHost&) = delete;
    GtkDialogHost& operator=(const GtkDialogHost&) = delete;

    // Connects to the display. False, with one line saying why in error, when no display can be
    // opened (none named in the environment, or the named one refuses). Later calls repeat the first
    // answer: GTK cannot be initialised twice.
    static bool open(bool preferX11, std::string& error);

    int runModal(const DialogTemplate& dialogTemplate, DialogProcedure& procedure, const DialogOwner& owner) override;
    void showMessage(const Dialog& owner, std::string_view text, std::string_view caption) override;

    // The window icon of every dialog shown from now on: an ICON resource of the executable (0: none).
    // Only after open() succeeded.
    void setIcon(int iconResource);

    // For tests and the screenshot tool: called once for each dialog, when it is first on screen (drawn,
    // and the drawing flushed to the display). The dialog is live: the callback may click through it.
    std::function<void(GtkDialogWindow&)> onShown;

private:
    GdkPixbuf* icon_ = nullptr;
};

}  // namespace vm::ui::gtk
