#pragma once
// One dialog on screen with GTK 3: a window holding a GtkFixed, one widget per template control,
// placed by layoutDialog with the window font's own measure and the widgets' minimum sizes.
//
// The widgets mirror the Dialog's state; what a person does to them goes back through the Dialog's
// rules (dialog.h). Changes the dialog's code makes are shown with the widgets' signals held back, so
// they never come back as clicks. Scale movements map to the platform's scroll codes: steps (arrow
// keys) to LineUp/LineDown, pages (Page Up/Down) to PageUp/PageDown, jumps (a click that moves the
// slider there, a drag) to ThumbTrack, Home/End to Top/Bottom, and the button or key coming up to
// EndTrack (ThumbPosition first after a drag). Enter clicks the default button unless the focus is on
// a push button, which Enter clicks instead; Esc and the close box cancel.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_layout.h"

namespace vm::ui::gtk {

// How GTK moved a scale, before the direction is known.
enum class ScaleMovement { Step, Page, Jump, Start, End };

class GtkDialogWindow final : public DialogView {
public:
    // parent: the GtkWindow of the owning dialog of ours, or null.
    GtkDialogWindow(Dialog& dialog, GtkWindow* parent);
    ~GtkDialogWindow() override;
    GtkDialogWindow(const GtkDialogWindow&) = delete;
    GtkDialogWindow& operator=(const GtkDialogWindow&) = delete;

    // Measures the widgets as the dialog's code has filled them and places them.
    void layOut();
    // Positions the window (centred on its owner: a dialog of ours, a foreign X11 window, else the
    // screen) and shows it.
    void present(os::ForeignWindowId foreignOwner);
    // Runs the toolkit until the dialog has ended.
    void runUntilEnded();

    Dialog& dialog() noexcept { return dialog_; }
    GtkWindow* window() const noexcept { return window_; }
    // The widget of the first control with this id; null for none.
    GtkWidget* widget(int id) const noexcept;
    GtkWidget* widgetAt(std::size_t index) const noexcept { return widgets_[index]; }
    const DialogLayout& layout() const noexcept { return layout_; }
    FontMeasure fontMeasure() const;

    void changed(int control, Change what) override;
    void ended() override;

private:
    struct Binding {
        GtkDialogWindow* self;
        std::size_t index;
        ScaleMovement pending = ScaleMovement::Jump;  // set by change-value, used by value-changed
        bool dragged = false;
        bool keyMoved = false;
    };

    GtkWidget* makeWidget(const ControlState& control, std::size_t index, GtkWidget* radioLeader);
    void showState(std::size_t index, Change what);
    void showCaption();
    void centreOn(GdkWindow* owner);

    static void onClicked(GtkButton* button, Binding* binding);
    static void onComboChanged(GtkComboBox* combo, Binding* binding);
    static gboolean onChangeValue(GtkRange* range, GtkScrollType scroll, gdouble value, Binding* binding);
    static void onValueChanged(GtkRange* range, Binding* binding);
    static gboolean onScaleRelease(GtkWidget* scale, GdkEvent* event, Binding* binding);
    static gboolean onDelete(GtkWidget* window, GdkEvent* event, GtkDialogWindow* self);
    static gboolean onKeyPress(GtkWidget* window, GdkEventKey* event, GtkDialogWindow* self);

    Dialog& dialog_;
    GtkWindow* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;
    std::vector<GtkWidget*> widgets_;                 // the control's own widget (a picture's frame holds its image)
    std::vector<GtkWidget*> images_;                  // picture controls: the GtkImage, else null
    std::vector<GdkPixbuf*> pictures_;                // picture controls: the bitmap, else null
    std::vector<std::unique_ptr<Binding>> bindings_;  // signal data: live as long as the widgets
    DialogLayout layout_;
    GMainLoop* loop_ = nullptr;
    int holding_ = 0;  // > 0 while showing the dialog's own changes: widget signals are not a person's
};

}  // namespace vm::ui::gtk
