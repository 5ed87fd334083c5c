// Config mode of the church saver with a scripted dialog host: the dialog lists the device's own modes
// and multisample types, what OK writes to the settings file is what the next saver run reads, and
// without a display the program says so and fails.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/gfx_device_steps.h"
#include "app/scene_saver.h"
#include "base/log_file.h"
#include "platform/d3d/direct3d.h"
#include "platform/os/fake/fake_platform.h"
#include "platform/os/registry.h"
#include "platform/os/termination.h"
#include "platform/os/windows.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fake/fake_dialog_host.h"
#include "settings/config_dialog.h"
#include "settings_folder.h"

namespace vm {
namespace {

using namespace configid;
using ui::Dialog;

// The church saver on a device with four modes and multisample types 0 and 4; its scene is not
// loaded, but what loadScene would give it is kept.
// The program's device steps on a device with four modes and multisample types 0 and 4.
class ModesSteps : public GfxDeviceSteps {
public:
    // The device the base steps work on is the one fourModes describes.
    ModesSteps() : GfxDeviceSteps(fourModes()) {}
    int enumerate(LogFile& log) override {
        // The multisample table is changed only when enumeration returned 0. A failing result is
        // passed back as it came.
        const int r = GfxDeviceSteps::enumerate(log);
        if (r == 0) {
            // Multisample types 0 and 4 only, whatever the GL implementation offers.
            auto& supported = enumerator()->currentDevice().multisampleSupported;
            // The table is cleared first, so only the two entries set next stay supported.
            supported = {};
            supported[0] = supported[3] = true;
        }
        return r;
    }

private:
    static d3d::ObjectOptions fourModes() {
        d3d::ObjectOptions options;
        // The four modes are listed in the order the dialog is expected to show them, X8R8G8B8 as
        // 32 bits and R5G6B5 as 16 bits. The last value is the display's current mode.
        options.displays.push_back({"DISPLAY1",
                                    {{640, 480, 60, d3d::Format::X8R8G8B8},
                                     {800, 600, 60, d3d::Format::R5G6B5},
                                     {800, 600, 60, d3d::Format::X8R8G8B8},
                                     {1024, 768, 60, d3d::Format::X8R8G8B8}},
                                    {1024, 768, 60, d3d::Format::X8R8G8B8}});
        return options;
    }
};

// The church saver on those steps; its scene is not loaded, but what loadScene would give it is kept.
class ModesSaver : public SceneSaver {
public:
    ModesSaver() : SceneSaver(std::make_unique<ModesSteps>()) {}
    SettingsRecord settingsAtLoad;
    SceneOptions optionsAtLoad;
    bool loaded = false;

    // Returning 0 lets the run go on to its frames. The copies are taken here because this is the
    // point where the settings and scene options in force for the run are final.
    int loadScene(d3d::Device*) override {
        loaded = true;
        settingsAtLoad = settings();
        optionsAtLoad = sceneOptions();
        return 0;
    }
};

class ConfigMode : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the termination request keeps one left over from an earlier test from ending
        // this run at once.
        ASSERT_TRUE(settingsFolder.open());
        os::clearTerminationRequest();
        fake.monitors[0].rect = {0, 0, 320, 240};
    }
    // Each test starts with no windows left from the test before.
    void TearDown() override { os::resetWindowSystem(); }

    // A saver run in Config mode whose dialog follows script; its exit status.
    int configure(ui::FakeDialogHost::Script script) {
        // The saver is local and is destroyed before configure returns. Because of that, the
        // second run in a test reads only the settings file, not this saver's memory.
        ModesSaver saver;
        host.scripts.push_back(std::move(script));
        saver.setDialogHost(&host);
        saver.setLaunchOptions(parseLaunchOptions(std::vector<std::string>{"vaultmere", "/c"}, nullptr));
        saver.createSaver();
        // -1 is never an exit status here, so the callers read it as no usable OpenGL and skip the
        // test.
        if (!saver.okToRun()) return -1;
        saver.run();
        return saver.exitStatus();
    }

