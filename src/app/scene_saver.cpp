#include "app/scene_saver.h"

#include <cstdlib>
#include <new>

#include "base/frame_timer.h"
#include "engine/texture_table.h"
#include "gfx/quad_buffer_pool.h"
#include "platform/d3d/device.h"
#include "platform/os/system.h"
#include "scene/church_scene.h"
#include "scene/scene_device_state.h"
#include "scene/track_order.h"

namespace vm {

SceneSaver::SceneSaver() = default;
SceneSaver::SceneSaver(std::unique_ptr<DeviceSteps> steps) : SaverApp(std::move(steps)) {}
SceneSaver::~SceneSaver() = default;

int SceneSaver::initDefaults() {
    overlay_.glyphR = overlay_.glyphG = overlay_.glyphB = 255;
    overlay_.glyphHeight = 0.06375f;
    overlay_.glyphWidth = 0.047f;
    overlay_.advance = 0.79f;
    overlay_.clockX = 0.69f;
    overlay_.clockY = 0.92f;
    overlay_.fpsX = 0.01f;
    overlay_.fpsY = 0.01f;
    sfxCapable_ = false;
    scene::ChurchSceneHooks hooks;
    // --seed fixes the track order of a run; otherwise the scene seeds from the clock.
    if (launch_.seed) hooks.seedClock = [seed = *launch_.seed] { return seed; };
    hooks.log = &log();
    scene_.reset(new (std::nothrow) scene::ChurchScene(std::move(hooks)));
    playedTracks_.clear();
    currentTrack_ = 0;
    return 0;
}

int SceneSaver::readSceneOptions() { return settingsStore().readSceneOptions(sceneOptions_); }

int SceneSaver::writeSceneOptions() { return settingsStore().writeSceneOptions(sceneOptions_); }

int SceneSaver::restoreSceneDefaults() {
    settingsStore().restoreSceneDefaults(sceneOptions_);
    return 0;
}

int SceneSaver::checkCapabilities() { return 0; }

int SceneSaver::initSound() {
    sound_.start({settings_.Music, settings_.MusicVolume}, log());
    return 0;
}

int SceneSaver::freeSound() {
    sound_.stop();
    return 0;
}

int SceneSaver::setupDeviceState(d3d::Device* device) {
    if (!device) return 0;
    const int r = scene::SetUpSceneDeviceState(*device);
    // The fade's render target is made again with the device's objects (kept when it survived a reset).
    fade_.CreateTarget(device);
    return r;
}

std::vector<std::uint8_t> SceneSaver::readSceneFile(const char* name) { return scene::ReadSceneMedia(name); }

int SceneSaver::PickNextTrack() {
    if (playedTracks_.empty()) return -1;
    const int track = scene::PickTrack(playedTracks_, camera_.Playable(), std::rand());
    if (track >= 0) currentTrack_ = track;
    return track;
}

int SceneSaver::loadScene(d3d::Device* device) {
    // The viewport may have changed since device creation: the screen rectangles follow it.
    gfx::QuadBufferPool::instance().attach(device, static_cast<std::uint64_t>(mainWindow()));
    camera_.LoadParams(scene::kCameraParamsFile);  // optional, from the working directory
    // Without tracks the camera keeps its fixed view.
    const std::vector<std::uint8_t> tracks = readSceneFile(scene::kCameraTracksFile);
    if (tracks.empty() || camera_.LoadTracks(tracks) != 0)
        log().writeLine(std::string("Cannot load ") + scene::kCameraTracksFile);
    playedTracks_.assign(static_cast<std::size_t>(camera_.TrackCount()), 0);
    currentTrack_ = 0;
    trackChanges_ = 0;
    if (PickNextTrack() >= 0) camera_.StartTrack(currentTrack_);
    if (scene_ && device) {
        // --mirror / --no-mirror change this run's scene, never the stored options.
        scene_->SetMirror(launch_.overrides.mirror.value_or(sceneOptions_.Mirror));
        scene_->Create(device);
    }
    // --step-ms: the same steps on every machine, so a seeded run draws the same pictures.
    frameTimer().setFixedStep(launch_.stepMs ? *launch_.stepMs * 0.001 : 0.0);
    frameTimer().start();
    return 0;
}

void SceneSaver::captureForFade(d3d::Device* device) {
    if (!device || !scene_) return;
    if (fade_.BeginCapture() != d3d::kOk) {
        // No picture to fade from (no target on this device): the cut stays a cut.
        fade_.EndCapture();
        return;
    }
    device->BeginScene();
    scene_->Render();  // with the view of the previous frame, still on the device
    device->EndScene();
    fade_.EndCapture();
    fade_.StartFade();
}

int SceneSaver::updateFrame(d3d::Device* device, float) {
    // Capped so a long pause (a message box) moves everything by 0.2 s at most.
    float dt = static_cast<float>(frameTimer().elapsed());
    if (dt > 0.2f) dt = 0.2f;
    if (dt == 0.0f) return 0;
    if (camera_.Flying()) {
        camera_.Advance(dt);
        if (camera_.TrackFinished()) {
            ++trackChanges_;
            captureForFade(device);
            if (PickNextTrack() >= 0) camera_.StartTrack(currentTrack_);
        }
        if (device) device->SetTransform(d3d::TransformState::View, camera_.ViewMatrix());
    }
    if (scene_) scene_->Update(dt);
    fade_.Advance(dt);
    // When the opening piece ends, the looping piece takes over.
    if (settings_.Music) sound_.update();
    return 0;
}

int SceneSaver::renderFrame(d3d::Device* device) {
    if (!device) return 0;
    device->BeginScene();
    device->Clear(0, nullptr, d3d::clear::kTarget | d3d::clear::kZBuffer, 0x00000000u, 1.0f, 0);
    if (scene_) scene_->Render();
    if (fade_.Opacity() > 0) fade_.Draw();
    drawOverlay(device);
    device->EndScene();
    device->Present();
    return 0;
}

int SceneSaver::releaseScene() {
    if (scene_) scene_->Release();
    scene_.reset();
    fade_.ReleaseTarget();
    return 0;
}

}  // namespace vm
