#pragma once
// What a dialog's own code receives: the start, commands from its controls and trackbar movements.
// Ids, notification and scroll codes keep the values of the desktop platform the dialogs were written
// for, so a trace of them reads the same on every backend.

#include <cstdint>

namespace vm::ui {

class Dialog;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;  // also Esc and the close box

// Notification codes of a command (the high word of the platform's wParam).
namespace notify {
inline constexpr int kClicked = 0;   // a button, check box or radio button was clicked
inline constexpr int kSelEndOk = 9;  // the user chose an item of a drop-down list
}  // namespace notify

// The messages, as the hooks that take a raw (message, wParam, lParam) see them: a command arrives
// as kCommandMessage with wParam = id | code << 16 and lParam 0.
inline constexpr std::uint32_t kCommandMessage = 0x0111;
inline constexpr std::uint32_t kHScrollMessage = 0x0114;

inline constexpr std::uintptr_t commandWParam(int id, int code) noexcept {
    return (static_cast<std::uintptr_t>(id) & 0xFFFF) | (static_cast<std::uintptr_t>(code) & 0xFFFF) << 16;
}

// How a trackbar was moved.
enum class ScrollCode : int {
    LineUp = 0,         // arrow key towards the minimum
    LineDown = 1,       // arrow key towards the maximum
    PageUp = 2,         // click in the channel before the thumb, or Page Up
    PageDown = 3,       // click in the channel after the thumb, or Page Down
    ThumbPosition = 4,  // the thumb was released after a drag
    ThumbTrack = 5,     // the thumb is being dragged
    Top = 6,            // Home
    Bottom = 7,         // End
    EndTrack = 8,       // the key or mouse button that moved it was released
};

class DialogProcedure {
public:
    virtual ~DialogProcedure() = default;
    // Once, before the dialog is first shown: set texts, states and lists here.
    virtual void onInit(Dialog& dialog) = 0;
    // A command: a control's notification, OK (Enter) or Cancel (Esc, the close box).
    virtual void onCommand(Dialog& dialog, int id, int code) = 0;
    // A trackbar moved; its position is already the new one.
    virtual void onHScroll(Dialog& /*dialog*/, int /*id*/, ScrollCode /*code*/) {}
};

}  // namespace vm::ui
