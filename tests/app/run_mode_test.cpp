// How each kind of run starts, ends and reports: the exit status, the one line on standard error, and
// where a message box may appear. Frame pacing and the per-run settings of the command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "tracing_saver.h"

namespace vm::testing {
namespace {

// True when the trace recorded the named step at least once.
bool contains(const std::vector<std::string>& trace, const std::string& name) {
    return std::find(trace.begin(), trace.end(), name) != trace.end();
}

TEST_F(SaverFixture, RunOutcomes) {
    // One launch: the arguments, the environment value given with them, whether a display exists,
    // whether another instance holds the lock, what the device and snapshot steps return, and the
    // expected status, standard-error lines and box count.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* environment;
        bool display;
        bool lockHeldElsewhere;
        int deviceResult;
        int snapshotResult;
        int status;
        std::vector<std::string> diagnostics;
        std::size_t boxes;
        bool rendered;  // reached the frames
    };
    // Every mode that is refused for a held lock prints the same line.
    const std::string refused =
        "vaultmere: not started: the saver or its settings dialog is already open on this display";
    const std::string noDevice = "vaultmere: Error!: Could not find any compatible Direct3D devices.";
    // Window 0x500 is the only foreign window, so hacks aimed at it can run, while 0x7fffff0, 4242
    // and 0xFFFFFFFF cannot. A device result of 2 stands for no device, and a snapshot result of
    // -1 makes the run end with kExitNotWritten.
    const Case cases[] = {
        {"saver on a display", {"vm", "/s"}, nullptr, true, false, 0, 0, kExitOk, {}, 0, true},
        {"test window without a display",
         {"vm", "/t"},
         nullptr,
         false,
         false,
         0,
         0,
         kExitNoDisplay,
         {"vaultmere: cannot show the saver: no display (is DISPLAY set? --frames or --snapshot render without one)"},
         0,
         false},
        {"saver without a display", {"vm", "/s"}, nullptr, false, false, 0, 0, kExitNoDisplay, {}, 0, false},
        {"frames without a display", {"vm", "--frames", "3"}, nullptr, false, false, 0, 0, kExitOk, {}, 0, true},
        {"hack without a display",
         {"vm", "-window-id", "0x500"},
         nullptr,
         false,
         false,
         0,
         0,
         kExitNoDisplay,
         {},
         0,
         false},
        {"preview without a window",
         {"vm", "/p"},
         nullptr,
         true,
         false,
         0,
         0,
         kExitBadArguments,
         {"vaultmere: /p needs the number of the window to show the preview in"},
         0,
         false},
        {"preview of no window",
         {"vm", "/p", "4242"},
         nullptr,
         true,
         false,
         0,
         0,
         kExitNoDisplay,
         {"vaultmere: cannot draw into window 4242: there is no such window"},
         0,
         false},
        {"hack into no window",
         {"vm", "-window-id", "0x7fffff0"},
         nullptr,
         true,
         false,
         0,
         0,
         kExitNoDisplay,
         {"vaultmere: cannot draw into window 0x7fffff0: there is no such window"},
         0,
         false},
        {"environment window that is gone",
         {"vm"},
         "0xFFFFFFFF",
         true,
         false,
         0,
         0,
         kExitNoDisplay,
         {"vaultmere: cannot draw into window 0xffffffff: there is no such window"},
         0,
         false},
        {"no device for a hack: said on stderr, no box",
         {"vm", "-window-id", "0x500"},
         nullptr,
         true,
         false,
         2,
         0,
         kExitNoDisplay,
         {noDevice},
         0,
         false},
        {"no device for a snapshot run",
         {"vm", "--frames", "1"},
         nullptr,
         true,
         false,
         2,
         0,
         kExitNoDisplay,
         {noDevice},
         0,
         false},
        {"no device for the saver a person started: a box",
         {"vm", "/s"},
         nullptr,
         true,
         false,
         2,
         0,
         kExitNoDisplay,
         {},
         1,
         false},
        {"another instance: the saver is refused",
         {"vm", "/s"},
         nullptr,
         true,
         true,
         0,
         0,
         kExitRefused,
         {refused},
         0,
         false},
        {"another instance: the dialog is refused",
         {"vm", "/c"},
         nullptr,
         true,
         true,
         0,
         0,
         kExitRefused,
         {refused},
         0,
         false},
        {"another instance: a hack runs beside it",
         {"vm", "-window-id", "0x500"},
         nullptr,
         true,
         true,
         0,
         0,
         kExitOk,
         {},
         0,
         true},
        {"another instance: XScreenSaver's window", {"vm", "-root"}, "0x500", true, true, 0, 0, kExitOk, {}, 0, true},
        {"another instance: a snapshot run beside it",
         {"vm", "--frames", "2", "--snapshot", "a.png"},
         nullptr,
         true,
         true,
         0,
         0,
         kExitOk,
         {},
         0,
         true},
        {"snapshot that cannot be written",
         {"vm", "--frames", "2", "--snapshot", "a.png"},
         nullptr,
         true,
         false,
         0,
         -1,
         kExitNotWritten,
         {},
         0,
         true},
    };
    // The fixture is shared by every case, so the windows, script, boxes, diagnostics and flags
    // are reset before each saver.
    for (const Case& c : cases) {
        os::resetWindowSystem();
        fake.clearScript();
        fake.boxes.clear();
        fake.diagnostics.clear();
        fake.display = c.display;
        fake.otherInstanceHoldsLock = c.lockHeldElsewhere;
        fake.foreignWindows = {{0x500, {0, 0, 320, 200}}};
        TracingSaver saver;
        saver.deviceResult = c.deviceResult;
        saver.snapshotResult = c.snapshotResult;
        // A Close 500 ms in ends any run that is still waiting for input.
        fake.scheduleInput(fake.nowMs + 500, os::msg::Close);
        saver.setLaunch(c.args, c.environment);
        saver.createSaver();
        saver.run();
        EXPECT_EQ(saver.exitStatus(), c.status) << c.name;
        // Standard error is compared only when the case names lines or expects success. Failing
        // cases with an empty list, such as the saver without a display, leave it unchecked.
        if (!c.diagnostics.empty() || c.status == kExitOk) {
            EXPECT_EQ(fake.diagnostics, c.diagnostics) << c.name;
        }
        EXPECT_EQ(fake.boxes.size(), c.boxes) << c.name;
        EXPECT_EQ(contains(saver.trace, "updateFrame"), c.rendered) << c.name;
        EXPECT_FALSE(overran) << c.name;
    }
    // The flags go back to their normal values, so later tests in the fixture see a display and a
    // free lock.
    fake.display = true;
    fake.otherInstanceHoldsLock = false;
}

TEST_F(SaverFixture, FramesInAShownWindowArePacedAndMotionFollowsTheClockNotTheCap) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool onDisplay;
        int lowest, highest;  // frames per second
    };
    // At the default cap, 3000 ms of clock should give 87 to 93 frames, that is 29 to 31 a second.
    // With no cap, or when pacing does not apply, only a wide range is required.
    const Case cases[] = {
        {"default cap", {"vm", "/t"}, true, 29, 31},
        {"cap of 60", {"vm", "/t", "--max-fps", "60"}, true, 58, 61},
        {"no cap", {"vm", "/t", "--max-fps", "0"}, true, 100, 500},
        {"offscreen frames are never paced", {"vm", "/t"}, false, 100, 500},
        {"a benchmark is never paced", {"vm", "/t", "--benchmark", "--frames", "100000"}, true, 100, 500},
    };
    for (const Case& c : cases) {
        os::resetWindowSystem();
        fake.clearScript();
        fake.windowsOnDisplay = c.onDisplay;
        TracingSaver saver;
        const std::uint32_t begin = fake.nowMs;
        // The window closes after 3000 ms of fake clock, whatever the frame rate.
        fake.scheduleInput(begin + 3000, os::msg::Close);
        saver.setLaunch(c.args);
        saver.createSaver();
        saver.run();
        EXPECT_GE(saver.framesPerSecond(), c.lowest) << c.name;
        EXPECT_LE(saver.framesPerSecond(), c.highest) << c.name;
        // Every frame is given the time since the one before: together, the time the run lasted.
        EXPECT_NEAR(saver.elapsedSumMs, fake.nowMs - begin, 60) << c.name;
    }
    // The flag is reset to false so that the tests that follow run with windows off the display.
    fake.windowsOnDisplay = false;
}

TEST_F(SaverFixture, CommandLineSettingsChangeOnlyThisRun) {
    // Every option except the size is given on the command line, so the size shows which values
    // fall back to the stored ones.
    start({"vm", "--frames", "1", "--no-clock", "--clock-24h", "--fps", "--no-music", "--volume", "5", "--gamma", "150",
           "--no-exit-on-mouse-move"});
    const SettingsRecord& s = app.settingsAtLoad;
    EXPECT_FALSE(s.ShowTime);
    EXPECT_TRUE(s.DigClock_24H);
    EXPECT_TRUE(s.ShowFPS);
    EXPECT_FALSE(s.Music);
    EXPECT_EQ(s.MusicVolume, 5);
    EXPECT_EQ(s.GmCntrl, 150);
    EXPECT_FALSE(s.ExitOnMouseMove);
    EXPECT_EQ(s.Width, app.settingsStore().defaults().Width) << "what was not given keeps its value";
}

}  // namespace
}  // namespace vm::testing
