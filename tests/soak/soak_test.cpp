// Thirty days of the saver's updates at its largest fixed step (0.2 s), run directly on the scene
// objects, as SceneSaver::updateFrame sequences them but without a device or a window: the camera flies
// the shipped tracks and moves to the next at every end, each change starts the cross-fade, the scene
// advances its clock and both models. Nothing may become NaN or infinite, the clocks must keep moving,
// and the heap must not grow after the first day.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/screen_fade.h"
#include "scene/church_scene.h"
#include "scene/track_camera.h"
#include "scene/track_order.h"

namespace vm::scene {
namespace {

constexpr float kStep = 0.2f;  // seconds: the longest step the saver ever takes
constexpr long kStepsPerDay = static_cast<long>(24 * 3600 / kStep);
constexpr int kDays = 30;

bool finite(const d3d::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const d3d::Matrix& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

// The saver's objects and its update step.
struct Flight {
    TrackCamera camera;
    ChurchScene scene{ChurchSceneHooks{nullptr, nullptr, [] { return 1u; }, nullptr}};
    engine::ScreenFade fade;
    std::vector<std::uint8_t> played;
    long trackChanges = 0;

    bool start() {
        const std::vector<std::uint8_t> tracks = ReadSceneMedia(kCameraTracksFile);
        if (tracks.empty() || camera.LoadTracks(tracks) != 0) return false;
        played.assign(static_cast<std::size_t>(camera.TrackCount()), 0);
        if (scene.Create(nullptr) != 0) return false;
        return next();
    }
    bool next() {
        const int track = PickTrack(played, camera.Playable(), std::rand());
        return track >= 0 && camera.StartTrack(track) == 0;
    }
    void step(float dt) {
        camera.Advance(dt);
        if (camera.TrackFinished()) {
            ++trackChanges;
            fade.StartFade();
            next();
        }
        scene.Update(dt);
        fade.Advance(dt);
    }
    // What the frame would draw with: a finite view, opacity and clocks.
    bool sane() const {
        return finite(camera.Position()) && std::isfinite(camera.Yaw()) && std::isfinite(camera.Pitch()) &&
               finite(camera.ViewMatrix()) && fade.Opacity() >= 0 && fade.Opacity() <= 1 &&
               std::isfinite(scene.SceneTime()) && scene.SceneTime() >= 0 && scene.SceneTime() <= kSceneTimeWrap;
    }
};

TEST(Soak, ThirtyDaysAtTheLongestStepStayFiniteWithAFlatHeap) {
    Flight flight;
    ASSERT_TRUE(flight.start()) << "the shipped tracks and models load";
    std::size_t heapAfterFirstDay = 0;
    for (int day = 0; day < kDays; ++day) {
        for (long i = 0; i < kStepsPerDay; ++i) {
            flight.step(kStep);
            if (!flight.sane()) {
                FAIL() << "day " << day << ", step " << i << ": eye " << flight.camera.Position().x << " "
                       << flight.camera.Position().y << " " << flight.camera.Position().z << ", yaw "
                       << flight.camera.Yaw() << ", pitch " << flight.camera.Pitch() << ", fade "
                       << flight.fade.Opacity() << ", scene time " << flight.scene.SceneTime();
            }
        }
        if (day == 0) heapAfterFirstDay = heapInUse();
    }
    EXPECT_GT(flight.trackChanges, kDays) << "the camera kept changing tracks";
    EXPECT_LE(heapInUse(), heapAfterFirstDay + 64 * 1024) << "heap in use after day 1 and after day 30";

    // After thirty days a frame still moves the camera and the scene's clock.
    const d3d::Vector3 eye = flight.camera.Position();
    const float sceneTime = flight.scene.SceneTime();
    for (int i = 0; i < 10; ++i) flight.step(1.0f / 60);
    EXPECT_NE(flight.scene.SceneTime(), sceneTime);
    const d3d::Vector3 moved = flight.camera.Position();
    EXPECT_TRUE(moved.x != eye.x || moved.y != eye.y || moved.z != eye.z || flight.camera.Pause() > 0);
}

}  // namespace
}  // namespace vm::scene
