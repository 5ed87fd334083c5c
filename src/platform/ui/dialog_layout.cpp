/*
 * Turns a template sized in dialog units into pixel rectangles for a font: a unit across is a
 * quarter of the character width, a unit down an eighth of the line height. Each pass places every
 * control, then looks for conflicts (outside the dialog, crowding a group box's frame or label,
 * overlapping each other) and grows the crowded direction by 4 percent, until none remain or 80
 * growths have passed. findOverlap checks a finished layout for overlapping controls.
 */
#include "platform/ui/dialog_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vm::ui {
namespace {

constexpr double kGrowth = 1.04;
constexpr int kMaxRounds = 80;  // 1.04^80 is 23 times the font's units: far more than any theme needs
constexpr int kFrameInset = 2;  // pixels of a group box's border that controls keep clear of

bool isGroup(const ControlTemplate& c) { return c.kind == ControlKind::GroupBox; }

// These kinds stay centred across their template rectangle when a minimum width makes them wider;
// others keep their left edge.
bool growsBothWays(const ControlTemplate& c) {
    return c.kind == ControlKind::CentredText || c.kind == ControlKind::PushButton ||
           c.kind == ControlKind::DefPushButton || c.kind == ControlKind::Picture;
}

// A drop-down's template height includes its open list; only the closed box counts for placing and
// for rows.
int visibleHeight(const ControlTemplate& c) {
    return c.kind == ControlKind::DropDown ? std::min(c.rect.height, kDropDownClosedHeight) : c.rect.height;
}

// The rows of two templates' rectangles (closed drop-downs) meet.
bool shareRow(const ControlTemplate& a, const ControlTemplate& b) {
    return a.rect.y < b.rect.y + visibleHeight(b) && b.rect.y < a.rect.y + visibleHeight(a);
}

// Compared in template units, so which controls belong to a group does not change as pixels grow.
bool insideInUnits(const ControlTemplate& inner, const ControlTemplate& outer) {
    return inner.rect.x >= outer.rect.x && inner.rect.y >= outer.rect.y &&
           inner.rect.x + inner.rect.width <= outer.rect.x + outer.rect.width &&
           inner.rect.y + visibleHeight(inner) <= outer.rect.y + outer.rect.height;
}

bool intersect(const PixelRect& a, const PixelRect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

int toPixels(double value) { return static_cast<int>(std::lround(value)); }

// Example: unitX 1.5, rect.x 10, width 40 give x 15 and w 60; a minimum width of 70 makes a push
// button 70 wide at x round(15 - 5) = 10.
PixelRect place(const ControlTemplate& c, PixelSize minimum, double unitX, double unitY) {
    const double x = c.rect.x * unitX, y = c.rect.y * unitY;
    const double w = c.rect.width * unitX, h = visibleHeight(c) * unitY;
    PixelRect r;
    r.width = std::max(toPixels(w), minimum.width);
    // A group box's height is the frame around its controls, whatever its label needs.
    r.height = isGroup(c) ? toPixels(h) : std::max(toPixels(h), minimum.height);
    r.x = growsBothWays(c) ? toPixels(x + (w - r.width) / 2) : toPixels(x);
    // Other controls are centred down on their scaled height when their minimum is taller.
    r.y = isGroup(c) ? toPixels(y) : toPixels(y + (h - r.height) / 2);
    return r;
}

struct Growth {
    bool across = false, down = false;
};

Growth conflicts(const DialogTemplate& t, const std::vector<PixelRect>& rects, double lineHeight, int width,
                 int height) {
    Growth grow;
    const std::size_t n = t.controls.size();
    for (std::size_t i = 0; i < n; ++i) {
        const ControlTemplate& a = t.controls[i];
        const PixelRect& r = rects[i];
        if (r.x < 0 || r.right() > width) grow.across = true;
        if (r.y < 0 || r.bottom() > height) grow.down = true;
        if (isGroup(a)) {
            for (std::size_t j = 0; j < n; ++j) {
                const ControlTemplate& c = t.controls[j];
                if (isGroup(c) || !insideInUnits(c, a)) continue;
                const PixelRect& inner = rects[j];
                if (inner.x < r.x + kFrameInset || inner.right() > r.right() - kFrameInset) grow.across = true;
                // The label sits across the top edge: contents start below it.
                if (inner.y < r.y + lineHeight || inner.bottom() > r.bottom() - kFrameInset) grow.down = true;
            }
            continue;
        }
        for (std::size_t j = i + 1; j < n; ++j) {
            // An overlap within one row is cured by widening, stacked controls by growing taller;
            // group boxes are left to the frame check above.
            if (isGroup(t.controls[j]) || !intersect(r, rects[j])) continue;
            (shareRow(a, t.controls[j]) ? grow.across : grow.down) = true;
        }
    }
    return grow;
}

}  // namespace

DialogLayout layoutDialog(const DialogTemplate& t, FontMeasure font, std::span<const PixelSize> minimum) {
    DialogLayout layout;
    // Measures below 1 pixel are raised to 1, so the units never reach zero.
    layout.unitX = std::max(font.charWidth, 1.0) / 4;
    layout.unitY = std::max(font.lineHeight, 1.0) / 8;
    const std::size_t n = t.controls.size();
    for (int pass = 0;; ++pass) {
        layout.controls.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const PixelSize least = i < minimum.size() ? minimum[i] : PixelSize{};
            layout.controls.push_back(place(t.controls[i], least, layout.unitX, layout.unitY));
        }
        layout.width = toPixels(t.width * layout.unitX);
        layout.height = toPixels(t.height * layout.unitY);
        const Growth grow = conflicts(t, layout.controls, font.lineHeight, layout.width, layout.height);
        // After 80 growths the last layout is returned even with conflicts left.
        if ((!grow.across && !grow.down) || pass == kMaxRounds) break;
        if (grow.across) layout.unitX *= kGrowth;
        if (grow.down) layout.unitY *= kGrowth;
    }
    return layout;
}

// Group boxes are skipped because they enclose controls; returns the first overlapping pair in
// template order, or an empty Overlap, over only as many controls as both inputs have.
Overlap findOverlap(const DialogTemplate& t, std::span<const PixelRect> controls) {
    const std::size_t n = std::min(t.controls.size(), controls.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (isGroup(t.controls[i])) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!isGroup(t.controls[j]) && intersect(controls[i], controls[j])) {
                return {static_cast<int>(i), static_cast<int>(j)};
            }
        }
    }
    return {};
}

}  // namespace vm::ui
