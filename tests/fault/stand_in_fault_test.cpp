// Failures injected through the stand-ins: no usable display adapter, a device that cannot be made as
// asked or at all, no cross-fade target, no sound device, a settings folder that cannot be written. The
// saver says so as its Parts say, runs degraded where it can, and always ends.
//
// Host windows (missing, destroyed or resized under the saver) and the /p variants need a real X server:
// they are in tests/e2e/host_window_test.cpp, their statuses in tests/app/run_mode_test.cpp.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "fault_saver.h"
#include "platform/os/registry.h"
#include "settings/settings_store.h"
#include "track_bytes.h"

namespace vm::fault {
namespace {

bool logHas(const RunOutcome& run, const std::string& line) { return run.log.find(line + "\r\n") != std::string::npos; }

bool hasDevice(const RunOutcome& run) { return logHas(run, "Create D3D_Device Complete"); }

RunSetup withSaver(std::function<void(FaultSaver&)> prepare) {
    RunSetup setup;
    setup.saver = std::move(prepare);
    return setup;
}

RunSetup withPlatform(std::function<void(os::FakePlatform&)> prepare) {
    RunSetup setup;
    setup.platform = std::move(prepare);
    return setup;
}

TEST(StandInFault, NoUsableDisplayAdapterIsReportedAndNothingRuns) {
    RunSetup setup;
    setup.displays.displays = {d3d::FakeDisplay{"DISPLAY1", {}, {}}};
    const RunOutcome run = runSaver(setup);
    EXPECT_FALSE(run.overran);
    EXPECT_EQ(run.frames, 0);
    // A headless run has nobody to answer a box: the message is one line on standard error.
    EXPECT_TRUE(run.boxes.empty());
    ASSERT_EQ(run.diagnostics.size(), 1u);
    EXPECT_EQ(run.diagnostics[0].rfind("vaultmere: Error!: ", 0), 0u) << run.diagnostics[0];
    EXPECT_TRUE(logHas(run, "Cant Enumerate Device List")) << run.log;
}

TEST(StandInFault, ADeviceTheWindowIsTooLargeForFallsBackToSafeMode) {
    // No GL implementation makes a back buffer of 40000 x 40000 pixels.
    const RunOutcome run = runSaver(withPlatform([](os::FakePlatform& f) {
        f.monitors[0].rect = {0, 0, 40000, 40000};
    }));
    if (!hasDevice(run)) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";
    EXPECT_FALSE(run.overran);
    EXPECT_EQ(run.frames, 3);
    EXPECT_TRUE(logHas(run, "Cant create HAL D3D_Device, try use safe mode.")) << run.log;
    EXPECT_TRUE(run.boxes.empty());
}

TEST(StandInFault, WithoutAWindowThereIsNoDeviceAndTheRunEnds) {
    const RunOutcome run = runSaver(withPlatform([](os::FakePlatform& f) { f.failWindowCreationFrom = 0; }));
    EXPECT_FALSE(run.overran);
    EXPECT_EQ(run.frames, 0);
    EXPECT_TRUE(logHas(run, "Cannot create Saver Window!")) << run.log;
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(run.diagnostics, std::vector<std::string>{"vaultmere: Error!: Could not find any compatible Direct3D devices."});
}

TEST(StandInFault, WithoutAFadeTargetATrackChangeIsACut) {
    // Two tracks of one unit at 100 units a second: each ends in the first frame of 50 ms.
    scene::test::TrackBytes tracks;
    tracks.count(2);
    for (float z : {300.0f, 600.0f})
        tracks.track(
            scene::test::straightTrack({{-400, 200, z, 0, 0, 0, 0, 100}, {-400, 200, z + 1, 0, 0, 0, 0, 100}}));
    const RunSetup withTarget = withSaver([&](FaultSaver& s) { s.tracks = tracks.bytes; });
    const RunOutcome faded = runSaver(withTarget);
    if (!hasDevice(faded)) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";
    ASSERT_GT(faded.trackChanges, 0);
    ASSERT_TRUE(faded.fadeDrawn) << "with a target the track change fades";

    const RunOutcome cut = runSaver(withSaver([&](FaultSaver& s) {
        s.tracks = tracks.bytes;
        s.dropFadeTarget = true;
    }));
    EXPECT_FALSE(cut.overran);
    EXPECT_EQ(cut.frames, 3);
    EXPECT_EQ(cut.trackChanges, faded.trackChanges);
    EXPECT_FALSE(cut.fadeDrawn);
}

// SDL's audio driver chosen by name for one run.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old;
        ::setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        if (old_.empty())
            ::unsetenv("SDL_AUDIODRIVER");
        else
            ::setenv("SDL_AUDIODRIVER", old_.c_str(), 1);
    }

private:
    std::string old_;
};

TEST(StandInFault, WithoutASoundDeviceTheSaverRunsSilently) {
    const RunSetup musicOn = withSaver([](FaultSaver& s) { s.music = true; });
    RunOutcome silent, playing;
    {
        AudioDriver none("vm-no-such-driver");
        silent = runSaver(musicOn);
    }
    {
        AudioDriver dummy("dummy");
        playing = runSaver(musicOn);
    }
    if (!hasDevice(silent)) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";
    EXPECT_TRUE(playing.soundStarted) << "with a device the music starts";
    EXPECT_FALSE(silent.overran);
    EXPECT_EQ(silent.frames, 3);
    EXPECT_FALSE(silent.soundStarted);
    EXPECT_TRUE(silent.boxes.empty());
}

TEST(StandInFault, AnUnwritableSettingsFolderLeavesTheDefaults) {
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / "vm-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    std::ofstream(fs::path(dir) / "vaultmere") << "a file where the settings folder belongs";
    const std::string file = dir + "/vaultmere/registry.ini";

    RunSetup setup;
    setup.settingsFile = file;
    const RunOutcome run = runSaver(setup);
    EXPECT_FALSE(run.overran);
    EXPECT_TRUE(run.boxes.empty());
    if (hasDevice(run)) {
        EXPECT_EQ(run.frames, 3);
    }

    os::useRegistryFile(file);
    SettingsStore store;
    SettingsRecord record;
    store.readRegistry(record);
    EXPECT_EQ(record, SettingsRecord{});
    EXPECT_LT(store.writeRegistry(record), 0) << "the failed save is reported, not crashed on";
    os::useInMemoryRegistry();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vm::fault
