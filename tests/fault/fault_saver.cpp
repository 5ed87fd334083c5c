/*
 * Runs SceneSaver in a subclass that records what the loaded scene held and whether the fade was
 * drawn. The subclass can also swap in camera tracks, turn music on, or drop the fade target after
 * each device set-up. Each override defers to SceneSaver apart from its own injection. runSaver
 * works in a fresh temporary folder with chosen settings and a fake 96 x 72 platform. It runs the
 * saver to its end, then copies the saver's counters, the platform's boxes and diagnostics, and
 * Saver_Log.txt into a RunOutcome.
 */
#include "fault_saver.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/gfx_device_steps.h"
#include "app/launch_options.h"
#include "engine/scene_object.h"
#include "engine/texture_table.h"
#include "platform/os/registry.h"
#include "platform/os/termination.h"
#include "platform/os/windows.h"
#include "scene/church_scene.h"

namespace vm::fault {

FaultSaver::FaultSaver(d3d::ObjectOptions options) : SceneSaver(std::make_unique<GfxDeviceSteps>(std::move(options))) {
    // The diagnostic log is switched on so runSaver can read Saver_Log.txt afterwards.
    logEnabled_ = true;
}

int FaultSaver::setupDeviceState(d3d::Device* device) {
    const int r = SceneSaver::setupDeviceState(device);
    // Releasing after the base set-up means every set-up, including one after a reset, ends with
    // no fade target.
    if (dropFadeTarget) fade_.ReleaseTarget();
    return r;
}

int FaultSaver::loadScene(d3d::Device* device) {
    const int r = SceneSaver::loadScene(device);
    // Counts are taken at load, while the scene still holds its objects. Objects without a frame
    // mesh add nothing to the material counts.
    if (scene()) {
        sceneObjects = scene()->AllObjects().size();
        churchObjects = scene()->ChurchObjectCount();
        for (const engine::SceneObject& object : scene()->AllObjects()) {
            const engine::FrameMesh* mesh = object.GetFrameMesh();
            if (!mesh) continue;
            // Each texture slot counts once: a null slot is plain, any other is textured.
            for (const auto& texture : mesh->textures) ++(texture ? texturedMaterials : plainMaterials);
        }
    }
    flying = camera().Flying();
    return r;
}

int FaultSaver::renderFrame(d3d::Device* device) {
    // Checked before the frame renders: any frame begun with opacity above 0 marks the fade as
    // drawn.
    if (fade().Opacity() > 0) fadeDrawn = true;
    return SceneSaver::renderFrame(device);
}

void FaultSaver::readSettings() {
    SceneSaver::readSettings();
    settings_.Music = music;
    settings_.ShowTime = true;  // the glyphs are drawn: a damaged glyph is used, not just loaded
    settings_.ShowFPS = true;
}

std::vector<std::uint8_t> FaultSaver::readSceneFile(const char* name) {
    // Only the exact name Cam_Tracks.bin is replaced, and only when tracks is non-empty; every
    // other file comes from the archive.
    if (!tracks.empty() && std::string(name) == "Cam_Tracks.bin") return tracks;
    return SceneSaver::readSceneFile(name);
}

RunOutcome runSaver(const RunSetup& setup) {
    namespace fs = std::filesystem;
    // The log and Cam_Params.txt are files of the working folder: a fresh one per run.
    const fs::path home = fs::current_path();
    std::string folder = (fs::temp_directory_path() / "vm-fault-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the buffer itself. If it fails, the run is skipped and the
    // outcome stays default, with 0 frames.
    if (!::mkdtemp(folder.data())) return {};
    fs::current_path(folder);

    RunOutcome outcome;
    // A process runs the saver once; the texture table outlives a run here, so it starts empty as it would.
    engine::TextureTable::instance().Clear();
    // Settings from nowhere unless the case says otherwise: never the user's own file.
    if (!setup.settingsFile.empty()) {
        os::useRegistryFile(setup.settingsFile);
    } else {
        os::useInMemoryRegistry();
    }
    {
        os::FakePlatform fake;
        fake.monitors[0].rect = {0, 0, 96, 72};
        if (setup.platform) setup.platform(fake);
        // The fake platform is installed for this block only. The saver, declared after it, is
        // destroyed first.
        os::ScopedPlatform installed(fake);
        os::clearTerminationRequest();
        // The deadline is a simulated minute. The signed difference stays right across a wrap of
        // the 32-bit clock, and the flag makes the quit post only once.
        const std::uint32_t deadline = fake.nowMs + 60000;
        fake.onSleep = [&](std::uint32_t) {
            if (!outcome.overran && static_cast<std::int32_t>(fake.nowMs - deadline) > 0) {
                outcome.overran = true;
                os::postQuitMessage(0);
            }
        };
        FaultSaver saver(setup.displays);
        if (setup.saver) setup.saver(saver);
        saver.setLaunchOptions(parseLaunchOptions(setup.args, nullptr));
        saver.createSaver();
        saver.run();
        outcome.frames = saver.framesRendered();
        outcome.boxes = fake.boxes;
        outcome.diagnostics = fake.diagnostics;
        outcome.sceneObjects = saver.sceneObjects;
        outcome.churchObjects = saver.churchObjects;
        outcome.texturedMaterials = saver.texturedMaterials;
        outcome.plainMaterials = saver.plainMaterials;
        outcome.flying = saver.flying;
        outcome.fadeDrawn = saver.fadeDrawn;
        outcome.trackChanges = saver.trackChanges();
    }
    // The log is read after the block, once the saver is gone. It is read as binary to keep its
    // line endings.
    if (std::FILE* log = std::fopen("Saver_Log.txt", "rb")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, log)) > 0;) outcome.log.append(chunk, n);
        std::fclose(log);
    }
    outcome.soundStarted = outcome.log.find("SoundSys Init Comlete.") != std::string::npos;
    // The old working folder is restored before the temporary one is removed.
    fs::current_path(home);
    fs::remove_all(folder);
    return outcome;
}

}  // namespace vm::fault
