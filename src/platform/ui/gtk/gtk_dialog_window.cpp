/*
 * Turns a Dialog into a GTK window and keeps the two in step. The constructor makes one widget per
 * template control on a GtkFixed and shows each control's state. layOut then measures the widgets
 * and the font, places them with layoutDialog and sizes the window. present shows the window,
 * centred on its parent, a foreign X11 owner or the screen, and runUntilEnded runs a main loop
 * until ended quits it. Changes from the Dialog reach the widgets through changed and showState,
 * while the signal handlers turn what a person does into Dialog calls. holding_ is raised whenever
 * this code changes widgets itself, so the handlers ignore the signals that causes rather than
 * reporting them back to the Dialog.
 */
#include "platform/ui/gtk/gtk_dialog_window.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/ui/gtk/gtk_picture.h"

namespace vm::ui::gtk {
namespace {

// The 52 letters whose mean width is the font's character width, as the templates were measured.
constexpr const char* kMeasureText = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Counts the nested spans in which this code is changing widgets; the handlers do nothing while
// the count is above zero. A count rather than a flag means an inner span ending does not clear an
// outer one.
class Holding {
public:
    explicit Holding(int& count) : count_(count) { ++count_; }
    ~Holding() { --count_; }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

private:
    int& count_;
};

// GTK takes UTF-8 only; a bad byte sequence shows as a replacement character, never a refusal.
std::string validText(const std::string& text) {
    // Valid text is returned as is; otherwise GLib returns a repaired copy, which must be freed
    // after copying.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

bool isToggle(ControlKind kind) { return kind == ControlKind::CheckBox || kind == ControlKind::RadioButton; }

// Sorts GTK's scroll types only by kind of movement. The direction is taken later from the change
// in value, so backward and forward steps share a kind.
ScaleMovement movementOf(GtkScrollType scroll) {
    switch (scroll) {
        case GTK_SCROLL_STEP_BACKWARD:
        case GTK_SCROLL_STEP_FORWARD:
        case GTK_SCROLL_STEP_UP:
        case GTK_SCROLL_STEP_DOWN:
        case GTK_SCROLL_STEP_LEFT:
        case GTK_SCROLL_STEP_RIGHT: return ScaleMovement::Step;
        case GTK_SCROLL_PAGE_BACKWARD:
        case GTK_SCROLL_PAGE_FORWARD:
        case GTK_SCROLL_PAGE_UP:
        case GTK_SCROLL_PAGE_DOWN:
        case GTK_SCROLL_PAGE_LEFT:
        case GTK_SCROLL_PAGE_RIGHT: return ScaleMovement::Page;
        case GTK_SCROLL_START: return ScaleMovement::Start;
        case GTK_SCROLL_END: return ScaleMovement::End;
        default: return ScaleMovement::Jump;  // a click that moves the slider there, a drag, the wheel
    }
}

// The platform's codes name the direction: "up" codes move towards the minimum.
ScrollCode codeOf(ScaleMovement movement, bool towardsMinimum) {
    // Example: a Step from 50 to 40 is towards the minimum and gives LineUp, while a Step to 60
    // gives LineDown. Start and End ignore direction, and a Jump is reported as a drag in
    // progress.
    switch (movement) {
        case ScaleMovement::Step: return towardsMinimum ? ScrollCode::LineUp : ScrollCode::LineDown;
        case ScaleMovement::Page: return towardsMinimum ? ScrollCode::PageUp : ScrollCode::PageDown;
        case ScaleMovement::Start: return ScrollCode::Top;
        case ScaleMovement::End: return ScrollCode::Bottom;
        case ScaleMovement::Jump: break;
    }
    return ScrollCode::ThumbTrack;
}

}  // namespace

GtkDialogWindow::GtkDialogWindow(Dialog& dialog, GtkWindow* parent) : dialog_(dialog) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // A modal dialog window of fixed size. The GtkFixed below places controls at pixel positions
    // that layOut fills in.
    gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(window_, TRUE);
    gtk_window_set_resizable(window_, FALSE);
    if (parent) gtk_window_set_transient_for(window_, parent);
    fixed_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), fixed_);
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(onKeyPress), this);

    // The per-control vectors are indexed like the Dialog's controls and the template, so index i
    // means the same control everywhere.
    const std::span<const ControlState> controls = dialog_.controls();
    widgets_.assign(controls.size(), nullptr);
    images_.assign(controls.size(), nullptr);
    pictures_.assign(controls.size(), nullptr);
    GtkWidget* radioLeader = nullptr;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // GTK's radio groups are the Dialog's: each starts a new one where the Dialog does.
        if (dialog_.startsRadioGroup(i)) radioLeader = nullptr;
        widgets_[i] = makeWidget(controls[i], i, radioLeader);
        // This widget becomes the leader that later radio buttons of the group join.
        if (dialog_.startsRadioGroup(i)) radioLeader = widgets_[i];
        // Placed at the origin for now; layOut moves and sizes it.
        gtk_fixed_put(GTK_FIXED(fixed_), widgets_[i], 0, 0);
        // Every state is shown before layout, so the sizes layOut measures include texts and
        // items. Selection is covered by Items, and the caption by showCaption.
        for (Change what : {Change::Text, Change::Check, Change::Enabled, Change::Visible, Change::Items, Change::Range,
                            Change::Position}) {
            showState(i, what);
        }
    }
    showCaption();
}

