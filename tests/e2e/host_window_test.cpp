// The real program in real X windows on a private Xvfb: the XScreenSaver hack in a host's window (its
// resizes, its destruction, SIGTERM), host windows that do not exist, the /p preview picture, the /t
// test window with and without a window manager, and the single-instance rule between processes.

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/os/resources.h"
#include "saver_run.h"

namespace vm::e2e {
namespace {

// Splits stderr at newlines, so a message is compared as exactly one line and any extra output
// shows up as an extra element.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

using HostWindow = SaverRun;

TEST_F(HostWindow, HackFollowsItsHostsResizesAndEndsQuietlyWhenTheHostGoes) {
    const std::uint64_t host = x->createWindow(320, 240);
    // The host is passed by its id in hex; --clock adds the clock that the checks look for at the
    // bottom right.
    auto hack = start({"-window-id", hexWindow(host), "--clock"});
    Picture first = waitForScene(host);
    keep(first, "hack-320x240");
    ASSERT_TRUE(looksLikeTheScene(first) && showsFrameRate(first)) << "the hack shows the church";
    // The clock is looked for in the region from 0.6 to 1.0 across and 0.85 to 1.0 down.
    EXPECT_GT(first.brightPixelsIn(0.6, 0.85, 1.0, 1.0), 20) << "the clock at the bottom right";

    // The host grows: the picture follows onto all of it, the counter at the new top left (drawn at the
    // old size in a corner, it would sit a third of the way down) and the clock larger at the bottom
    // right.
    x->resizeWindow(host, 480, 360);
    Picture grown;
    // Polls until the window reads 480 wide with the scene and counter in place, and the clock
    // region holds more bright pixels than at 320x240, as a larger clock would.
    EXPECT_TRUE(waitUntil(
        [&] {
            grown = x->read(host);
            return grown.width == 480 && looksLikeTheScene(grown) && showsFrameRate(grown) &&
                   grown.brightPixelsIn(0.6, 0.85, 1.0, 1.0) > first.brightPixelsIn(0.6, 0.85, 1.0, 1.0);
        },
        kPatience));
    keep(grown, "hack-480x360");

    // Destroying the host must end the hack with status 0, nothing on stderr and no runtime files
    // left.
    x->destroyWindow(host);
    ASSERT_TRUE(hack->waitForExit(kPatience)) << "a hack whose host went ends";
    EXPECT_EQ(hack->exitStatus(), 0);
    EXPECT_EQ(hack->standardError(), "");
    EXPECT_TRUE(runtimeFiles().empty());
}

TEST_F(HostWindow, SigtermEndsTheHackAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        bool waitForScene;  // false: the signal comes as soon as the loading screen shows
    };
    for (const Case c : {Case{"running", true}, Case{"loading", false}}) {
        SCOPED_TRACE(c.name);
        const std::uint64_t host = x->createWindow(200, 150);
        // With -root the host comes from XSCREENSAVER_WINDOW rather than from an argument.
        auto hack = start({"-root"}, {{"XSCREENSAVER_WINDOW", hexWindow(host)}});
        if (c.waitForScene) {
            ASSERT_TRUE(showsFrameRate(waitForScene(host)));
        } else {
            // A mean brightness above 1.0 means the loading screen is up, so SIGTERM arrives
            // before the scene starts.
            ASSERT_TRUE(waitUntil([&] { return x->read(host).meanBrightness() > 1.0; }, kPatience));
        }
        hack->signal(SIGTERM);
        ASSERT_TRUE(hack->waitForExit(kPatience));
        // The process must exit on its own with status 0 after SIGTERM, not die by the signal.
        EXPECT_FALSE(hack->signalled());
        EXPECT_EQ(hack->exitStatus(), 0);
        EXPECT_EQ(hack->standardError(), "");
        EXPECT_TRUE(runtimeFiles().empty());
        x->destroyWindow(host);
    }
}

TEST_F(HostWindow, MissingOrBadHostWindowsSayOneLineAndEnd) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* environmentWindow;
        int status;
        std::string line;
    };
    // Status 1 when the window does not exist, 2 when /p has no usable number. The hex id from the
    // environment comes back in lower case, 0xFFFFFFFF as 0xffffffff, while /p echoes its decimal
    // number as given.
    const Case cases[] = {
        {"-window-id of no window",
         {"-window-id", "0x7fffff0", "--frames", "60", "--snapshot", "o.png"},
         "",
         1,
         "vaultmere: cannot draw into window 0x7fffff0: there is no such window"},
        {"XSCREENSAVER_WINDOW of no window",
         {},
         "0xFFFFFFFF",
         1,
         "vaultmere: cannot draw into window 0xffffffff: there is no such window"},
        {"/p of no window",
         {"/p", "12345"},
         "",
         1,
         "vaultmere: cannot draw into window 12345: there is no such window"},
        {"/p without a number", {"/p"}, "", 2, "vaultmere: /p needs the number of the window to show the preview in"},
        {"/p 0", {"/p", "0"}, "", 2, "vaultmere: /p needs the number of the window to show the preview in"},
        {"/p garbage", {"/p", "garbage"}, "", 2, "vaultmere: /p needs the number of the window to show the preview in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that pass the window as an argument set XSCREENSAVER_WINDOW to the empty string.
        auto run = start(c.args, {{"XSCREENSAVER_WINDOW", c.environmentWindow}});
        ASSERT_TRUE(run->waitForExit(kPatience)) << "it must not wait for anything";
        EXPECT_EQ(run->exitStatus(), c.status);
        EXPECT_EQ(lines(run->standardError()), std::vector<std::string>{c.line});
    }
}