    std::string settingsFile() const { return settingsFolder.text(); }

    os::FakePlatform fake;
    // This is declared after fake, so the fake platform is installed for the whole life of the
    // fixture and is removed before fake is destroyed.
    os::ScopedPlatform installed{fake};
    ui::FakeDialogHost host;
    test::SettingsFolder settingsFolder;
};

TEST_F(ConfigMode, TheDialogListsTheDevicesModesAndAntialiasing) {
    const int status = configure([](Dialog& d) {
        std::vector<std::string> modes;
        for (int i = 0; i < d.itemCount(kModeList); ++i) modes.push_back(d.itemText(kModeList, i));
        EXPECT_EQ(modes, (std::vector<std::string>{"640 x 480 32 bits", "800 x 600 16 bits", "800 x 600 32 bits",
                                                   "1024 x 768 32 bits"}));
        // Since the default settings pick 800 x 600 at 32 bits, choosing item 1 below changes the
        // mode.
        EXPECT_EQ(d.itemText(kModeList, d.curSel(kModeList)), "800 x 600 32 bits") << "the default settings";
        ASSERT_EQ(d.itemCount(kAntialiasingList), 2);
        EXPECT_EQ(d.itemText(kAntialiasingList, 0), "None");
        EXPECT_EQ(d.itemText(kAntialiasingList, 1), "4 samples");
        EXPECT_EQ(d.itemData(kAntialiasingList, 0), 0);
        // With only types 0 and 4 supported, the list holds two items, whose data are 0 and 1.
        EXPECT_EQ(d.itemData(kAntialiasingList, 1), 1) << "the list number, not the type";
        EXPECT_EQ(d.curSel(kAntialiasingList), 0);

        // A click toggles the box, and the file below shows it saved as 1.
        d.click(kUseDesktop);
        d.chooseItem(kModeList, 1);
        d.chooseItem(kAntialiasingList, 1);
        d.click(ui::kIdOk);
    });
    if (status == -1) GTEST_SKIP() << "no OpenGL implementation reachable (needs Mesa's EGL surfaceless platform)";
    EXPECT_EQ(status, 0);
    const std::string file = settingsFile();
    // The file stores values as hex dwords: mode 1 gives 0x320 = 800 by 0x258 = 600 at 0x10 = 16
    // bits, and antialiasing item 1 is saved as type 4.
    for (const char* line : {"Width=dword:00000320", "Height=dword:00000258", "BitCount=dword:00000010",
                             "FSAA=dword:00000004", "UseDesktopSettings=dword:00000001"}) {
        EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
    }
}

TEST_F(ConfigMode, WhatOkWritesTheNextSaverRunReads) {
    const int status = configure([](Dialog& d) {
        // Each click below toggles its box, so Music goes off, and ShowFps, 24 Hour, Mirror and
        // ExitOnMouseMove each flip from their opening state.
        EXPECT_TRUE(d.isChecked(kMirror)) << "the scene defaults are restored when the dialog opens";
        ui::pressTrackbarKey(d, kVolume, ui::TrackbarKey::PageUp);
        d.click(kMusic);
        d.click(kShowFps);
        d.click(k24Hour);
        d.click(kMirror);
        d.click(kExitOnMouseMove);
        ui::dragThumb(d, kGamma, 140);
        d.click(ui::kIdOk);
    });
    if (status == -1) GTEST_SKIP() << "no OpenGL implementation reachable (needs Mesa's EGL surfaceless platform)";
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(std::filesystem::exists(settingsFolder.file()));

    // The next run, from the settings file alone: a new saver, one headless frame.
    os::resetWindowSystem();
    bool overran = false;
    const std::uint32_t deadline = fake.nowMs + 60000;
    // If the fake clock passes the deadline, the run is ended once. The signed difference stays
    // right across a clock wrap: nowMs one past the deadline gives 1, and one before it gives -1.
    fake.onSleep = [&](std::uint32_t) {
        if (!overran && static_cast<std::int32_t>(fake.nowMs - deadline) > 0) {
            overran = true;
            os::postQuitMessage(0);
        }
    };
    ModesSaver next;
    next.setLaunchOptions(parseLaunchOptions(std::vector<std::string>{"vaultmere", "--frames", "1"}, nullptr));
    next.createSaver();
    next.run();
    ASSERT_FALSE(overran);
    ASSERT_TRUE(next.loaded) << "the run reached the scene";
    const SettingsRecord& s = next.settingsAtLoad;
    EXPECT_FALSE(s.Music);
    EXPECT_TRUE(s.ShowFPS);
    EXPECT_TRUE(s.DigClock_24H);
    EXPECT_TRUE(s.ExitOnMouseMove);
    EXPECT_EQ(s.GmCntrl, 140);
    // 65 is what the single PageUp left the volume at.
    EXPECT_EQ(s.MusicVolume, 65);
    EXPECT_FALSE(next.optionsAtLoad.Mirror);
    EXPECT_TRUE(next.optionsAtLoad.BL) << "saved with the other scene options";
}

