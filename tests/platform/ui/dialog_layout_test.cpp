// Placing templates in pixels: dialog units from the font's measure, grown only where the toolkit's
// minimum sizes would make controls overlap or leave their group or the dialog.

#include "platform/ui/dialog_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm::ui {
namespace {

// EXPECT is used rather than ASSERT because ASSERT only works in functions returning void; on
// failure the test is marked failed and goes on with an empty template.
DialogTemplate parse(const std::string& text) {
    std::optional<DialogTemplate> t =
        parseDialogTemplate({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    EXPECT_TRUE(t) << text;
    return t.value_or(DialogTemplate{});
}

// The template's own font at 96 dpi: 6 x 13 pixels, so a unit is 1.5 x 1.625 pixels.
constexpr FontMeasure kTemplateFont{6, 13};

TEST(DialogLayout, TheShippedDialogsNeedNoGrowthAtTheirOwnFont) {
    // Default PixelSize entries ask for no minimum, so no control forces growth and the units stay
    // at the font's 1.5 x 1.625.
    for (int id : {2003, 235}) {
        const std::optional<DialogTemplate> t = loadDialogTemplate(id);
        ASSERT_TRUE(t);
        const std::vector<PixelSize> none(t->controls.size());
        const DialogLayout layout = layoutDialog(*t, kTemplateFont, none);
        EXPECT_DOUBLE_EQ(layout.unitX, 1.5) << id;
        EXPECT_DOUBLE_EQ(layout.unitY, 1.625) << id;
        // findOverlap puts -1 in first when no pair of controls overlaps.
        EXPECT_EQ(findOverlap(*t, layout.controls).first, -1) << id;
    }
    const std::optional<DialogTemplate> config = loadDialogTemplate(2003);
    const DialogLayout layout = layoutDialog(*config, kTemplateFont, std::vector<PixelSize>(config->controls.size()));
    // The width comes from the template's 360 units times 1.5 pixels.
    EXPECT_EQ(layout.width, 540);
    EXPECT_EQ(layout.height, 341);
    // Group 1117 at 7, 4, 191 x 46 units.
    EXPECT_EQ(layout.controls[0], (PixelRect{11, 7, 287, 75}));
}

// Boxes 1 and 2 sit side by side and box 3 sits below box 1. At 1.5 box 1 starts at x 6 px and box
// 2 at 72, so a 90 px minimum reaches 96 and forces unitX up. At 1.625 box 1 starts at y 6.5 and
// box 3 at 32.5, so a 40 px minimum forces unitY up. The 50 x 10 minimums end at 56 and 16.5 and
// fit.
TEST(DialogLayout, MinimumSizesGrowTheUnitOfTheirDirectionOnly) {
    const DialogTemplate t = parse(
        "DIALOG 100 60\n"
        "CONTROL CHECKBOX 1 4 4 40 10\n"
        "CONTROL CHECKBOX 2 48 4 40 10\n"
        "CONTROL CHECKBOX 3 4 20 40 10\n");
    struct Case {
        const char* name;
        std::vector<PixelSize> minimum;
        bool across, down;
    };
    const Case cases[] = {
        {"everything fits", {{50, 10}, {50, 10}, {50, 10}}, false, false},
        {"a wide first box pushes into its neighbour", {{90, 10}, {10, 10}, {10, 10}}, true, false},
        {"a tall first box reaches the one below", {{10, 40}, {10, 10}, {10, 10}}, false, true},
    };
    for (const Case& c : cases) {
        const DialogLayout layout = layoutDialog(t, kTemplateFont, c.minimum);
        EXPECT_EQ(layout.unitX > 1.5, c.across) << c.name;
        EXPECT_EQ(layout.unitY > 1.625, c.down) << c.name;
        EXPECT_EQ(findOverlap(t, layout.controls).first, -1) << c.name;
        for (std::size_t i = 0; i < layout.controls.size(); ++i) {
            EXPECT_GE(layout.controls[i].width, c.minimum[i].width) << c.name;
            EXPECT_GE(layout.controls[i].height, c.minimum[i].height) << c.name;
            // Growth never pushes a control past the dialog's right edge.
            EXPECT_LE(layout.controls[i].right(), layout.width) << c.name;
        }
    }
}

TEST(DialogLayout, ControlsGrowFromTheirAnchor) {
    const DialogTemplate t = parse(
        "DIALOG 200 40\n"
        "CONTROL LTEXT 1 10 10 40 8\n"
        "CONTROL CTEXT 2 100 10 40 8\n"
        "CONTROL PUSHBUTTON 3 150 20 40 14\n");
    // Worked numbers: CTEXT spans 150 to 210 px, centre 180, so a width of 80 starts at 140. The
    // button spans 225 to 285, centre 255, so 70 starts at 220. Its height 14 units at y 20 is
    // centred near 44, so 30 px starts at 29.
    const DialogLayout layout = layoutDialog(t, kTemplateFont, std::vector<PixelSize>{{80, 13}, {80, 13}, {70, 30}});
    EXPECT_EQ(layout.controls[0].x, 15) << "left-aligned text grows to the right from x 15";
    EXPECT_EQ(layout.controls[1].x, 140) << "centred text grows both ways about x 180";
    EXPECT_EQ(layout.controls[2].x, 220) << "buttons grow both ways about x 255";
    EXPECT_EQ(layout.controls[2].y, 29) << "heights grow about the middle, y 44";
}

TEST(DialogLayout, ADropDownCountsOnlyItsClosedHeight) {
    // The list's rectangle includes the open list, far over the box below it.
    const DialogTemplate t = parse(
        "DIALOG 100 60\n"
        "CONTROL DROPDOWN 1 4 4 80 74\n"
        "CONTROL CHECKBOX 2 4 20 80 10\n");
    // Only the closed 12 units, 20 px from y 6.5, count toward overlap, so the box ends above the
    // checkbox at 32.5 and the minimum of 18 needs no growth.
    const DialogLayout layout = layoutDialog(t, kTemplateFont, std::vector<PixelSize>{{10, 18}, {10, 16}});
    EXPECT_DOUBLE_EQ(layout.unitY, 1.625);
    EXPECT_EQ(layout.controls[0].height, 20) << "12 units closed";
}

// The checkbox's centre is 15 units, 24.4 px. A 26 px minimum grown about that centre would start
// near 11.4, above the group top at 3.25 plus the 13 px label line, so unitY must grow.
TEST(DialogLayout, ControlsStayBelowTheirGroupsLabelAndInsideItsFrame) {
    const DialogTemplate t = parse(
        "DIALOG 100 60\n"
        "CONTROL GROUPBOX 1 2 2 96 30\n"
        "CONTROL CHECKBOX 2 6 10 80 10\n");
    const DialogLayout fits = layoutDialog(t, kTemplateFont, std::vector<PixelSize>{{0, 0}, {10, 10}});
    EXPECT_DOUBLE_EQ(fits.unitY, 1.625);
    // A box as tall as two lines would cover the label that sits across the frame's top edge.
    const DialogLayout grown = layoutDialog(t, kTemplateFont, std::vector<PixelSize>{{0, 0}, {10, 26}});
    EXPECT_GT(grown.unitY, 1.625);
    EXPECT_GE(grown.controls[1].y, grown.controls[0].y + 13);
    EXPECT_LE(grown.controls[1].bottom(), grown.controls[0].bottom());
}

// Two controls in the same place overlap at any scale. Returning at all shows the growth stops
// after trying, with the overlap still reported.
TEST(DialogLayout, ImpossibleMinimumsEndWithoutHanging) {
    const DialogTemplate t = parse(
        "DIALOG 10 10\n"
        "CONTROL LTEXT 1 0 0 10 10\n"
        "CONTROL LTEXT 2 0 0 10 10\n");  // the same place: no growth can part them
    const DialogLayout layout = layoutDialog(t, kTemplateFont, std::vector<PixelSize>{{5, 5}, {5, 5}});
    EXPECT_GT(layout.unitX, 1.5);
    EXPECT_NE(findOverlap(t, layout.controls).first, -1);
}

}  // namespace
}  // namespace vm::ui
