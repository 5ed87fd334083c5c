#pragma once
// A scripted dialog backend for tests: no display. Each dialog shown runs the next script, which acts
// as a person would (click, choose, move a trackbar, press keys) through the same Dialog rules the GTK
// backend uses; the host records every dialog it showed with its controls as they were when it ended.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_host.h"

namespace vm::ui {

class FakeDialogHost final : public DialogHost {
public:
    using Script = std::function<void(Dialog&)>;

    struct Shown {
        std::string caption;        // as the dialog's code last set it
        int width = 0, height = 0;  // template size, dialog units
        os::ForeignWindowId foreignOwner = 0;
        std::string ownerCaption;            // caption of the owning dialog of ours, "" for none
        std::vector<ControlState> controls;  // when the dialog ended (or the script gave up)
        int result = -1;
        bool leftOpen = false;  // the script ended without the dialog ending: a real one would hang
    };

    // One script per dialog, in the order they open; a child dialog opens while its parent's script
    // runs. A dialog with no script left stays open (leftOpen) and runModal returns -1.
    struct Message {
        std::string ownerCaption, text, caption;
        friend bool operator==(const Message&, const Message&) = default;
    };

    std::deque<Script> scripts;
    std::vector<Shown> shown;
    std::vector<Message> messages;  // dismissed at once

    int runModal(const DialogTemplate& dialogTemplate, DialogProcedure& procedure, const DialogOwner& owner) override;
    void showMessage(const Dialog& owner, std::string_view text, std::string_view caption) override;
};

// Keys on a focused trackbar, with the platform's codes: arrows and Page Up/Down move it and report
// their code, then EndTrack as the key comes up; false when the trackbar takes no input.
enum class TrackbarKey { Left, Right, Up, Down, PageUp, PageDown, Home, End };
bool pressTrackbarKey(Dialog& dialog, int id, TrackbarKey key);

// A drag of the thumb to position: ThumbTrack while it moves, ThumbPosition and EndTrack on release.
bool dragThumb(Dialog& dialog, int id, int position);

// A click in the channel before (PageUp) or after (PageDown) the thumb, then EndTrack.
bool clickChannel(Dialog& dialog, int id, bool afterThumb);

}  // namespace vm::ui