GtkDialogWindow::~GtkDialogWindow() {
    {
        // Any signals GTK sends while tearing the widgets down are ignored rather than passed to
        // the Dialog.
        Holding hold(holding_);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
    // The bitmaps loaded in makeWidget are released here, after the window is gone.
    for (GdkPixbuf* picture : pictures_) {
        if (picture) g_object_unref(picture);
    }
}

GtkWidget* GtkDialogWindow::makeWidget(const ControlState& control, std::size_t index, GtkWidget* radioLeader) {
    // Each handler gets a pointer to its control's Binding; the unique_ptr keeps that address
    // fixed as bindings_ grows.
    bindings_.push_back(std::make_unique<Binding>(Binding{this, index}));
    Binding* binding = bindings_.back().get();
    const ControlTemplate& item = control.item;
    GtkWidget* w = nullptr;
    switch (item.kind) {
        case ControlKind::GroupBox:
            w = gtk_frame_new(nullptr);
            gtk_frame_set_shadow_type(GTK_FRAME(w), GTK_SHADOW_ETCHED_IN);
            break;
        case ControlKind::DropDown:
            w = gtk_combo_box_text_new();
            g_signal_connect(w, "changed", G_CALLBACK(onComboChanged), binding);
            break;
        case ControlKind::CheckBox:
            w = gtk_check_button_new_with_label("");
            g_signal_connect(w, "clicked", G_CALLBACK(onClicked), binding);
            break;
        case ControlKind::RadioButton:
            w = radioLeader ? gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(radioLeader), "")
                            : gtk_radio_button_new_with_label(nullptr, "");
            g_signal_connect(w, "clicked", G_CALLBACK(onClicked), binding);
            break;
        case ControlKind::Trackbar: {
            // A placeholder range 0..100, step 1, page 20, replaced when the Range state is shown.
            GtkAdjustment* adjustment = gtk_adjustment_new(0, 0, 100, 1, 20, 0);
            w = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, adjustment);
            // No value is drawn beside the slider, and positions are whole numbers.
            gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
            gtk_scale_set_digits(GTK_SCALE(w), 0);
            // change-value tells the kind of movement before the value changes, value-changed
            // reports the new value, and the two releases end the movement.
            g_signal_connect(w, "change-value", G_CALLBACK(onChangeValue), binding);
            g_signal_connect(w, "value-changed", G_CALLBACK(onValueChanged), binding);
            g_signal_connect(w, "button-release-event", G_CALLBACK(onScaleRelease), binding);
            g_signal_connect(w, "key-release-event", G_CALLBACK(onScaleRelease), binding);
            break;
        }
        case ControlKind::Text:
        case ControlKind::CentredText: {
            w = gtk_label_new("");
            const bool centred = item.kind == ControlKind::CentredText;
            gtk_label_set_xalign(GTK_LABEL(w), centred ? 0.5f : 0.0f);
            gtk_label_set_justify(GTK_LABEL(w), centred ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT);
            break;
        }
        case ControlKind::Picture: {
            w = gtk_frame_new(nullptr);
            gtk_frame_set_shadow_type(GTK_FRAME(w), item.sunken ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
            images_[index] = gtk_image_new();
            gtk_container_add(GTK_CONTAINER(w), images_[index]);
            // The bitmap is loaded now but drawn only in layOut, once the picture's size is known.
            pictures_[index] = loadBitmapResource(item.bitmap);
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
            w = gtk_button_new_with_label("");
            g_signal_connect(w, "clicked", G_CALLBACK(onClicked), binding);
            if (item.kind == ControlKind::DefPushButton) {
                gtk_widget_set_can_default(w, TRUE);
                // The button becomes the window's default.
                gtk_window_set_default(window_, w);
            }
            break;
    }
    return w;
}

GtkWidget* GtkDialogWindow::widget(int id) const noexcept {
    const int index = dialog_.indexOf(id);
    // Null for an id that no control has.
    return index < 0 ? nullptr : widgets_[static_cast<std::size_t>(index)];
}

void GtkDialogWindow::showCaption() {
    Holding hold(holding_);
    gtk_window_set_title(window_, validText(dialog_.caption()).c_str());
}

void GtkDialogWindow::changed(int control, Change what) {
    // A negative control index stands for the caption.
    if (control < 0) {
        showCaption();
        return;
    }
    showState(static_cast<std::size_t>(control), what);
}

void GtkDialogWindow::showState(std::size_t index, Change what) {
    Holding hold(holding_);
    const ControlState& c = dialog_.controls()[index];
    GtkWidget* w = widgets_[index];
    const ControlKind kind = c.item.kind;
    switch (what) {
        case Change::Caption: break;
        case Change::Text: {
            const std::string text = validText(c.text);
            if (kind == ControlKind::GroupBox) {
                // An empty text removes the frame's label rather than showing an empty one.
                gtk_frame_set_label(GTK_FRAME(w), text.empty() ? nullptr : text.c_str());
            } else if (kind == ControlKind::Text || kind == ControlKind::CentredText) {
                gtk_label_set_text(GTK_LABEL(w), text.c_str());
            } else if (GTK_IS_BUTTON(w)) {
                gtk_button_set_label(GTK_BUTTON(w), text.c_str());
            }
            break;
        }
        case Change::Check:
            // A radio button cannot be cleared directly; checking its partner clears it.
            if (isToggle(kind) && (c.checked || kind == ControlKind::CheckBox)) {
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), c.checked);
            }
            break;
        case Change::Enabled: gtk_widget_set_sensitive(w, c.enabled); break;
        case Change::Visible:
            // no_show_all keeps the gtk_widget_show_all in present from showing a hidden control.
            gtk_widget_set_no_show_all(w, !c.visible);
            gtk_widget_set_visible(w, c.visible);
            break;
        case Change::Items:
            if (kind == ControlKind::DropDown) {
                // The list is rebuilt whole, then the Dialog's selection is set again, where -1
                // selects nothing. The changed signals this raises are ignored under holding_.
                gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(w));
                for (const ListItem& item : c.items) {
                    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), validText(item.text).c_str());
                }
                gtk_combo_box_set_active(GTK_COMBO_BOX(w), c.selected);
            }
            break;
        case Change::Selection:
            if (kind == ControlKind::DropDown) gtk_combo_box_set_active(GTK_COMBO_BOX(w), c.selected);
            break;
        case Change::Range:
            if (kind == ControlKind::Trackbar) {
                // The position is passed together with the new range, so it is set against the new
                // bounds.
                gtk_adjustment_configure(gtk_range_get_adjustment(GTK_RANGE(w)), c.position, c.rangeMin, c.rangeMax,
                                         c.lineSize, c.pageSize, 0);
            }
            break;
        case Change::Position:
            if (kind == ControlKind::Trackbar) gtk_range_set_value(GTK_RANGE(w), c.position);
            break;
    }
}