// Bitmap resource 432 (a 24-bit DIB, rows bottom-up) as 0x00RRGGBB, rows top-down.
Picture previewBitmap() {
    // Reads the DIB header fields little-endian: header size at offset 0, width at 4, height at 8.
    // Too short a resource gives an empty picture.
    const os::ResourceBytes dib = os::findResource("BITMAP", 432);
    Picture picture;
    if (dib.size() < 40) return picture;
    auto le32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 |
                                         static_cast<std::uint32_t>(dib[at + 3]) << 24);
    };
    const std::uint32_t headerSize = static_cast<std::uint32_t>(le32(0));
    picture.width = le32(4);
    picture.height = le32(8);
    // Each row is padded to a multiple of 4 bytes: a width of 155 gives 465 bytes, which rounds up
    // to 468.
    const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t{3};
    // Byte 14 is the low byte of the bit count. Anything but 24 bits, or too few bytes for every
    // row, gives an empty picture.
    if (dib[14] != 24 || dib.size() < headerSize + stride * picture.height) return {};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        // Rows are stored bottom-up, so row y from the top is stored row height-1-y. Each pixel's
        // bytes run blue, green, red.
        const std::uint8_t* row = dib.data() + headerSize + stride * (picture.height - 1 - y);
        for (int px = 0; px < picture.width; ++px)
            picture.pixels[static_cast<std::size_t>(y) * picture.width + px] =
                static_cast<std::uint32_t>(row[px * 3 + 2]) << 16 | row[px * 3 + 1] << 8 | row[px * 3];
    }
    return picture;
}

TEST_F(HostWindow, PreviewPaintsItsPictureIntoTheHostAndEndsWithIt) {
    const Picture expected = previewBitmap();
    ASSERT_EQ(expected.width, 155);
    ASSERT_EQ(expected.height, 115);
    const std::uint64_t host = x->createWindow(200, 150);
    auto preview = start({"/p", std::to_string(host)});
    Picture shown;
    const bool painted = waitUntil(
        [&] {
            shown = x->read(host);
            // Waits until the host is at least the bitmap's size and its top-left corner equals
            // the bitmap pixel for pixel.
            if (shown.width < expected.width || shown.height < expected.height) return false;
            for (int y = 0; y < expected.height; ++y)
                for (int px = 0; px < expected.width; ++px)
                    if (shown.at(px, y) != expected.at(px, y)) return false;
            return true;
        },
        kPatience);
    keep(shown, "preview-200x150");
    EXPECT_TRUE(painted) << "bitmap 432 at the top left of the host, pixel for pixel";

    // The preview has no window of its own to outlive: it must exit cleanly once the host is
    // destroyed.
    x->destroyWindow(host);
    ASSERT_TRUE(preview->waitForExit(kPatience)) << "the preview ends when its host goes";
    EXPECT_EQ(preview->exitStatus(), 0);
    EXPECT_EQ(preview->standardError(), "");
}

