#pragma once
// The church saver: SaverApp with the scene's hooks. The camera flies the recorded tracks, each track
// change cross-fades from a snapshot of the old view, the church scene is loaded, animated and drawn,
// and the music plays.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/saver_app.h"
#include "engine/screen_fade.h"
#include "scene/track_camera.h"
#include "sound/sound_system.h"

namespace vm {

namespace scene {
class ChurchScene;
}

class SceneSaver : public SaverApp {
public:
    SceneSaver();
    // steps: the graphics device as tests give it (see SaverApp).
    explicit SceneSaver(std::unique_ptr<DeviceSteps> steps);
    ~SceneSaver() override;

    SceneOptions& sceneOptions() noexcept { return sceneOptions_; }
    int currentTrack() const noexcept { return currentTrack_; }
    scene::ChurchScene* scene() noexcept { return scene_.get(); }
    const scene::TrackCamera& camera() const noexcept { return camera_; }
    const engine::ScreenFade& fade() const noexcept { return fade_; }
    const std::vector<std::uint8_t>& playedTracks() const noexcept { return playedTracks_; }
    long trackChanges() const noexcept { return trackChanges_; }  // ends of tracks met since loading

    // Chooses the next track at random, each playable one once before any repeats, and makes it the
    // current track. The track, or -1 (and no change) when there is none to play.
    int PickNextTrack();

    int initDefaults() override;
    int readSceneOptions() override;
    int writeSceneOptions() override;
    int restoreSceneDefaults() override;
    int initDialogExtras(ui::Dialog& dialog) override;  // scene_dialog_extras.cpp
    std::intptr_t handleDialogExtras(ui::Dialog& dialog, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam) override;
    int checkCapabilities() override;
    int setupDeviceState(d3d::Device* device) override;
    int initSound() override;
    int freeSound() override;
    int loadScene(d3d::Device* device) override;
    int updateFrame(d3d::Device* device, float elapsedMs) override;
    int renderFrame(d3d::Device* device) override;
    int releaseScene() override;

protected:
    // A file of the scene media archive; empty when it is missing. Tests hand in their own tracks.
    virtual std::vector<std::uint8_t> readSceneFile(const char* name);

    void runConfigDialog() override { showConfigDialog(); }

    SceneOptions sceneOptions_;                  // all false until read or restored
    std::unique_ptr<scene::ChurchScene> scene_;  // made by initDefaults, gone after releaseScene
    scene::TrackCamera camera_;
    engine::ScreenFade fade_;
    std::vector<std::uint8_t> playedTracks_;  // one flag per loaded track
    int currentTrack_ = 0;
    long trackChanges_ = 0;
    SoundSystem sound_;

private:
    // The scene as it looked before the camera jumps, into the fade's picture, and the fade started.
    void captureForFade(d3d::Device* device);
};

}  // namespace vm