FontMeasure GtkDialogWindow::fontMeasure() const {
    // Measured in the window's own font, the one its widgets use.
    PangoLayout* text = gtk_widget_create_pango_layout(GTK_WIDGET(window_), kMeasureText);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(text, &width, &height);
    g_object_unref(text);
    // The mean width over the 52 letters; the height of the single line is the line height.
    return {width / 52.0, static_cast<double>(height)};
}

void GtkDialogWindow::layOut() {
    // Each widget's preferred size is its minimum.
    std::vector<PixelSize> minimum(widgets_.size());
    std::vector<PixelSize> frameBorder(widgets_.size());
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        GtkRequisition least{};
        gtk_widget_get_preferred_size(widgets_[i], &least, nullptr);
        // A picture is fitted to its place afterwards: it asks for nothing but its frame.
        if (images_[i]) {
            frameBorder[i] = {least.width, least.height};
        } else {
            minimum[i] = {least.width, least.height};
        }
    }
    // layout_ is kept because centreOn needs the dialog's pixel size.
    layout_ = layoutDialog(dialog_.dialogTemplate(), fontMeasure(), minimum);
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        const PixelRect& r = layout_.controls[i];
        gtk_fixed_move(GTK_FIXED(fixed_), widgets_[i], r.x, r.y);
        gtk_widget_set_size_request(widgets_[i], r.width, r.height);
        if (images_[i]) {
            // A sunken frame is filled; a picture without one is shown whole.
            showScaled(GTK_IMAGE(images_[i]), pictures_[i], r.width - frameBorder[i].width,
                       r.height - frameBorder[i].height, dialog_.controls()[i].item.sunken);
        }
    }
    // The GtkFixed's size request becomes the client area of the window, which cannot be resized.
    gtk_widget_set_size_request(fixed_, layout_.width, layout_.height);
}