using OwnWindows = SaverRun;

TEST_F(OwnWindows, TestWindowShowsTheWholePictureWithoutAWindowManagerAndAfterOneTakesIt) {
    auto saver = start({"/t", "--clock"});
    std::uint64_t window = 0;
    // The /t window is found by its title, polled because it appears only after the process
    // starts.
    ASSERT_TRUE(waitUntil([&] { return (window = x->findWindow("D3D SS")) != 0; }, kPatience));
    Picture alone = waitForScene(window);
    keep(alone, "test-window");
    // With no window manager, the test window keeps its own 600x400 size.
    EXPECT_EQ(alone.width, 600);
    EXPECT_EQ(alone.height, 400);
    ASSERT_TRUE(showsFrameRate(alone)) << "the top-left corner of the picture is in the window";
    EXPECT_GT(alone.brightPixelsIn(0.6, 0.85, 1.0, 1.0), 20) << "and so is the clock at the bottom right";

    // What a window manager starting later does: it puts the window into a frame of its own and gives
    // it another size.
    const std::uint64_t frame = x->createWindow(700, 520);
    // Acts as a window manager would: the window is reparented into a frame at 10,30 and resized
    // to 680x480. The picture must fill the new size, counter and clock included.
    x->reparentWindow(window, frame, 10, 30);
    x->resizeWindow(window, 680, 480);
    Picture framed;
    EXPECT_TRUE(waitUntil(
        [&] {
            framed = x->read(window);
            return framed.width == 680 && looksLikeTheScene(framed) && showsFrameRate(framed) &&
                   framed.brightPixelsIn(0.6, 0.85, 1.0, 1.0) > 20;
        },
        kPatience))
        << "the picture stays whole in the managed window";
    keep(framed, "test-window-managed");

    saver->signal(SIGTERM);
    ASSERT_TRUE(saver->waitForExit(kPatience));
    EXPECT_EQ(saver->exitStatus(), 0);
    EXPECT_TRUE(runtimeFiles().empty()) << "the instance lock is gone with the saver";
}

TEST_F(OwnWindows, OnlyTheSaversOwnWindowsAreRefusedBesideARunningSaver) {
    auto first = start({"/t"});
    std::uint64_t window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = x->findWindow("D3D SS")) != 0; }, kPatience));
    ASSERT_TRUE(showsFrameRate(waitForScene(window)));
    // While the saver runs, exactly one runtime file exists, the lock for this display.
    EXPECT_EQ(runtimeFiles().size(), 1u) << "the lock of this display";

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
    };
    const std::string snapshot = home + "/beside.png";
    // The saver, the test window and the settings dialog are each refused with status 4 and one
    // line on stderr. A snapshot run exits 0 and writes its file.
    const Case refused[] = {
        {"a second test window", {"/t"}, 4},
        {"the full-screen saver", {"/s"}, 4},
        {"the settings dialog", {"/c"}, 4},
        {"a snapshot beside it", {"--frames", "3", "--snapshot", snapshot}, 0},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        auto run = start(c.args);
        ASSERT_TRUE(run->waitForExit(kPatience));
        EXPECT_EQ(run->exitStatus(), c.status);
        if (c.status == 4) {
            EXPECT_EQ(lines(run->standardError()),
                      std::vector<std::string>{
                          "vaultmere: not started: the saver or its settings dialog is already open on this display"});
        }
    }
    EXPECT_TRUE(std::filesystem::exists(snapshot)) << "a headless run is never refused";

    // XScreenSaver's hack on another screen, or its settings preview: into a given window, beside it.
    const std::uint64_t host = x->createWindow(160, 120);
    // A hack drawing into a given window is not refused beside the running saver.
    auto hack = start({"-window-id", hexWindow(host)});
    EXPECT_TRUE(showsFrameRate(waitForScene(host)));
    hack->signal(SIGTERM);
    ASSERT_TRUE(hack->waitForExit(kPatience));
    EXPECT_EQ(hack->exitStatus(), 0);

    first->signal(SIGTERM);
    ASSERT_TRUE(first->waitForExit(kPatience));
    // Once the first saver has ended, its lock file is gone.
    EXPECT_TRUE(runtimeFiles().empty());
}

}  // namespace
}  // namespace vm::e2e
