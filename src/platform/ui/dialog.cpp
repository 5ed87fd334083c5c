/*
 * Keeps the live state of one open dialog's controls in a vector built once from the template. The
 * dialog's code reads and changes controls by id through find, which answers with the first
 * control of that id. A person's actions arrive through click, chooseItem, moveTrackbar and the
 * key methods, which must pass acceptsInput, then change state, and only then call the procedure.
 * Most changes reach the attached view by control index through notify.
 */
#include "platform/ui/dialog.h"

#include <algorithm>

namespace vm::ui {
namespace {

bool isRadio(const ControlState& control) { return control.item.kind == ControlKind::RadioButton; }

}  // namespace

Dialog::Dialog(const DialogTemplate& dialogTemplate, DialogHost& host, DialogProcedure& procedure)
    : template_(dialogTemplate), host_(host), procedure_(procedure), caption_(dialogTemplate.caption) {
    // controls_ is filled only here and never resized afterwards, so the pointers find returns and
    // the index arithmetic in notify and click stay valid for the dialog's life.
    controls_.reserve(dialogTemplate.controls.size());
    for (const ControlTemplate& item : dialogTemplate.controls) {
        ControlState control;
        control.item = item;
        control.text = item.text;
        // Only the template's disabled flag is carried over; everything else (visible, unchecked,
        // no items, range 0 to 100) keeps ControlState's defaults.
        control.enabled = !item.disabled;
        controls_.push_back(std::move(control));
    }
}

// A linear scan in template order, so with duplicate ids the earliest control wins; -1 when none
// has the id.
int Dialog::indexOf(int id) const noexcept {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].item.id == id) return static_cast<int>(i);
    }
    return -1;
}

// Example: controls [label, radio A, radio B, radio C with tabGroup] make A (after a non-radio)
// and C (tabGroup) starts, so the groups are {A, B} and {C}.
bool Dialog::startsRadioGroup(std::size_t index) const noexcept {
    return index < controls_.size() && isRadio(controls_[index]) &&
           (index == 0 || controls_[index].item.tabGroup || !isRadio(controls_[index - 1]));
}

ControlState* Dialog::find(int id) noexcept {
    const int index = indexOf(id);
    return index < 0 ? nullptr : &controls_[static_cast<std::size_t>(index)];
}

const ControlState* Dialog::find(int id) const noexcept {
    const int index = indexOf(id);
    return index < 0 ? nullptr : &controls_[static_cast<std::size_t>(index)];
}

void Dialog::notify(const ControlState& control, Change what) {
    // The index is the pointer's distance from controls_.data(), so control must be an element of
    // controls_, not a copy.
    if (view_) view_->changed(static_cast<int>(&control - controls_.data()), what);
}

// --- the dialog's code ---

void Dialog::setCaption(std::string_view text) {
    caption_ = text;
    if (view_) view_->changed(-1, Change::Caption);
}

void Dialog::setText(int id, std::string_view text) {
    if (ControlState* c = find(id)) {
        c->text = text;
        notify(*c, Change::Text);
    }
}

std::string Dialog::text(int id) const {
    const ControlState* c = find(id);
    return c ? c->text : std::string();
}

void Dialog::setChecked(int id, bool checked) {
    if (ControlState* c = find(id)) {
        c->checked = checked;
        notify(*c, Change::Check);
    }
}

bool Dialog::isChecked(int id) const {
    const ControlState* c = find(id);
    return c && c->checked;
}

void Dialog::enable(int id, bool enabled) {
    if (ControlState* c = find(id)) {
        c->enabled = enabled;
        notify(*c, Change::Enabled);
    }
}

bool Dialog::isEnabled(int id) const {
    const ControlState* c = find(id);
    return c && c->enabled;
}

void Dialog::show(int id, bool visible) {
    if (ControlState* c = find(id)) {
        c->visible = visible;
        notify(*c, Change::Visible);
    }
}

bool Dialog::isVisible(int id) const {
    const ControlState* c = find(id);
    return c && c->visible;
}

void Dialog::resetContent(int id) {
    if (ControlState* c = find(id)) {
        c->items.clear();
        c->selected = -1;
        notify(*c, Change::Items);
    }
}