void GtkDialogWindow::present(os::ForeignWindowId foreignOwner) {
    // When a dialog of ours is the parent, GTK centres the window on it.
    if (gtk_window_get_transient_for(window_)) {
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    }
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    // A foreign owner is used only when there is no parent of ours and the display is X11.
    if (foreignOwner != 0 && !gtk_window_get_transient_for(window_) && GDK_IS_X11_DISPLAY(display)) {
        // Realised first, so the GdkWindow exists before it is made transient.
        gtk_widget_realize(GTK_WIDGET(window_));
        // Null when no such window exists (GDK traps the X error): then the screen's centre it is.
        GdkWindow* owner = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(foreignOwner));
        if (owner) {
            gdk_window_set_transient_for(gtk_widget_get_window(GTK_WIDGET(window_)), owner);
            centreOn(owner);
            g_object_unref(owner);
        }
    }
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
}

void GtkDialogWindow::centreOn(GdkWindow* owner) {
    int x = 0, y = 0;
    gdk_window_get_origin(owner, &x, &y);
    // Example: with the owner at x 1700 and 400 wide and the dialog 600 wide, x = 1700 + (400 -
    // 600) / 2 = 1600. On a work area 1920 wide starting at 0, the clamp below moves it to 1920 -
    // 600 = 1320.
    x += (gdk_window_get_width(owner) - layout_.width) / 2;
    y += (gdk_window_get_height(owner) - layout_.height) / 2;
    // Kept on the owner's monitor, its top-left corner first when the dialog is the larger.
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(owner), owner);
    if (monitor) {
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        // min keeps the right (bottom) edge on the work area, then max keeps the left (top) edge,
        // so a dialog larger than the area starts at the area's left (top) edge.
        x = std::max(area.x, std::min(x, area.x + area.width - layout_.width));
        y = std::max(area.y, std::min(y, area.y + area.height - layout_.height));
    }
    // GTK_WIN_POS_NONE stops GTK from centring the window again, which would override the explicit
    // move.
    gtk_window_set_position(window_, GTK_WIN_POS_NONE);
    gtk_window_move(window_, x, y);
}

void GtkDialogWindow::runUntilEnded() {
    // The dialog may end before any loop exists; ended then had nothing to quit.
    if (dialog_.hasEnded()) return;
    loop_ = g_main_loop_new(nullptr, FALSE);
    // A nested loop: the signal handlers run inside it, and ended quits it when the Dialog ends.
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    loop_ = nullptr;
}

void GtkDialogWindow::ended() {
    // Null outside runUntilEnded.
    if (loop_) g_main_loop_quit(loop_);
}

