// Dialog templates: the two embedded dialogs read as drawn, and text that breaks a rule is refused whole.

#include "platform/ui/dialog_template.h"

#include <gtest/gtest.h>

#include <string>

namespace vm::ui {
namespace {

// The span points into text's buffer, so it is valid only while that string lives; each caller
// passes it straight to the parser.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(DialogTemplate, EmbeddedConfigurationDialog) {
    const std::optional<DialogTemplate> t = loadDialogTemplate(2003);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 360);
    EXPECT_EQ(t->style, 0x80C808C0u);
    EXPECT_EQ(t->exStyle, 0x00010000u);
    EXPECT_EQ(t->fontPoints, 8);
    EXPECT_EQ(t->fontFace, "Microsoft Sans Serif");
    ASSERT_EQ(t->controls.size(), 28u);

    // find looks a control up by its id; the volume control checks kind, rectangle and a style
    // flag together.
    const ControlTemplate* volume = t->find(1020);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->kind, ControlKind::Trackbar);
    EXPECT_EQ(volume->rect, (DialogUnitRect{68, 66, 125, 13}));
    EXPECT_TRUE(volume->noTicks);
    EXPECT_EQ(t->find(1048)->text, "Mirror on Floor");
    EXPECT_TRUE(t->find(1110)->tabGroup);
    EXPECT_TRUE(t->find(1063)->tabGroup);

    // The last control has id -1, the only negative id the parser accepts, as the "id below -1"
    // case below shows.
    const ControlTemplate& picture = t->controls.back();
    EXPECT_EQ(picture.kind, ControlKind::Picture);
    EXPECT_EQ(picture.id, -1);
    EXPECT_EQ(picture.bitmap, 434);
    EXPECT_TRUE(picture.centreImage && picture.sunken);

    // The bottom row sits directly below the web-site group, inside the dialog.
    const ControlTemplate* products = t->find(1120);
    // Buttons 1063, 1 and 2 must start below the bottom edge of group 1120 and end within the
    // dialog's height.
    for (int id : {1063, 1, 2}) {
        const ControlTemplate* button = t->find(id);
        EXPECT_GT(button->rect.y, products->rect.y + products->rect.height) << id;
        EXPECT_LE(button->rect.y + button->rect.height, t->height) << id;
    }
}

TEST(DialogTemplate, EmbeddedAboutBox) {
    const std::optional<DialogTemplate> t = loadDialogTemplate(235);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 233);
    EXPECT_EQ(t->height, 102);
    EXPECT_EQ(t->style, 0x80C008C2u);
    EXPECT_EQ(t->find(1)->kind, ControlKind::DefPushButton);
    EXPECT_EQ(t->find(1)->rect, (DialogUnitRect{169, 70, 50, 14}));
    for (int line = 0; line < 7; ++line) {
        const ControlTemplate* text = t->find(1125 + line);
        ASSERT_NE(text, nullptr) << line;
        EXPECT_EQ(text->kind, ControlKind::CentredText);
        EXPECT_EQ(text->rect, (DialogUnitRect{7, 12 + 11 * line, 156, 8}));
    }
    EXPECT_EQ(t->controls[2].bitmap, 437);
}

TEST(DialogTemplate, MissingResourceIsNoTemplate) { EXPECT_FALSE(loadDialogTemplate(9999)); }

// Shows the accepted forms: CRLF line ends, leading blanks, comments after # outside quotes only,
// a hex id (0x10 is 16), an empty TEXT, and the upper limits 65535 for an id and 32767 for a
// coordinate. A control may have zero height even though a dialog of zero size is refused.
TEST(DialogTemplate, AcceptedForms) {
    const std::optional<DialogTemplate> t = parseDialogTemplate(
        bytesOf("# comment\r\nDIALOG 10 20\r\n  CAPTION \"Caf\xC3\xA9 # not a comment\"  # a comment\n"
                "CONTROL LTEXT 0x10 1 2 3 4 TEXT \"\" DISABLED\nCONTROL PUSHBUTTON 65535 0 0 32767 0\n"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->caption, "Caf\xC3\xA9 # not a comment");
    ASSERT_EQ(t->controls.size(), 2u);
    EXPECT_EQ(t->controls[0].id, 16);
    EXPECT_TRUE(t->controls[0].disabled);
    EXPECT_EQ(t->controls[1].rect.width, 32767);
}

TEST(DialogTemplate, BrokenTextIsRefusedWhole) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string header = "DIALOG 100 50\n";
    const std::string control = "CONTROL LTEXT 1 0 0 10 10";
    std::string tooMany = header;
    // The loop runs from 0 to kMaxControls inclusive, which makes kMaxControls + 1 controls, one
    // over the limit.
    for (std::size_t i = 0; i <= DialogTemplate::kMaxControls; ++i) tooMany += control + "\n";
    // Each case breaks one rule, and any break yields no template at all. Several cases sit one
    // step past the accepted limits shown above: 32768 against 32767, 65536 against 65535, -2
    // against -1, and for STYLE 0x100000000, one more than a 32-bit value holds. The "too large"
    // case is all comment text, so its size is judged on the raw bytes.
    const Case cases[] = {
        {"empty", ""},
        {"no DIALOG", control + "\n"},
        {"statement before DIALOG", "STYLE 1\n" + header},
        {"DIALOG twice", header + header},
        {"zero size", "DIALOG 0 50\n"},
        {"unknown statement", header + "MENU 1\n"},
        {"unknown kind", header + "CONTROL LISTBOX 1 0 0 10 10\n"},
        {"unknown option", header + control + " BOLD\n"},
        {"missing coordinate", header + "CONTROL LTEXT 1 0 0 10\n"},
        {"negative coordinate", header + "CONTROL LTEXT 1 -1 0 10 10\n"},
        {"coordinate too large", header + "CONTROL LTEXT 1 32768 0 10 10\n"},
        {"id below -1", header + "CONTROL LTEXT -2 0 0 10 10\n"},
        {"id too large", header + "CONTROL LTEXT 65536 0 0 10 10\n"},
        {"number with junk", header + "CONTROL LTEXT 1x 0 0 10 10\n"},
        {"unterminated quote", header + control + " TEXT \"abc\n"},
        {"TEXT without a quoted word", header + control + " TEXT abc\n"},
        {"TEXT at the end", header + control + " TEXT\n"},
        {"BITMAP zero", header + control + " BITMAP 0\n"},
        {"text not UTF-8", header + control + " TEXT \"\xE9\"\n"},
        {"overlong UTF-8", header + control + " TEXT \"\xC0\xAF\"\n"},
        {"surrogate in UTF-8", header + control + " TEXT \"\xED\xA0\x80\"\n"},
        {"text too long", header + control + " TEXT \"" + std::string(DialogTemplate::kMaxTextBytes + 1, 'a') + "\"\n"},
        {"too many controls", tooMany},
        {"too large", header + std::string(DialogTemplate::kMaxBytes, '#')},
        {"style out of range", header + "STYLE 0x100000000\n"},
    };
    for (const Case& c : cases) EXPECT_FALSE(parseDialogTemplate(bytesOf(c.text))) << c.name;
}

}  // namespace
}  // namespace vm::ui
