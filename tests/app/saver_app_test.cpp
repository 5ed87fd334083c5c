/*
 * Tests of SaverApp driven through a TracingSaver on the fixture's fake platform. Each test
 * scripts the fake with timed input messages, monitors, foreign windows or failures, then launches
 * with command-line arguments through setLaunch, createSaver and run (or the fixture's start). It
 * then checks the hook trace, the created windows, message boxes or counters. Table-driven tests
 * share one fixture across their cases, so each case resets the window system and the fake's
 * script first. The overran flag, set once the fake clock passes the fixture's deadline and posts
 * Quit, shows whether a run ended on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/resources.h"
#include "tracing_saver.h"

namespace vm::testing {
namespace {

using Trace = std::vector<std::string>;

// Linear search over the trace; the tests use it mostly to find "freeSound", the first entry of
// the shutdown sequence.
bool contains(const Trace& trace, const std::string& name) {
    return std::find(trace.begin(), trace.end(), name) != trace.end();
}

// One scripted message; wParam defaults to 0, so messages such as Close need only the message,
// while ActivateApp gives its 0 explicitly.
struct Input {
    std::uint32_t message;
    std::uintptr_t wParam = 0;
};

TEST_F(SaverFixture, HookOrderPerMode) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<Input> input;  // 100 ms apart, from 100 ms after start
        Trace expected;
    };
    // Names in parentheses come from readSettings and from TracingDeviceSteps rather than from
    // hooks. setupDeviceState and showLoadingScreen follow "(device created)" because createDevice
    // calls the two hooks it is handed.
    const Trace startUp = {"initDefaults",     "checkCapabilities", "(settings read)",   "readSceneOptions",
                           "(device created)", "setupDeviceState",  "showLoadingScreen", "loadScene",
                           "afterLoad",        "initSound"};
    // Only two frame pairs appear however long the run is, because TracingSaver traces per-frame
    // hooks only while framesRendered() is below frameLimitTrace, which defaults to 2.
    const Trace frames = {"updateFrame", "renderFrame", "updateFrame", "renderFrame"};
    // The shutdown sequence; its parenthesised entries are written by the restoreGamma,
    // releaseTextures and releaseDevice device steps.
    const Trace end = {"freeSound", "(gamma restored)", "(textures released)", "releaseScene", "(device released)"};
    auto join = [](std::initializer_list<Trace> parts) {
        Trace all;
        for (const Trace& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Preview stops its trace after readSceneOptions, and /c and /a after checkCapabilities, so
    // none of the three reaches a device.
    const Case cases[] = {
        {"saver ends on a key", {"vm", "/s"}, {{os::msg::KeyDown, 'k'}}, join({startUp, frames, end})},
        {"test ends with the close box, without the shutdown sequence; the device goes before its window",
         {"vm", "/t"},
         {{os::msg::KeyDown, 'k'}, {os::msg::Close}},
         join({startUp, frames, {"(device released)"}})},
        {"preview renders nothing",
         {"vm", "/p", "77"},
         {{os::msg::Close}},
         {"initDefaults", "checkCapabilities", "(settings read)", "readSceneOptions"}},
        {"config", {"vm", "/c"}, {}, {"initDefaults", "checkCapabilities"}},
        {"change password", {"vm", "/a"}, {}, {"initDefaults", "checkCapabilities"}},
    };
    for (const Case& c : cases) {
        // One fixture serves every case, so windows, the fake's script and its clock-driven input
        // are reset before each new saver.
        os::resetWindowSystem();
        fake.clearScript();
        TracingSaver saver;
        // The preview pane that "/p 77" names, 155 by 115.
        fake.foreignWindows[77] = {0, 0, 155, 115};
        // Inputs start 100 ms after the current fake time and are spaced 100 ms apart, so a key
        // and a close land at nowMs + 100 and nowMs + 200.
        std::uint32_t at = fake.nowMs + 100;
        for (const Input& in : c.input) {
            fake.scheduleInput(at, in.message, in.wParam);
            at += 100;
        }
        saver.setLaunch(c.args);
        saver.createSaver();
        saver.run();
        // The whole trace is compared, so an extra, missing or reordered hook fails the case.
        EXPECT_EQ(saver.trace, c.expected) << c.name;
        EXPECT_FALSE(overran) << c.name;
    }
}

TEST_F(SaverFixture, MessageTable) {
    // Continues: the input did not end the run. FlagOnly: it ended without "freeSound". Shutdown:
    // it ended with the shutdown sequence.
    enum Outcome { Continues, FlagOnly, Shutdown };
    struct Case {
        const char* name;
        const char* mode;
        bool exitOnMouseMove;
        std::vector<Input> input;
        Outcome outcome;
    };
    // n identical mouse moves, each with wParam 0.
    auto moves = [](int n) { return std::vector<Input>(static_cast<std::size_t>(n), Input{os::msg::MouseMove}); };
    const Case cases[] = {
        {"30 mouse moves are tolerated", "/s", true, moves(30), Continues},
        {"the 31st mouse move quits", "/s", true, moves(31), Shutdown},
        {"mouse moves never quit with the setting off", "/s", false, moves(100), Continues},
        {"test mode: 31st move quits when the setting is on", "/t", true, moves(31), Shutdown},
        {"saver: key", "/s", true, {{os::msg::KeyDown, 'a'}}, Shutdown},
        {"saver: left button", "/s", true, {{os::msg::LButtonDown}}, Shutdown},
        {"saver: right button", "/s", true, {{os::msg::RButtonDown}}, Shutdown},
        {"saver: middle button", "/s", true, {{os::msg::MButtonDown}}, Shutdown},
        {"test mode ignores keys and buttons",
         "/t",
         true,
         {{os::msg::KeyDown, 'a'}, {os::msg::LButtonDown}, {os::msg::RButtonDown}, {os::msg::MButtonDown}},
         Continues},
        {"saver: close box sets only the flag", "/s", true, {{os::msg::Close}}, FlagOnly},
        {"test: close box sets only the flag", "/t", true, {{os::msg::Close}}, FlagOnly},
        {"saver: deactivation quits", "/s", true, {{os::msg::ActivateApp, 0}}, Shutdown},
        {"saver: activation does not", "/s", true, {{os::msg::ActivateApp, 1}}, Continues},
        {"test: deactivation does not", "/t", true, {{os::msg::ActivateApp, 0}}, Continues},
        {"saver: screen-save command", "/s", true, {{os::msg::SysCommand, os::syscmd::ScreenSave}}, Shutdown},
        {"saver: next-window command", "/s", true, {{os::msg::SysCommand, os::syscmd::NextWindow}}, Shutdown},
        {"saver: close command with extra bits is not exact",
         "/s",
         true,
         {{os::msg::SysCommand, os::syscmd::Close | 2}},
         Continues},
        {"test: close command closes through the default handling",
         "/t",
         true,
         {{os::msg::SysCommand, os::syscmd::Close}},
         FlagOnly},
        {"saver: suspend notice quits", "/s", true, {{os::msg::PowerBroadcast, os::kPowerSuspend}}, Shutdown},
        {"saver: other power notices do not", "/s", true, {{os::msg::PowerBroadcast, 7}}, Continues},
        {"preview: a key does not end it", "/p 77", true, {{os::msg::KeyDown, 'a'}}, Continues},
    };
    for (const Case& c : cases) {
        os::resetWindowSystem();
        fake.clearScript();
        TracingSaver saver;
        // Set before createSaver and run, so the run sees it from its first message.
        saver.setExitOnMouseMove(c.exitOnMouseMove);
        fake.foreignWindows[77] = {0, 0, 155, 115};
        // Inputs sit 1 ms apart from 1000 ms on: 31 moves land at +1000 to +1030, leaving at =
        // +1031.
        std::uint32_t at = fake.nowMs + 1000;
        for (const Input& in : c.input) fake.scheduleInput(at++, in.message, in.wParam);
        // Ends a run the input did not end; its time tells whether it was needed.
        std::uint32_t closeAt = at + 1000;
        // With 31 moves, this fallback close is due at +2031.
        fake.scheduleInput(closeAt, os::msg::Close);
        std::string mode = c.mode;
        // The first two characters become the flag and anything after the space becomes the next
        // argument, so "/p 77" gives {"vm", "/p", "77"}.
        std::vector<std::string> args = {"vm", mode.substr(0, 2)};
        if (mode.size() > 3) args.push_back(mode.substr(3));
        saver.setLaunch(args);
        saver.createSaver();
        saver.run();
        // Signed difference of the 32-bit clock, so a wrap does not flip the result. Negative
        // means the run ended before the fallback close was due. A run ending exactly at closeAt
        // counts as not ended by input.
        bool endedByInput = static_cast<std::int32_t>(fake.nowMs - closeAt) < 0;
        // An input-ended run is told apart by whether the shutdown sequence ran.
        Outcome got = !endedByInput ? Continues : contains(saver.trace, "freeSound") ? Shutdown : FlagOnly;
        EXPECT_EQ(got, c.outcome) << c.name;
        EXPECT_FALSE(overran) << c.name;
    }
}

TEST_F(SaverFixture, FramesPerSecondTickCopiesTheFrameCount) {
    // Test mode closed at 1.5 s, half a second after the first one-second count.
    fake.scheduleInput(fake.nowMs + 1500, os::msg::Close);
    start({"vm", "/t"});
    // The 500 bound follows from the 2 ms sleep in every loop iteration (1000 / 2).
    EXPECT_GT(app.framesPerSecond(), 100);
    EXPECT_LE(app.framesPerSecond(), 500) << "every loop iteration sleeps 2 ms";
    // The running count after the copy covers only about half a second, so it stays below the
    // copied value.
    EXPECT_LT(app.frameCount(), app.framesPerSecond());
}

TEST_F(SaverFixture, MonitorsAndFullScreenWindows) {
    using os::displayflag::AttachedToDesktop;
    using os::displayflag::MirroringDriver;
    using os::displayflag::PrimaryDevice;
    std::string longName(300, 'x');
    // Four devices: one primary, one mirroring driver, one to the right at x 1024, and one not
    // attached to the desktop.
    fake.monitors = {
        {"DISPLAY1", "Primary", "Left monitor", AttachedToDesktop | PrimaryDevice, {0, 0, 1024, 768}},
        {"DISPLAY2", "Mirror", "", AttachedToDesktop | MirroringDriver, {0, 0, 1024, 768}},
        {"DISPLAY3", longName, "Right monitor", AttachedToDesktop, {1024, 0, 1824, 600}},
        {"DISPLAY4", "Detached", "Off", 0, {0, 0, 0, 0}},
    };
    fake.scheduleInput(fake.nowMs + 100, os::msg::KeyDown, 'k');
    start({"vm", "/s"});

    // Four devices give three entries. The third has a monitor value of 0, and only two windows
    // are made.
    ASSERT_EQ(app.monitorCount(), 3);
    EXPECT_STREQ(app.monitor(0).monitorDescription.data(), "Left monitor");
    EXPECT_EQ(std::string(app.monitor(1).adapterDescription.data()), std::string(127, 'x'));
    EXPECT_EQ(app.monitor(1).screenRect, (os::Rect{1024, 0, 1824, 600}));
    EXPECT_EQ(app.monitor(2).monitor, 0u);
    ASSERT_EQ(fake.createdWindows.size(), 2u);
    // createdWindows pairs each handle with the description it was made from.
    const os::WindowDesc& first = fake.createdWindows[0].second;
    const os::WindowDesc& second = fake.createdWindows[1].second;
    EXPECT_EQ(first.className, "BW D3D SS");
    EXPECT_EQ(first.title, "D3D SS");
    EXPECT_EQ(first.style, os::style::Popup | os::style::Visible);
    EXPECT_EQ(first.exStyle, os::style::ExTopMost);
    EXPECT_EQ(first.owner, os::WindowHandle::None);
    EXPECT_EQ(second.owner, fake.createdWindows[0].first);
    EXPECT_EQ(second.rect, (os::Rect{1024, 0, 1824, 600}));
    // The saver hides the cursor at least once during a /s run.
    EXPECT_GE(fake.cursorHideCount, 1);
    EXPECT_EQ(fake.destroyedWindows.size(), 2u) << "destroying the main window takes the owned one along";
}

TEST_F(SaverFixture, MonitorListStopsAtNine) {
    fake.monitors.clear();
    // Twelve attached monitors, 100 pixels wide side by side.
    for (int i = 0; i < 12; ++i) {
        fake.monitors.push_back({"DISPLAY" + std::to_string(i + 1),
                                 "A",
                                 "M",
                                 os::displayflag::AttachedToDesktop,
                                 {i * 100, 0, i * 100 + 100, 100}});
    }
    // Called directly, without start, so only enumeration runs.
    app.enumerateMonitors();
    EXPECT_EQ(app.monitorCount(), 9);
}

TEST_F(SaverFixture, TestAndPreviewWindows) {
    fake.scheduleInput(fake.nowMs + 100, os::msg::Close);
    start({"vm", "/t"});
    ASSERT_EQ(fake.createdWindows.size(), 1u);
    // Test mode makes one 600 by 400 captioned window at 50, 50, on no monitor rect.
    EXPECT_EQ(fake.createdWindows[0].second.rect, (os::Rect{50, 50, 650, 450}));
    EXPECT_EQ(fake.createdWindows[0].second.style,
              os::style::Visible | os::style::Caption | os::style::SysMenu | os::style::MinimizeBox);

    // A second saver in the same test, with the window list cleared so only the preview's window
    // is counted.
    os::resetWindowSystem();
    TracingSaver preview;
    fake.createdWindows.clear();
    fake.foreignWindows[987] = {0, 0, 155, 115};
    std::uint32_t started = fake.nowMs;
    fake.scheduleInput(fake.nowMs + 2000, os::msg::Close);
    // The "-P:987" form carries the pane id in the same argument.
    preview.setLaunch({"vm", "-P:987"});
    preview.createSaver();
    // createSaver alone already spends the 500 ms start-up wait on the fake clock, before run is
    // called.
    EXPECT_GE(fake.nowMs - started, 500u) << "the start-up wait lasts until timer 1 ticks";
    EXPECT_FALSE(os::killTimer(preview.mainWindow(), kPreviewTimerId)) << "the tick kills timer 1";
    preview.run();
    ASSERT_EQ(fake.createdWindows.size(), 1u);
    // The preview window is a child of pane 987 and takes the whole of its 155 by 115 rect.
    EXPECT_EQ(fake.createdWindows[0].second.foreign, 987u);
    EXPECT_EQ(fake.createdWindows[0].second.style, os::style::Child | os::style::Visible);
    EXPECT_EQ(fake.createdWindows[0].second.rect, (os::Rect{0, 0, 155, 115}));
    EXPECT_FALSE(overran);
}

TEST_F(SaverFixture, PreviewPaintsItsPictureAtTheTopLeft) {
    // A 1 x 1 24-bit bitmap resource: info header, one padded pixel row.
    static const std::uint8_t picture[] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4,   0,
                                           0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 255, 0};
    // Replaces the preview bitmap for this test only; the override is cleared right after the run
    // so later tests read the real resource.
    os::overrideResource("BITMAP", kPreviewBitmapId, picture);
    fake.foreignWindows[77] = {0, 0, 155, 115};
    // The paint comes at 1000 ms, after the preview's 500 ms start-up wait.
    fake.scheduleInput(fake.nowMs + 1000, os::msg::Paint);
    fake.scheduleInput(fake.nowMs + 1100, os::msg::Close);
    start({"vm", "/p", "77"});
    os::clearResourceOverrides();
    ASSERT_EQ(fake.paints.size(), 1u);
    // The painted data is the resource with 14 bytes in front, the size of a bitmap file header.
    EXPECT_EQ(fake.paints[0].fileBytes, sizeof picture + 14);
    EXPECT_EQ(fake.paints[0].x, 0);
    EXPECT_EQ(fake.paints[0].y, 0);
}

TEST_F(SaverFixture, PreviewWithoutItsPaneEndsInsteadOfWaitingForever) {
    // Regression: with no pane there was no window to close, and the preview loop never ended.
    start({"vm", "/p", "4242"});
    // Pane 4242 is not among the fake's foreign windows, so no window is made.
    EXPECT_EQ(app.mainWindow(), os::WindowHandle::None);
    EXPECT_FALSE(overran);
}

TEST_F(SaverFixture, XScreenSaverWindowIsAdoptedInsteadOfFullScreenWindows) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* environment;
        os::ForeignWindowId expected;
    };
    // -window-id beats the environment value; -root takes the environment value when there is one
    // and fake.root otherwise; with no arguments the environment value is used.
    const Case cases[] = {
        {"window id", {"vm", "-window-id", "0x500"}, "0x600", 0x500},
        {"root takes the environment", {"vm", "-root"}, "0x600", 0x600},
        {"root alone takes the root window", {"vm", "-root"}, nullptr, 0x700},
        {"bare environment", {"vm"}, "0x600", 0x600},
    };
    for (const Case& c : cases) {
        os::resetWindowSystem();
        fake.clearScript();
        fake.createdWindows.clear();
        // Three foreign windows with distinct sizes, and 0x700 also set as the root.
        fake.foreignWindows = {{0x500, {0, 0, 640, 480}}, {0x600, {0, 0, 320, 200}}, {0x700, {0, 0, 1024, 768}}};
        fake.root = 0x700;
        TracingSaver saver;
        fake.scheduleInput(fake.nowMs + 100, os::msg::KeyDown, 'k');
        saver.setLaunch(c.args, c.environment);
        saver.createSaver();
        saver.run();
        // Each form runs as a full saver, in one adopted window, and a key ends it with the
        // shutdown sequence.
        EXPECT_EQ(saver.runMode(), RunMode::Saver) << c.name;
        ASSERT_EQ(fake.createdWindows.size(), 1u) << c.name;
        EXPECT_EQ(fake.createdWindows[0].second.foreign, c.expected) << c.name;
        EXPECT_TRUE(contains(saver.trace, "freeSound")) << c.name;
    }
}

TEST_F(SaverFixture, FailedWindowCreationReportsNoCompatibleDevice) {
    struct Case {
        const char* name;
        // Index of the first window creation that fails; -1 lets every creation succeed.
        int failFrom;
        // TracingDeviceSteps::createDevice returns this, so 1 and 2 stand for device failures.
        int deviceResult;
        std::string box;  // empty: no box, the saver runs
    };
    const Case cases[] = {
        {"no window at all", 0, 0, "Could not find any compatible Direct3D\ndevices."},
        {"the second monitor's window fails, the first carries on", 1, 0, ""},
        {"no desktop mode", -1, 1, "Cant get Desktop DisplayMode."},
        {"no compatible device", -1, 2, "Could not find any compatible Direct3D\ndevices."},
    };
    for (const Case& c : cases) {
        os::resetWindowSystem();
        fake.clearScript();
        // Adds a second monitor so that failFrom 1 hits only the second window; it is popped again
        // at the end of the case.
        fake.monitors.push_back({"DISPLAY2", "B", "M", os::displayflag::AttachedToDesktop, {1024, 0, 2048, 768}});
        fake.failWindowCreationFrom = c.failFrom;
        fake.createdWindows.clear();
        fake.boxes.clear();
        TracingSaver saver;
        saver.deviceResult = c.deviceResult;
        fake.scheduleInput(fake.nowMs + 100, os::msg::KeyDown, 'k');
        saver.setLaunch({"vm", "/s"});
        saver.createSaver();
        saver.run();
        // An empty box text means the run is expected to go on to load the scene with no message
        // box.
        if (c.box.empty()) {
            EXPECT_TRUE(fake.boxes.empty()) << c.name;
            EXPECT_TRUE(contains(saver.trace, "loadScene")) << c.name;
        } else {
            ASSERT_EQ(fake.boxes.size(), 1u) << c.name;
            EXPECT_EQ(fake.boxes[0].text, c.box) << c.name;
            EXPECT_EQ(fake.boxes[0].caption, "Error!") << c.name;
            EXPECT_EQ(fake.boxes[0].icon, os::MessageBoxIcon::Error) << c.name;
            EXPECT_FALSE(contains(saver.trace, "loadScene")) << c.name;
        }
        // Undoes this case's monitor and failure so the next case starts from one monitor.
        fake.monitors.pop_back();
        fake.failWindowCreationFrom = -1;
    }
}

TEST_F(SaverFixture, SecondInstanceDoesNothing) {
    struct Case {
        const char* name;
        const char* mode;
        bool saverWindowExists;
        bool lockHeldElsewhere;
        const char* otherWindowTitle;
    };
    const Case cases[] = {
        {"saver window present, /s", "/s", true, false, nullptr},
        {"saver window present, /c", "/c", true, false, nullptr},
        {"configuration dialog open, /s", "/s", false, false, "Vaultmere 3D Screensaver Configuration"},
        {"another process holds the lock, /t", "/t", false, true, nullptr},
        {"another process holds the lock, /a", "/a", false, true, nullptr},
    };
    for (const Case& c : cases) {
        os::resetWindowSystem();
        fake.clearScript();
        fake.libraries["MPR.DLL"];  // present, so a run of /a would show up as a load
        fake.loadedLibraries.clear();
        fake.createdWindows.clear();
        fake.otherInstanceHoldsLock = c.lockHeldElsewhere;
        if (c.saverWindowExists) {
            // A window of the saver's own class, made before the saver; the list is cleared so
            // only the saver's windows would count.
            os::registerClass({kSaverClassName, os::defWindowProc, 0});
            os::createWindow({kSaverClassName, "D3D SS", 0, 0, {}, os::WindowHandle::None, 0});
            fake.createdWindows.clear();
        }
        // Only this dialog title is checked; other open windows are not.
        if (c.otherWindowTitle) {
            os::registerClass({"dialog", os::defWindowProc, 0});
            os::createWindow({"dialog", c.otherWindowTitle, 0, 0, {}, os::WindowHandle::None, 0});
            fake.createdWindows.clear();
        }
        TracingSaver saver;
        saver.setLaunch({"vm", c.mode});
        saver.createSaver();
        saver.run();
        EXPECT_FALSE(saver.okToRun()) << c.name;
        // The trace holds initDefaults alone, so the instance check falls between initDefaults and
        // checkCapabilities.
        EXPECT_EQ(saver.trace, (Trace{"initDefaults"})) << c.name;
        EXPECT_TRUE(fake.createdWindows.empty()) << c.name;
        EXPECT_TRUE(fake.loadedLibraries.empty()) << c.name;
    }
    // Leaves the lock free for any later code in this test.
    fake.otherInstanceHoldsLock = false;
}

TEST_F(SaverFixture, HeadlessFramesEndCleanly) {
    // --frames 5 runs headless in saver mode and ends after five frames.
    start({"vm", "--frames", "5", "--seed", "1"});
    EXPECT_EQ(app.runMode(), RunMode::Saver);
    EXPECT_EQ(app.framesRendered(), 5);
    EXPECT_TRUE(contains(app.trace, "freeSound")) << "a headless run ends with the shutdown sequence";
    EXPECT_FALSE(overran);
}

TEST_F(SaverFixture, TerminationEndsTheLoopLikeAClose) {
    std::uint32_t requestedAt = 0;
    // Replaces the deadline hook set in SetUp, so this run ends only through the termination
    // request.
    fake.onSleep = [&](std::uint32_t) {
        if (requestedAt == 0 && app.framesRendered() >= 10) {
            os::requestTermination();
            requestedAt = fake.nowMs;
        }
    };
    start({"vm", "/s"});
    ASSERT_NE(requestedAt, 0u);
    // Within 4 ms, about two 2 ms sleeps, of the request.
    EXPECT_LE(fake.nowMs - requestedAt, 4u) << "the next loop iteration ends the run";
    EXPECT_FALSE(contains(app.trace, "freeSound")) << "like a close: no shutdown sequence";
}

TEST_F(SaverFixture, CloseDuringThePreviewWaitIsNotLost) {
    // Regression: the loop cleared the flag set by a close in the 500 ms wait, and the preview never ended.
    fake.foreignWindows[77] = {0, 0, 155, 115};
    // The close arrives at 100 ms, inside the preview's 500 ms start-up wait.
    fake.scheduleInput(fake.nowMs + 100, os::msg::Close);
    start({"vm", "/p", "77"});
    // The flag is still set after the run.
    EXPECT_TRUE(app.quitFlag());
    EXPECT_FALSE(overran);
}

}  // namespace
}  // namespace vm::testing
