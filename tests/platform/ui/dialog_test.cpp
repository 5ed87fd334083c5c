// The rules between a person's actions and a dialog's code, through the scripted host: what each
// kind of control does when clicked, what the dialog's own changes never send, keys, trackbar codes,
// lists, child dialogs and dialogs left open.

#include "platform/ui/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/fake/fake_dialog_host.h"

namespace vm::ui {
namespace {

// What a dialog's code was told, one word per event: "command 10 0", "scroll 30 5".
struct Recorder final : DialogProcedure {
    // Each entry is "command <id> <code>" or "scroll <id> <code>", in the order the host delivered
    // them. Tests that run several cases on one fixture clear it between cases.
    std::vector<std::string> events;
    int endOn = kIdCancel;  // the command that ends the dialog (with its id as the result)
    // Runs from onInit when set. The child-dialog test uses it to give the parent a caption, which
    // the child's record later shows as its owner's.
    std::function<void(Dialog&)> init;

    void onInit(Dialog& dialog) override {
        if (init) init(dialog);
    }
    void onCommand(Dialog& dialog, int id, int code) override {
        events.push_back("command " + std::to_string(id) + " " + std::to_string(code));
        // A Cancel command always ends the dialog, whatever endOn holds, and the id passed to end
        // becomes the dialog's result.
        if (id == endOn || id == kIdCancel) dialog.end(id);
    }
    void onHScroll(Dialog&, int id, ScrollCode code) override {
        // The code is logged as its integer value, so the trackbar test's expected strings depend
        // on how ScrollCode is numbered.
        events.push_back("scroll " + std::to_string(id) + " " + std::to_string(static_cast<int>(code)));
    }
};

// Template shared by the tests: check box 10, radio buttons 11 and 12 in one group with 13
// starting another, trackbar 30, drop-down list 40, static text 50 and push button 60. With
// withDefaultButton it also has default push button 61.
DialogTemplate sample(bool withDefaultButton = false) {
    const std::string text = std::string("DIALOG 200 100\n") +
                             "CONTROL CHECKBOX 10 0 0 50 10\n"
                             "CONTROL RADIOBUTTON 11 0 10 50 10 TABGROUP\n"
                             "CONTROL RADIOBUTTON 12 0 20 50 10\n"
                             "CONTROL RADIOBUTTON 13 0 30 50 10 TABGROUP\n"
                             "CONTROL TRACKBAR 30 60 0 100 13\n"
                             "CONTROL DROPDOWN 40 60 20 100 50\n"
                             "CONTROL LTEXT 50 60 40 100 8\n"
                             "CONTROL PUSHBUTTON 60 60 60 50 14\n" +
                             (withDefaultButton ? "CONTROL DEFPUSHBUTTON 61 120 60 50 14\n" : "");
    // The parse result is dereferenced without a check, so the text above must stay parseable. The
    // bytes point into text, which lives until the call returns.
    return *parseDialogTemplate({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// One fake host, one recorder and the template t. A test may replace t before calling run.
struct DialogRules : ::testing::Test {
    FakeDialogHost host;
    Recorder recorder;
    DialogTemplate t = sample();

    // Queues the script for the next dialog the host shows, then runs t modally with no owner and
    // returns the dialog's result. The script plays a person's actions against the open dialog.
    int run(FakeDialogHost::Script script) {
        host.scripts.push_back(std::move(script));
        return host.runModal(t, recorder, {});
    }
};

TEST_F(DialogRules, ClicksByKindOfControl) {
    run([](Dialog& d) {
        EXPECT_TRUE(d.click(10));
        EXPECT_TRUE(d.isChecked(10)) << "a check box toggles itself";
        EXPECT_TRUE(d.click(10));
        EXPECT_FALSE(d.isChecked(10));
        EXPECT_TRUE(d.click(12));
        // 11 carries TABGROUP and 12 does not, so they share one group and checking 11 clears 12.
        EXPECT_TRUE(d.click(11));
        EXPECT_TRUE(d.isChecked(11));
        EXPECT_FALSE(d.isChecked(12)) << "a radio button clears the others of its group";
        EXPECT_TRUE(d.click(13));
        EXPECT_TRUE(d.isChecked(11)) << "13 starts a group of its own";
        EXPECT_TRUE(d.click(60));
        EXPECT_FALSE(d.click(50)) << "a static text takes no clicks";
        EXPECT_FALSE(d.click(99)) << "no such control";
        d.click(kIdCancel);
    });
    // Only the clicks that were taken appear, each with code 0. The refused clicks on 50 and 99
    // send nothing.
    const std::vector<std::string> expected = {"command 10 0", "command 10 0", "command 12 0",
                                               "command 11 0", "command 13 0", "command 60 0"};
    EXPECT_EQ(recorder.events, expected);
}

TEST_F(DialogRules, TheDialogsOwnChangesSendNothing) {
    run([](Dialog& d) {
        // Every setter below changes control state directly and none is reported to the procedure,
        // not even checking a radio button or selecting a list item.
        d.setChecked(10, true);
        d.setChecked(12, true);
        d.setText(50, "label");
        d.enable(60, false);
        d.addString(40, "one");
        d.setCurSel(40, 0);
        d.setRange(30, 10, 20);
        d.setPos(30, 15);
        d.end(7);
    });
    EXPECT_TRUE(recorder.events.empty());
    // host.shown keeps one record per dialog shown, holding the result that was passed to end.
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].result, 7);
}

TEST_F(DialogRules, DisabledHiddenAndEndedControlsTakeNothing) {
    run([](Dialog& d) {
        d.enable(10, false);
        EXPECT_FALSE(d.click(10));
        EXPECT_FALSE(d.isChecked(10));
        // A hidden control refuses clicks just as a disabled one does.
        d.show(60, false);
        EXPECT_FALSE(d.click(60));
        d.enable(30, false);
        EXPECT_FALSE(pressTrackbarKey(d, 30, TrackbarKey::Right));
        EXPECT_EQ(d.pos(30), 0);
        // Once ended, the dialog takes no more input. Even Escape, which otherwise sends a Cancel
        // command, is refused.
        d.end(5);
        EXPECT_FALSE(d.click(12));
        EXPECT_FALSE(d.pressEscape());
    });
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(host.shown[0].result, 5);
}

TEST_F(DialogRules, EnterEscapeAndTheCloseBox) {
    struct Case {
        const char* name;
        bool defaultButton;
        // Each case calls one input method through a member pointer. The method returns whether
        // the input was taken.
        bool (Dialog::*action)();
        std::string expected;
    };
    const Case cases[] = {
        {"Enter without a default button is OK", false, &Dialog::pressEnter, "command 1 0"},
        {"Enter clicks the default button", true, &Dialog::pressEnter, "command 61 0"},
        {"Esc is Cancel", false, &Dialog::pressEscape, "command 2 0"},
        {"the close box is Cancel", true, &Dialog::closeBox, "command 2 0"},
    };
    for (const Case& c : cases) {
        recorder.events.clear();
        // run reads the fixture's t, so swapping it here gives each case a template with or
        // without button 61.
        t = sample(c.defaultButton);
        run([&](Dialog& d) {
            EXPECT_TRUE((d.*c.action)());
            // Ends the dialog explicitly, because in the Enter cases the recorder does not end it.
            d.end(0);
        });
        EXPECT_EQ(recorder.events, std::vector<std::string>{c.expected}) << c.name;
    }
}

TEST_F(DialogRules, TrackbarMovesAreHeldToTheRangeAndReportTheirCodes) {
    struct Case {
        const char* name;
        std::function<bool(Dialog&)> move;
        int position;
        std::vector<std::string> events;
    };
    // Every case starts from range 1..100, page 10, position 50. Arrows move by 1 (right gives 51,
    // up lowers to 49). Paging moves by 10 (page down gives 60, a click before the thumb gives
    // 40). Home and End go to 1 and 100, and a drag to 500 is held at 100. Each move reports its
    // own code followed by 8; the drag reports 5 and 4 first.
    const Case cases[] = {
        {"right arrow",
         [](Dialog& d) { return pressTrackbarKey(d, 30, TrackbarKey::Right); },
         51,
         {"scroll 30 1", "scroll 30 8"}},
        {"up arrow lowers",
         [](Dialog& d) { return pressTrackbarKey(d, 30, TrackbarKey::Up); },
         49,
         {"scroll 30 0", "scroll 30 8"}},
        {"page down",
         [](Dialog& d) { return pressTrackbarKey(d, 30, TrackbarKey::PageDown); },
         60,
         {"scroll 30 3", "scroll 30 8"}},
        {"click before the thumb",
         [](Dialog& d) { return clickChannel(d, 30, false); },
         40,
         {"scroll 30 2", "scroll 30 8"}},
        {"home",
         [](Dialog& d) { return pressTrackbarKey(d, 30, TrackbarKey::Home); },
         1,
         {"scroll 30 6", "scroll 30 8"}},
        {"end",
         [](Dialog& d) { return pressTrackbarKey(d, 30, TrackbarKey::End); },
         100,
         {"scroll 30 7", "scroll 30 8"}},
        {"drag past the end",
         [](Dialog& d) { return dragThumb(d, 30, 500); },
         100,
         {"scroll 30 5", "scroll 30 4", "scroll 30 8"}},
    };
    for (const Case& c : cases) {
        recorder.events.clear();
        run([&](Dialog& d) {
            // Range, page size and position are set again for each case, since every run shows a
            // new dialog built from the template.
            d.setRange(30, 1, 100);
            d.setPageSize(30, 10);
            d.setPos(30, 50);
            EXPECT_TRUE(c.move(d));
            EXPECT_EQ(d.pos(30), c.position) << c.name;
            d.end(0);
        });
        EXPECT_EQ(recorder.events, c.events) << c.name;
    }
}

TEST_F(DialogRules, ListsKeepTextsAndDataAndReportChoices) {
    run([](Dialog& d) {
        // addString returns the new item's index, or -1 when the control is not a list (50 is
        // static text).
        EXPECT_EQ(d.addString(40, "800 x 600"), 0);
        EXPECT_EQ(d.addString(40, "1024 x 768"), 1);
        EXPECT_EQ(d.addString(50, "not a list"), -1);
        d.setItemData(40, 1, 77);
        // Index 5 is past the two items, so the selection becomes -1 rather than being clamped to
        // the list.
        d.setCurSel(40, 5);
        EXPECT_EQ(d.curSel(40), -1) << "an item outside the list clears the selection";
        EXPECT_EQ(d.itemData(40, 9), -1);
        // chooseItem stands for a person's choice. Index 2 is past the end and is refused; index 1
        // is taken, becomes the selection, and is the only call here that reports anything:
        // command 40 with code 9.
        EXPECT_FALSE(d.chooseItem(40, 2));
        EXPECT_TRUE(d.chooseItem(40, 1));
        EXPECT_EQ(d.curSel(40), 1);
        EXPECT_EQ(d.itemData(40, 1), 77);
        EXPECT_EQ(d.itemText(40, 1), "1024 x 768");
        // Empties the items and clears the selection, without reporting.
        d.resetContent(40);
        EXPECT_EQ(d.itemCount(40), 0);
        EXPECT_EQ(d.curSel(40), -1);
        d.end(0);
    });
    EXPECT_EQ(recorder.events, std::vector<std::string>{"command 40 9"});
}

TEST_F(DialogRules, ChildDialogsAreRecordedWithTheirOwner) {
    Recorder child;
    recorder.init = [](Dialog& d) { d.setCaption("Parent"); };
    // Scripts are consumed in order: the first drives the parent. runChild(9999) fails without
    // taking a script, so the second one drives dialog 2003, where Escape ends it with result 2.
    host.scripts.push_back([&](Dialog& d) {
        EXPECT_EQ(d.runChild(9999, child), -1) << "a missing template cannot be shown";
        EXPECT_EQ(d.runChild(2003, child), 2);
        d.end(1);
    });
    host.scripts.push_back([](Dialog& d) { d.pressEscape(); });
    // The second owner value comes back as the parent record's foreignOwner.
    EXPECT_EQ(host.runModal(t, recorder, {nullptr, 0x1234}), 1);
    // Two records exist, the parent first and then the child. The child that could not be shown
    // leaves no record.
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[0].foreignOwner, 0x1234u);
    EXPECT_EQ(host.shown[1].ownerCaption, "Parent");
    EXPECT_EQ(host.shown[1].width, 360);
}

TEST_F(DialogRules, ADialogTheScriptLeavesOpenIsReported) {
    // A script that returns without ending its dialog makes runModal return -1. The record is
    // marked leftOpen and keeps the control state as the script left it.
    EXPECT_EQ(run([](Dialog& d) { d.click(10); }), -1);
    EXPECT_TRUE(host.shown[0].leftOpen);
    EXPECT_TRUE(host.shown[0].controls[0].checked) << "the state when the script gave up";
    // With the script queue empty, runModal also returns -1.
    EXPECT_EQ(host.runModal(t, recorder, {}), -1) << "no script left";
}

}  // namespace
}  // namespace vm::ui
