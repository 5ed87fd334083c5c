#pragma once
// The backend seam of the dialog layer: a DialogHost shows one modal dialog at a time (a child dialog
// on top of its parent) and returns when the dialog's code has ended it.
//
// Backends: gtk/ (GtkDialogHost, for real use) and fake/ (FakeDialogHost, scripted, for tests). Both
// run the same Dialog (dialog.h): control state, the automatic behaviour of check boxes and radio
// buttons, and the commands those send, live there, never in a backend.

#include <cstdint>
#include <string_view>

#include "platform/os/window_types.h"
#include "platform/ui/dialog_template.h"

namespace vm::ui {

class Dialog;
class DialogProcedure;

// Whom a modal dialog belongs to: it is centred on its owner and stays above it.
struct DialogOwner {
    const Dialog* dialog = nullptr;   // one of ours, still open
    os::ForeignWindowId foreign = 0;  // else another program's X11 window (the number after /c); 0: none
};

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Shows the dialog, calls the procedure's onInit, lets the user work until the procedure ends it,
    // and returns the value it ended with; -1 when the dialog cannot be shown.
    virtual int runModal(const DialogTemplate& dialogTemplate, DialogProcedure& procedure,
                         const DialogOwner& owner) = 0;
    // A modal error message over an open dialog, until the user dismisses it. UTF-8 texts.
    virtual void showMessage(const Dialog& owner, std::string_view text, std::string_view caption) = 0;
};

// The template of the embedded DIALOG resource, run on host; -1 when the resource is missing or
// unreadable.
int runDialog(DialogHost& host, int resourceId, DialogProcedure& procedure, const DialogOwner& owner = {});

}  // namespace vm::ui
