#pragma once
// The saver as it runs for real (SceneSaver, the real device on Mesa, the embedded media), headless on
// the fake platform, with the diagnostic log switched on and the few faults that cannot come in through
// the media or the platform injected here. runSaver runs it in a folder of its own and reports how the
// run ended.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/scene_saver.h"
#include "platform/d3d/direct3d.h"
#include "platform/os/fake/fake_platform.h"

namespace vm::fault {

class FaultSaver : public SceneSaver {
public:
    // options: the Direct3D object's (displays of the test's own).
    explicit FaultSaver(d3d::ObjectOptions options = {});

    std::vector<std::uint8_t> tracks;  // non-empty: Cam_Tracks.bin as given instead of the archive's
    bool music = false;                // on: the music starts on whatever sound device there is
    bool dropFadeTarget = false;       // the fade's target is gone after every device set-up

    // What the run showed, kept while it ran (releaseScene empties the scene).
    std::size_t sceneObjects = 0, churchObjects = 0;
    std::size_t texturedMaterials = 0, plainMaterials = 0;
    bool flying = false;
    bool fadeDrawn = false;

    int setupDeviceState(d3d::Device* device) override;
    int loadScene(d3d::Device* device) override;
    int renderFrame(d3d::Device* device) override;

protected:
    void readSettings() override;
    std::vector<std::uint8_t> readSceneFile(const char* name) override;
};

struct RunSetup {
    std::vector<std::string> args = {"vm", "--frames", "3", "--seed", "7", "--step-ms", "50"};
    std::function<void(os::FakePlatform&)> platform;  // displays, failing windows ...
    std::function<void(FaultSaver&)> saver;           // tracks, music, fade ...
    d3d::ObjectOptions displays;                      // the Direct3D object's options
    std::string settingsFile;                         // empty: settings in memory, none stored
};

struct RunOutcome {
    bool overran = false;  // still running a simulated minute after its start: a hang
    long frames = 0;
    std::string log;  // Saver_Log.txt as the run left it
    std::vector<os::FakePlatform::Box> boxes;
    std::vector<std::string> diagnostics;  // standard error's lines: where the boxes go in a headless run
    std::size_t sceneObjects = 0, churchObjects = 0;
    std::size_t texturedMaterials = 0, plainMaterials = 0;  // over every mesh of both models
    bool flying = false;
    bool fadeDrawn = false;
    long trackChanges = 0;
    bool soundStarted = false;  // the log says the music started
};

RunOutcome runSaver(const RunSetup& setup);

}  // namespace vm::fault