// --- what a person does ---

void GtkDialogWindow::onClicked(GtkButton* button, Binding* binding) {
    GtkDialogWindow& self = *binding->self;
    // Clicks caused by this code setting widget state are ignored.
    if (self.holding_) return;
    const ControlState& c = self.dialog_.controls()[binding->index];
    // Checking a radio button clicks the one it clears as well; only the checked one was clicked.
    if (c.item.kind == ControlKind::RadioButton && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))) return;
    self.dialog_.click(c.item.id);
    // The widget toggled itself: show the dialog's state again in case the dialog saw it otherwise.
    if (isToggle(c.item.kind)) self.showState(binding->index, Change::Check);
}

void GtkDialogWindow::onComboChanged(GtkComboBox* combo, Binding* binding) {
    GtkDialogWindow& self = *binding->self;
    if (self.holding_) return;
    // -1 when nothing is active, for example after the items were cleared; that is not reported.
    const int item = gtk_combo_box_get_active(combo);
    if (item >= 0) self.dialog_.chooseItem(self.dialog_.controls()[binding->index].item.id, item);
}

gboolean GtkDialogWindow::onChangeValue(GtkRange*, GtkScrollType scroll, gdouble, Binding* binding) {
    // Remembered for the value-changed that follows.
    binding->pending = movementOf(scroll);
    (binding->pending == ScaleMovement::Jump ? binding->dragged : binding->keyMoved) = true;
    return FALSE;  // GTK moves the slider; onValueChanged reports where to
}

void GtkDialogWindow::onValueChanged(GtkRange* range, Binding* binding) {
    GtkDialogWindow& self = *binding->self;
    if (self.holding_) return;
    const ControlState& c = self.dialog_.controls()[binding->index];
    // GTK's value is a double, rounded here to the nearest whole position.
    const int position = static_cast<int>(std::lround(gtk_range_get_value(range)));
    // The direction comes from comparing with the Dialog's position before this move: for example,
    // 40 after 50 is towards the minimum.
    const ScrollCode code = codeOf(binding->pending, position < c.position);
    // Reset, so a value change that no change-value preceded counts as a drag.
    binding->pending = ScaleMovement::Jump;
    self.dialog_.moveTrackbar(c.item.id, code, position);
    // Shows the Dialog's position again in case it kept a different one; that update runs under
    // holding_ and is not reported back.
    self.showState(binding->index, Change::Position);
}

gboolean GtkDialogWindow::onScaleRelease(GtkWidget*, GdkEvent*, Binding* binding) {
    GtkDialogWindow& self = *binding->self;
    // A release after no movement reports nothing.
    if (self.holding_ || (!binding->dragged && !binding->keyMoved)) return FALSE;
    const int id = self.dialog_.controls()[binding->index].item.id;
    // Only a drag ends with ThumbPosition; both kinds of movement end with EndTrack.
    if (binding->dragged) self.dialog_.moveTrackbar(id, ScrollCode::ThumbPosition, self.dialog_.pos(id));
    binding->dragged = binding->keyMoved = false;
    self.dialog_.moveTrackbar(id, ScrollCode::EndTrack, self.dialog_.pos(id));
    // GTK still gets the release, so it can end its own drag.
    return FALSE;
}

gboolean GtkDialogWindow::onDelete(GtkWidget*, GdkEvent*, GtkDialogWindow* self) {
    self->dialog_.closeBox();
    return TRUE;  // the dialog's code decides whether it ends
}

gboolean GtkDialogWindow::onKeyPress(GtkWidget*, GdkEventKey* event, GtkDialogWindow* self) {
    switch (event->keyval) {
        // Esc goes to the Dialog and no further.
        case GDK_KEY_Escape: self->dialog_.pressEscape(); return TRUE;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter: {
            GtkWidget* focus = gtk_window_get_focus(self->window_);
            // On a focused push button, Enter goes on to GTK, which clicks that button. On any
            // other widget, check boxes and radio buttons included, it counts as the dialog's
            // Enter.
            if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
            self->dialog_.pressEnter();
            return TRUE;
        }
        default: return FALSE;
    }
}

}  // namespace vm::ui::gtk