int Dialog::addString(int id, std::string_view text) {
    ControlState* c = find(id);
    // Only drop-down lists take items, so every other control keeps an empty list; a new item's
    // data starts at 0.
    if (!c || c->item.kind != ControlKind::DropDown) return -1;
    c->items.push_back({std::string(text), 0});
    notify(*c, Change::Items);
    return static_cast<int>(c->items.size()) - 1;
}

void Dialog::setItemData(int id, int item, long data) {
    ControlState* c = find(id);
    // Out-of-range items are ignored, and no view change is sent because item data is not shown.
    if (c && item >= 0 && static_cast<std::size_t>(item) < c->items.size()) {
        c->items[static_cast<std::size_t>(item)].data = data;
    }
}

long Dialog::itemData(int id, int item) const {
    const ControlState* c = find(id);
    if (!c || item < 0 || static_cast<std::size_t>(item) >= c->items.size()) return -1;
    return c->items[static_cast<std::size_t>(item)].data;
}

void Dialog::setCurSel(int id, int item) {
    if (ControlState* c = find(id)) {
        // Any index outside the list, e.g. 5 in a three-item list, clears the selection to -1
        // instead.
        c->selected = item >= 0 && static_cast<std::size_t>(item) < c->items.size() ? item : -1;
        notify(*c, Change::Selection);
    }
}

int Dialog::curSel(int id) const {
    const ControlState* c = find(id);
    return c ? c->selected : -1;
}

int Dialog::itemCount(int id) const {
    const ControlState* c = find(id);
    return c ? static_cast<int>(c->items.size()) : 0;
}

std::string Dialog::itemText(int id, int item) const {
    const ControlState* c = find(id);
    if (!c || item < 0 || static_cast<std::size_t>(item) >= c->items.size()) return {};
    return c->items[static_cast<std::size_t>(item)].text;
}

void Dialog::setRange(int id, int minimum, int maximum) {
    if (ControlState* c = find(id)) {
        c->rangeMin = minimum;
        // A maximum below the minimum collapses the range to one value: setRange(id, 5, 2) gives 5
        // to 5 and moves the position to 5.
        c->rangeMax = std::max(minimum, maximum);
        c->position = std::clamp(c->position, c->rangeMin, c->rangeMax);
        notify(*c, Change::Range);
    }
}

void Dialog::setPos(int id, int position) {
    if (ControlState* c = find(id)) {
        c->position = std::clamp(position, c->rangeMin, c->rangeMax);
        notify(*c, Change::Position);
    }
}

int Dialog::pos(int id) const {
    const ControlState* c = find(id);
    return c ? c->position : 0;
}

void Dialog::setPageSize(int id, int pageSize) {
    if (ControlState* c = find(id)) {
        c->pageSize = std::max(1, pageSize);
        notify(*c, Change::Range);
    }
}

void Dialog::end(int result) {
    // Only the first end counts: later calls keep its result, and acceptsInput refuses every
    // action from then on.
    if (ended_) return;
    ended_ = true;
    result_ = result;
    if (view_) view_->ended();
}

int Dialog::runChild(int resourceId, DialogProcedure& procedure) {
    // This dialog is the owner, so the child is centred over it; -1 when the resource cannot be
    // loaded.
    return runDialog(host_, resourceId, procedure, DialogOwner{this, 0});
}

void Dialog::showMessage(std::string_view text, std::string_view caption) { host_.showMessage(*this, text, caption); }

void Dialog::start() { procedure_.onInit(*this); }

// --- what a person does ---

bool Dialog::acceptsInput(const ControlState* control) const noexcept {
    // Takes find's result as is, so an unknown id (null) reads as not accepting input.
    return control && !ended_ && control->enabled && control->visible;
}

void Dialog::command(int id, int code) { procedure_.onCommand(*this, id, code); }

