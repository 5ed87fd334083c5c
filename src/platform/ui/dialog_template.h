#pragma once
// Dialog templates: the controls of a dialog, their kinds and their rectangles in dialog units, read
// from a text resource of type "DIALOG" (resources/dialogs/*.dlg).
//
// Dialog units: x and widths count quarters of the dialog font's mean character width, y and heights
// eighths of its line height, so a layout follows the font it is shown in (dialog_layout.h).
//
// Format, one statement a line; blanks separate words; '#' at the start of a word begins a comment;
// a text is one word in double quotes (no quote inside it, UTF-8):
//
//   DIALOG width height                     first statement, exactly once
//   STYLE number | EXSTYLE number           window styles, decimal or 0x hex (kept, informative)
//   FONT points "face"                      the font the units were drawn for
//   CAPTION "text"
//   CONTROL kind id x y width height [options]
//
// kinds: GROUPBOX DROPDOWN CHECKBOX RADIOBUTTON TRACKBAR LTEXT CTEXT PICTURE PUSHBUTTON DEFPUSHBUTTON
// options: TEXT "text" | BITMAP id | TABGROUP (starts a tab and radio group) | NOTICKS | CENTERIMAGE |
//          SUNKEN | DISABLED
//
// The text comes from the executable, but it is parsed like outside input: at most kMaxBytes bytes,
// kMaxControls controls, ids -1..65535, coordinates 0..32767, texts of at most kMaxTextBytes valid
// UTF-8 bytes. Anything else makes the whole template unreadable (nullopt), never a partial one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vm::ui {

enum class ControlKind {
    GroupBox,       // a labelled frame drawn around other controls
    DropDown,       // drop-down list: choose one item, no typing
    CheckBox,       // toggles itself when clicked
    RadioButton,    // checks itself and clears the other buttons of its group when clicked
    Trackbar,       // horizontal slider over an integer range
    Text,           // static text, left-aligned
    CentredText,    // static text, centred
    Picture,        // a bitmap resource
    PushButton,     // sends a command when clicked
    DefPushButton,  // the same, and Enter clicks it
};

struct DialogUnitRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const DialogUnitRect&, const DialogUnitRect&) = default;
};

struct ControlTemplate {
    ControlKind kind = ControlKind::Text;
    int id = -1;  // -1: not addressed by the dialog's code
    DialogUnitRect rect;
    std::string text;
    int bitmap = 0;         // BITMAP resource of a picture, 0 = none
    bool tabGroup = false;  // starts a group of radio buttons (and of tab stops)
    bool noTicks = false;
    bool centreImage = false;
    bool sunken = false;
    bool disabled = false;
};

struct DialogTemplate {
    static constexpr std::size_t kMaxBytes = 64 * 1024;
    static constexpr std::size_t kMaxControls = 255;
    static constexpr std::size_t kMaxTextBytes = 1024;
    static constexpr int kMaxCoordinate = 32767;

    int width = 0, height = 0;  // dialog units
    std::uint32_t style = 0, exStyle = 0;
    int fontPoints = 0;
    std::string fontFace;
    std::string caption;
    std::vector<ControlTemplate> controls;

    // The first control with this id, null when none has it.
    const ControlTemplate* find(int id) const noexcept;
};

// The template in bytes, nullopt when it breaks any rule above.
std::optional<DialogTemplate> parseDialogTemplate(std::span<const std::uint8_t> bytes);

// The embedded "DIALOG" resource id, parsed; nullopt when missing or unreadable.
std::optional<DialogTemplate> loadDialogTemplate(int resourceId);

}  // namespace vm::ui