TEST_F(ConfigMode, CommandLineSettingsNeverReachTheSettingsFile) {
    // OK with no changes still writes the settings file, which gives a baseline to compare against
    // after the command-line run.
    const int status = configure([](Dialog& d) { d.click(ui::kIdOk); });
    if (status == -1) GTEST_SKIP() << "no OpenGL implementation reachable (needs Mesa's EGL surfaceless platform)";
    ASSERT_EQ(status, 0);
    const std::string before = settingsFile();
    ASSERT_FALSE(before.empty());

    os::resetWindowSystem();
    ModesSaver run;
    // Every option given here changes only this run's settings in memory. The file has to stay as
    // it was.
    run.setLaunchOptions(parseLaunchOptions(
        std::vector<std::string>{"vaultmere", "--frames", "1", "--no-music", "--volume", "9", "--gamma", "40",
                                 "--no-mirror", "--fps", "--no-clock", "--clock-24h", "--exit-on-mouse-move"},
        nullptr));
    run.createSaver();
    run.run();
    ASSERT_TRUE(run.loaded);
    EXPECT_FALSE(run.settingsAtLoad.Music);
    EXPECT_EQ(run.settingsAtLoad.MusicVolume, 9);
    EXPECT_EQ(run.settingsAtLoad.GmCntrl, 40);
    EXPECT_TRUE(run.optionsAtLoad.Mirror) << "the stored option stays; only the scene of this run loses its mirror";
    EXPECT_EQ(settingsFile(), before) << "byte for byte";
}

// The real program, as a person starts it from a terminal without a display.
TEST(ConfigModeWithoutDisplay, SaysSoOnStandardErrorAndFails) {
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer.
    std::string folder = (std::filesystem::temp_directory_path() / "vm-nodisplay-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    // The program is run with /c and with no argument, and both are expected to fail the same way
    // without a display.
    for (const char* args : {"/c", ""}) {
        SCOPED_TRACE(*args ? args : "no argument");
        // Both display variables are unset, and the config and runtime folders point into the
        // temporary folder. The two output streams go to files there, so they can be checked
        // afterwards.
        const std::string command = "cd '" + folder + "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" +
                                    folder + "' XDG_RUNTIME_DIR='" + folder + "' '" VM_VAULTMERE_BINARY "' " + args +
                                    " >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        // The program has to exit normally, and a signal would fail here. Only then does the exit
        // code mean anything.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        std::ifstream err(folder + "/err.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(err, line);) lines.push_back(line);
        // Exactly one line reaches standard error, and standard output stays empty.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(
            lines[0],
            "vaultmere: cannot show the settings dialog: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        EXPECT_EQ(std::filesystem::file_size(folder + "/out.txt"), 0u);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vm