bool Dialog::click(int id) {
    ControlState* c = find(id);
    if (!acceptsInput(c)) return false;
    // State changes before the command is sent, so onCommand already sees the new check; kinds
    // other than these four return false without a command.
    switch (c->item.kind) {
        case ControlKind::CheckBox:
            c->checked = !c->checked;
            notify(*c, Change::Check);
            break;
        case ControlKind::RadioButton: {
            const auto self = static_cast<std::size_t>(c - controls_.data());
            // Walks back to the radio that starts this run; it always stops, because a radio at
            // index 0 or after a non-radio starts a group.
            std::size_t first = self;
            while (!startsRadioGroup(first)) --first;
            // Extends while the next control is a radio that does not start a new group. Example:
            // radios at 1, 2, 3 with 3 marked tabGroup; clicking 2 gives first 1 and last 2,
            // leaving 3 alone.
            std::size_t last = self;
            while (last + 1 < controls_.size() && isRadio(controls_[last + 1]) && !startsRadioGroup(last + 1)) ++last;
            for (std::size_t i = first; i <= last; ++i) {
                // Only controls whose check actually changes are reported; clicking an already
                // checked radio notifies nothing but still sends kClicked.
                if (controls_[i].checked != (i == self)) {
                    controls_[i].checked = i == self;
                    notify(controls_[i], Change::Check);
                }
            }
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: break;
        default: return false;
    }
    command(id, notify::kClicked);
    return true;
}

bool Dialog::chooseItem(int id, int item) {
    ControlState* c = find(id);
    // Only drop-downs can hold items, so any other control fails the range test.
    if (!acceptsInput(c) || item < 0 || static_cast<std::size_t>(item) >= c->items.size()) return false;
    if (c->selected != item) {
        c->selected = item;
        notify(*c, Change::Selection);
    }
    // kSelEndOk is sent even when the item was already selected; only the view notification
    // depends on a change.
    command(id, notify::kSelEndOk);
    return true;
}

bool Dialog::moveTrackbar(int id, ScrollCode code, int position) {
    ControlState* c = find(id);
    if (!acceptsInput(c) || c->item.kind != ControlKind::Trackbar) return false;
    const int held = std::clamp(position, c->rangeMin, c->rangeMax);
    if (held != c->position) {
        c->position = held;
        notify(*c, Change::Position);
    }
    // Runs even when the position did not change, e.g. EndTrack at the same spot.
    procedure_.onHScroll(*this, id, code);
    return true;
}

// Only computes: nothing is stored or reported, and neither the kind nor acceptsInput is checked.
// Example: position 10, pageSize 20, range 0 to 100: PageUp gives -10, held to 0.
int Dialog::positionAfter(int id, ScrollCode code, int thumbPosition) const {
    const ControlState* c = find(id);
    if (!c) return 0;
    int next = c->position;
    switch (code) {
        case ScrollCode::LineUp: next -= c->lineSize; break;
        case ScrollCode::LineDown: next += c->lineSize; break;
        case ScrollCode::PageUp: next -= c->pageSize; break;
        case ScrollCode::PageDown: next += c->pageSize; break;
        case ScrollCode::ThumbPosition:
        case ScrollCode::ThumbTrack: next = thumbPosition; break;
        case ScrollCode::Top: next = c->rangeMin; break;
        case ScrollCode::Bottom: next = c->rangeMax; break;
        case ScrollCode::EndTrack: break;
    }
    return std::clamp(next, c->rangeMin, c->rangeMax);
}

int Dialog::defaultButton() const noexcept {
    for (const ControlState& c : controls_) {
        if (c.item.kind == ControlKind::DefPushButton) return c.item.id;
    }
    return kIdOk;
}

bool Dialog::pressEnter() {
    if (ended_) return false;
    const int id = defaultButton();
    // find returns null when no control has the id, e.g. no OK button in the template; the command
    // is then sent anyway.
    const ControlState* c = find(id);
    // A default button that is greyed out or hidden cannot be pressed, not even by Enter.
    if (c && !acceptsInput(c)) return false;
    command(id, notify::kClicked);
    return true;
}

bool Dialog::pressEscape() {
    if (ended_) return false;
    // Sent whether or not a Cancel control exists or is enabled; only an ended dialog refuses.
    command(kIdCancel, notify::kClicked);
    return true;
}

bool Dialog::closeBox() { return pressEscape(); }

}  // namespace vm::ui
