#pragma once
// One open dialog: the state of its controls and the rules that connect a person's actions to the
// dialog's code (DialogProcedure). Backends show this state and report actions into it; they hold no
// state of their own.
//
// Two sides:
// - the dialog's code reads and changes controls by id (texts, checks, enabling, lists, trackbars) and
//   ends the dialog. Changing a control never sends a command back, as on the desktop platform.
// - the backend reports what a person did (click, choose an item, move a trackbar, Enter, Esc, the
//   close box). Those rules hold here:
//     * actions on a disabled or hidden control, or after the dialog has ended, do nothing (false);
//     * a check box toggles itself, a radio button checks itself and clears the other radio buttons of
//       its group (a run of radio buttons in template order, a new run starting at TABGROUP), then each
//       sends kClicked; a push button only sends kClicked;
//     * choosing a list item selects it and sends kSelEndOk;
//     * a trackbar takes its new position (held to its range) and then reports its scroll code;
//     * Enter is a click on the default push button (kIdOk when there is none), Esc and the close box
//       are the command kIdCancel.
//
// Controls are addressed by id; with several controls of one id (-1 for the unaddressed ones) the
// first in template order answers. Unknown ids read as empty/false/-1 and ignore changes.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog_host.h"
#include "platform/ui/dialog_procedure.h"
#include "platform/ui/dialog_template.h"

namespace vm::ui {

struct ListItem {
    std::string text;  // UTF-8
    long data = 0;
};

struct ControlState {
    ControlTemplate item;  // the control as its dialog template defines it
    std::string text;  // UTF-8
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    std::vector<ListItem> items;  // drop-down lists
    int selected = -1;            // item index, -1: none
    int rangeMin = 0, rangeMax = 100, position = 0;
    int lineSize = 1, pageSize = 20;  // trackbar steps of the arrow keys and of Page Up/Down
};

// What changed, for the backend to show.
enum class Change { Caption, Text, Check, Enabled, Visible, Items, Selection, Range, Position };

class DialogView {
public:
    virtual ~DialogView() = default;
    // control is an index into Dialog::controls(); -1 with Change::Caption.
    virtual void changed(int control, Change what) = 0;
    virtual void ended() = 0;
};

class Dialog {
public:
    Dialog(const DialogTemplate& dialogTemplate, DialogHost& host, DialogProcedure& procedure);
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // --- the dialog's code ---
    void setCaption(std::string_view text);
    const std::string& caption() const noexcept { return caption_; }
    void setText(int id, std::string_view text);
    std::string text(int id) const;
    void setChecked(int id, bool checked);
    bool isChecked(int id) const;
    void enable(int id, bool enabled);
    bool isEnabled(int id) const;
    void show(int id, bool visible);
    bool isVisible(int id) const;

    // Drop-down lists. addString returns the new item's index (-1 for no list).
    void resetContent(int id);
    int addString(int id, std::string_view text);
    void setItemData(int id, int item, long data);
    long itemData(int id, int item) const;  // -1 for no such item
    void setCurSel(int id, int item);       // an item outside the list clears the selection
    int curSel(int id) const;               // -1: none
    int itemCount(int id) const;
    std::string itemText(int id, int item) const;

    // Trackbars. setRange and setPos hold the position to the range.
    void setRange(int id, int minimum, int maximum);
    void setPos(int id, int position);
    int pos(int id) const;
    void setPageSize(int id, int pageSize);

    // Ends the dialog: runModal returns result once the current action is done.
    void end(int result);
    // A dialog of its own on top of this one, modal; what runModal returned.
    int runChild(int resourceId, DialogProcedure& procedure);
    // An error message over this dialog, modal; returns once dismissed.
    void showMessage(std::string_view text, std::string_view caption);

    // --- what a person does (backends) ---
    bool click(int id);
    bool chooseItem(int id, int item);
    bool moveTrackbar(int id, ScrollCode code, int position);
    bool pressEnter();
    bool pressEscape();
    bool closeBox();

    // --- the backend's view of it ---
    void setView(DialogView* view) noexcept { view_ = view; }
    // Calls onInit; a backend calls it once, after setView.
    void start();
    bool hasEnded() const noexcept { return ended_; }
    int result() const noexcept { return result_; }
    const DialogTemplate& dialogTemplate() const noexcept { return template_; }
    std::span<const ControlState> controls() const noexcept { return controls_; }
    int indexOf(int id) const noexcept;
    // True for a radio button that starts a group: the first of a run, or one marked TABGROUP.
    bool startsRadioGroup(std::size_t index) const noexcept;
    // The position a trackbar would take for code (thumb codes: thumbPosition), held to its range.
    int positionAfter(int id, ScrollCode code, int thumbPosition = 0) const;

private:
    ControlState* find(int id) noexcept;
    const ControlState* find(int id) const noexcept;
    bool acceptsInput(const ControlState* control) const noexcept;
    void notify(const ControlState& control, Change what);
    void command(int id, int code);
    int defaultButton() const noexcept;

    const DialogTemplate& template_;
    DialogHost& host_;
    DialogProcedure& procedure_;
    DialogView* view_ = nullptr;
    std::string caption_;
    std::vector<ControlState> controls_;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace vm::ui
