#pragma once
// Where each control of a template goes, in pixels of the font it is shown in.
//
// A dialog unit is a quarter of the font's mean character width across and an eighth of its line
// height down (the measure the templates were drawn in). Toolkit controls have minimum sizes of their
// own, larger than those units give for some fonts and themes, so:
// - a control gets at least its minimum size; it grows about the middle of its rectangle vertically,
//   to the right from its left edge (centred texts, buttons and pictures grow both ways);
// - a drop-down list's rectangle includes its open list: only the top kDropDownClosedHeight units are
//   the closed control;
// - when, placed so, two controls overlap, or a control leaves its group box or the dialog, the unit
//   of that direction grows by 4% and everything is placed again. Controls whose rectangles share a
//   row grow the unit across, others the unit down. This ends: the minimum sizes are fixed and the
//   room grows with the units.

#include <span>
#include <vector>

#include "platform/ui/dialog_template.h"

namespace vm::ui {

inline constexpr int kDropDownClosedHeight = 12;  // dialog units

struct PixelSize {
    int width = 0, height = 0;
};

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const noexcept { return x + width; }
    int bottom() const noexcept { return y + height; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The font's measure in pixels: mean width of the letters A-Z and a-z, and the line height.
struct FontMeasure {
    double charWidth = 0;
    double lineHeight = 0;
};

struct DialogLayout {
    double unitX = 0, unitY = 0;  // pixels per dialog unit, after growing
    int width = 0, height = 0;    // the dialog's client area
    std::vector<PixelRect> controls;
};

// minimum holds one size per template control, in template order.
DialogLayout layoutDialog(const DialogTemplate& dialogTemplate, FontMeasure font, std::span<const PixelSize> minimum);

// The first two controls (template indexes) that overlap in layout, ignoring group boxes; {-1, -1}
// when none do. For tests and the backends' own checks.
struct Overlap {
    int first = -1, second = -1;
};
Overlap findOverlap(const DialogTemplate& dialogTemplate, std::span<const PixelRect> controls);

}  // namespace vm::ui
