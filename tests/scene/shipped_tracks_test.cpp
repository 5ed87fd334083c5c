// The shipped camera tracks flown by the saver's camera through the shipped church: every track can be
// flown to its end, and its start, middle and end views show the lit hall, not the dark outside of a
// wall, a column or a pew the eye would be inside of. (tools/tracks checks the eye's clearance itself.)

#include <gtest/gtest.h>

#include <string>

#include "../gfx/headless_device.h"
#include "base/results.h"
#include "picture_stats.h"
#include "scene/church_scene.h"
#include "scene/scene_device_state.h"
#include "scene/track_camera.h"
#include "scene/track_tour.h"

namespace vm::scene {
namespace {

TEST(ShippedTracks, EveryViewOfEveryTrackShowsTheHall) {
    gfx::test::HeadlessDevice headless;
    if (!headless.open(160, 120, 0, true)) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";
    d3d::Device& device = *headless.device;
    ASSERT_EQ(SetUpSceneDeviceState(device), 0);
    ChurchScene church(ChurchSceneHooks{nullptr, nullptr, [] { return 1u; }});
    ASSERT_EQ(church.Create(&device), 0);
    TrackCamera camera;
    ASSERT_EQ(camera.LoadTracks(ReadSceneMedia(kCameraTracksFile)), kResultOk);
    ASSERT_EQ(camera.TrackCount(), 15);

    for (int k = 0; k < camera.TrackCount(); ++k) {
        SCOPED_TRACE("track " + std::to_string(k));
        const auto tour = TourOfTrack(camera, k, 0.1f, 600.0f);
        ASSERT_TRUE(tour.has_value()) << "flown to its end within 10 minutes";
        EXPECT_GT(tour->seconds, 10.0f) << "a shot, not a flash";
        const struct {
            const char* name;
            const TrackStation* station;
        } views[] = {{"start", &tour->start}, {"middle", &tour->middle}, {"end", &tour->end}};
        for (const auto& v : views) {
            device.SetTransform(d3d::TransformState::View, v.station->view);
            device.BeginScene();
            device.Clear(0, nullptr, d3d::clear::kTarget | d3d::clear::kZBuffer, 0, 1.0f, 0);
            church.Render();
            device.EndScene();
            d3d::Image image;
            ASSERT_EQ(device.ReadRenderTarget(&image), 0);
            const test::PictureStats stats = test::measure(image);
            EXPECT_GT(stats.litFraction, 0.5) << v.name << ": lit " << stats.litFraction << ", mean rgb " << stats.red
                                              << " " << stats.green << " " << stats.blue;
        }
    }
}

}  // namespace
}  // namespace vm::scene
