/*
 * Runs each dialog without a display. runModal builds the Dialog, hands it to the next queued
 * script, then records in shown what the dialog showed and how it ended. Message boxes are only
 * recorded. The three free functions turn a key press, a drag or a channel click into a sequence
 * of Dialog::moveTrackbar calls that ends with EndTrack.
 */
#include "platform/ui/fake/fake_dialog_host.h"

#include <utility>

namespace vm::ui {

int FakeDialogHost::runModal(const DialogTemplate& dialogTemplate, DialogProcedure& procedure,
                             const DialogOwner& owner) {
    // Recorded by index: a child dialog appends while this one is open.
    const std::size_t index = shown.size();
    shown.push_back({});
    shown[index].width = dialogTemplate.width;
    shown[index].height = dialogTemplate.height;
    shown[index].foreignOwner = owner.foreign;
    if (owner.dialog) shown[index].ownerCaption = owner.dialog->caption();

    Dialog dialog(dialogTemplate, *this, procedure);
    dialog.start();
    // The script is taken off the queue before it runs, so a child dialog it opens takes the next
    // one. A null script is used up but does nothing, which leaves the dialog open.
    if (!scripts.empty()) {
        Script script = std::move(scripts.front());
        scripts.pop_front();
        if (script) script(dialog);
    }
    // Fetched again after the script, because a child's push_back may have moved the vector.
    Shown& record = shown[index];
    record.caption = dialog.caption();
    record.controls.assign(dialog.controls().begin(), dialog.controls().end());
    record.leftOpen = !dialog.hasEnded();
    // -1 when the script left the dialog open.
    record.result = dialog.hasEnded() ? dialog.result() : -1;
    return record.result;
}

void FakeDialogHost::showMessage(const Dialog& owner, std::string_view text, std::string_view caption) {
    messages.push_back({owner.caption(), std::string(text), std::string(caption)});
}

bool pressTrackbarKey(Dialog& dialog, int id, TrackbarKey key) {
    ScrollCode code = ScrollCode::LineUp;
    switch (key) {
        case TrackbarKey::Left:
        case TrackbarKey::Up: code = ScrollCode::LineUp; break;
        case TrackbarKey::Right:
        case TrackbarKey::Down: code = ScrollCode::LineDown; break;
        case TrackbarKey::PageUp: code = ScrollCode::PageUp; break;
        case TrackbarKey::PageDown: code = ScrollCode::PageDown; break;
        case TrackbarKey::Home: code = ScrollCode::Top; break;
        case TrackbarKey::End: code = ScrollCode::Bottom; break;
    }
    // No EndTrack is sent when the move itself is refused. EndTrack carries the position after the
    // move.
    if (!dialog.moveTrackbar(id, code, dialog.positionAfter(id, code))) return false;
    return dialog.moveTrackbar(id, ScrollCode::EndTrack, dialog.pos(id));
}

bool dragThumb(Dialog& dialog, int id, int position) {
    if (!dialog.moveTrackbar(id, ScrollCode::ThumbTrack, dialog.positionAfter(id, ScrollCode::ThumbTrack, position)))
        return false;
    // ThumbPosition's answer is not checked; the result is EndTrack's.
    dialog.moveTrackbar(id, ScrollCode::ThumbPosition, dialog.pos(id));
    return dialog.moveTrackbar(id, ScrollCode::EndTrack, dialog.pos(id));
}

bool clickChannel(Dialog& dialog, int id, bool afterThumb) {
    const ScrollCode code = afterThumb ? ScrollCode::PageDown : ScrollCode::PageUp;
    if (!dialog.moveTrackbar(id, code, dialog.positionAfter(id, code))) return false;
    return dialog.moveTrackbar(id, ScrollCode::EndTrack, dialog.pos(id));
}

}  // namespace vm::ui
