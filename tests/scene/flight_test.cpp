// The flight through the saver's own frame path, headless on the fake platform with the real device and
// the shipped church: seeded fixed-step runs repeat exactly and the camera moves; a frame during a
// track change is the blend of the two tracks' views; the track order shows every playable track once
// before any repeats.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/launch_options.h"
#include "app/scene_saver.h"
#include "picture_stats.h"
#include "platform/d3d/device.h"
#include "platform/os/fake/fake_platform.h"
#include "platform/os/termination.h"
#include "scene/church_scene.h"
#include "track_bytes.h"

namespace vm {
namespace {

using scene::test::PointSpec;
using scene::test::straightTrack;
using scene::test::TrackBytes;

// One frame as the saver drew it.
struct FrameRecord {
    bool trackChanged = false;
    int track = -1;
    float opacity = 0;
    d3d::Vector3 eye;
};

class FlightSaver : public SceneSaver {
public:
    std::vector<std::uint8_t> tracks;  // empty: the shipped Cam_Tracks.bin
    std::set<long> keepFrames;         // frame numbers (from 1) whose pictures are kept
    bool keepEveryFrame = false;
    int startTrack = -1;
    std::vector<FrameRecord> frames;
    std::map<long, d3d::Image> pictures;     // as presented
    std::map<long, d3d::Image> withoutFade;  // the same frame's scene alone, for frames with a fade

    int loadScene(d3d::Device* device) override {
        const int r = SceneSaver::loadScene(device);
        startTrack = camera().Flying() ? currentTrack() : -1;
        return r;
    }
    int renderFrame(d3d::Device* device) override {
        const long frame = framesRendered() + 1;
        const bool keep = keepEveryFrame || keepFrames.contains(frame);
        if (keep && fade().Opacity() > 0 && scene()) {
            device->BeginScene();
            device->Clear(0, nullptr, d3d::clear::kTarget | d3d::clear::kZBuffer, 0, 1.0f, 0);
            scene()->Render();
            device->EndScene();
            device->ReadRenderTarget(&withoutFade[frame]);
        }
        const int r = SceneSaver::renderFrame(device);
        frames.push_back({trackChanges() > changesSeen_, currentTrack(), fade().Opacity(), camera().Position()});
        changesSeen_ = trackChanges();
        if (keep) device->ReadRenderTarget(&pictures[frame]);
        return r;
    }

protected:
    void readSettings() override {
        SceneSaver::readSettings();
        settings_.Music = false;  // no music device here, and no clock or counter over the pictures
        settings_.ShowTime = false;
        settings_.ShowFPS = false;
    }
    std::vector<std::uint8_t> readSceneFile(const char* name) override {
        if (!tracks.empty() && std::string(name) == "Cam_Tracks.bin") return tracks;
        return SceneSaver::readSceneFile(name);
    }
    int writeSnapshot(const std::string&) override { return 0; }

private:
    long changesSeen_ = 0;
};

// Mean of each block x block square: what a picture shows, without the edge detail a resampled copy of
// it renders differently.
d3d::Image blocks(const d3d::Image& image, std::uint32_t block) {
    d3d::Image out;
    out.width = image.width / block;
    out.height = image.height / block;
    for (std::uint32_t by = 0; by < out.height; ++by) {
        for (std::uint32_t bx = 0; bx < out.width; ++bx) {
            std::uint32_t sum[3] = {};
            for (std::uint32_t y = 0; y < block; ++y)
                for (std::uint32_t x = 0; x < block; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += (image.At(bx * block + x, by * block + y) >> (8 * c)) & 0xFF;
            std::uint32_t argb = 0xFF000000u;
            for (int c = 0; c < 3; ++c) argb |= (sum[c] / (block * block)) << (8 * c);
            out.pixels.push_back(argb);
        }
    }
    return out;
}

// Runs the saver headless for `frames` frames of stepMs each with the seed, on a screen `width` wide (4:3);
// false without a GL device.
bool fly(FlightSaver& saver, long frames, std::uint32_t seed, std::uint32_t stepMs, int width = 200) {
    os::FakePlatform fake;
    fake.monitors[0].rect = {0, 0, width, width * 3 / 4};
    os::ScopedPlatform installed(fake);
    os::clearTerminationRequest();
    const std::vector<std::string> args = {
        "vm", "--frames", std::to_string(frames), "--seed", std::to_string(seed), "--step-ms", std::to_string(stepMs)};
    saver.setLaunchOptions(parseLaunchOptions(args, nullptr));
    saver.createSaver();
    saver.run();
    return saver.framesRendered() == frames && !saver.frames.empty();
}

TEST(Flight, SeededFixedStepRunsRepeatAndTheCameraMoves) {
    // Frames of 100 ms: frame 30 is 3 s after frame 1.
    FlightSaver first;
    first.keepFrames = {1, 30};
    if (!fly(first, 30, 1, 100)) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";
    FlightSaver second;
    second.keepFrames = {30};
    ASSERT_TRUE(fly(second, 30, 1, 100));

    EXPECT_EQ(first.startTrack, second.startTrack) << "the seed fixes the track order";
    const d3d::Image& a = first.pictures[30];
    ASSERT_FALSE(a.pixels.empty());
    EXPECT_EQ(a.pixels, second.pictures[30].pixels) << "the same picture on every run";

    const FrameRecord& early = first.frames[0];
    const FrameRecord& late = first.frames[29];
    const float moved = std::hypot(late.eye.x - early.eye.x, late.eye.y - early.eye.y, late.eye.z - early.eye.z);
    EXPECT_GT(moved, 0.5f) << "in 3 s the eye moved";
    const double difference = scene::test::meanDifference(first.pictures[1], a);
    EXPECT_GT(difference, 1.0) << "pictures 3 s apart differ";
    EXPECT_TRUE(scene::test::looksLikeTheChurchAtNight(scene::test::measure(a)));
}

// Two short tracks in the nave: toward the altar from the middle, and back toward the organ from near
// the altar. Each is 20 units at 20 units a second: a change every second.
std::vector<std::uint8_t> twoViews() {
    TrackBytes b;
    b.count(2);
    b.track(straightTrack({{-400, 220, 300, 1, -400, 180, 1470, 20}, {-400, 220, 320, 0, 0, 0, 0, 20}}));
    b.track(straightTrack({{-420, 300, 1000, 1, -400, 700, -380, 20}, {-420, 300, 980, 0, 0, 0, 0, 20}}));
    return b.bytes;
}

TEST(Flight, AFrameDuringTheCrossFadeBlendsTheTwoViews) {
    FlightSaver saver;
    saver.tracks = twoViews();
    saver.keepEveryFrame = true;
    if (!fly(saver, 27, 3, 50)) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";

    long change = 0;
    for (std::size_t i = 0; i < saver.frames.size() && change == 0; ++i)
        if (saver.frames[i].trackChanged) change = static_cast<long>(i) + 1;
    ASSERT_GT(change, 18) << "the first track lasts about a second";
    for (long f = 1; f < change; ++f) EXPECT_EQ(saver.frames[static_cast<std::size_t>(f - 1)].opacity, 0.0f) << f;
    EXPECT_NE(saver.frames[static_cast<std::size_t>(change - 1)].track, saver.startTrack);

    const long probe = change + 5;
    const d3d::Image& oldView = saver.pictures[change - 1];  // what the capture took
    const d3d::Image& newView = saver.withoutFade[probe];
    const d3d::Image& blended = saver.pictures[probe];
    ASSERT_FALSE(newView.pixels.empty());
    const float opacity = saver.frames[static_cast<std::size_t>(probe - 1)].opacity;
    EXPECT_NEAR(opacity, 0.85f - 6 * 0.05f * 0.25f, 1e-4f) << "0.85 at the capture, then a quarter per second";
    const double a = std::floor(static_cast<double>(opacity) * 255.0) / 255.0;

    d3d::Image expected = newView;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
        std::uint32_t mixed = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            const double o = (oldView.pixels[i] >> shift) & 0xFF, n = (newView.pixels[i] >> shift) & 0xFF;
            mixed |= static_cast<std::uint32_t>(std::lround(a * o + (1 - a) * n)) << shift;
        }
        expected.pixels[i] = mixed;
    }
    const double apart = scene::test::meanDifference(oldView, newView);
    const double offMix = scene::test::meanDifference(blocks(blended, 25), blocks(expected, 25));
    EXPECT_GT(apart, 15.0) << "the two tracks show different views";
    EXPECT_LT(offMix, 2.0) << "the frame is the mix of both at the fade's opacity (25-pixel blocks: the snapshot "
                              "went through a 512 x 512 target)";
    EXPECT_GT(scene::test::meanDifference(blended, newView), 0.5 * a * apart) << "the old view shows through";

    const scene::test::PictureStats o = scene::test::measure(oldView), n = scene::test::measure(newView),
                                    m = scene::test::measure(blended);
    EXPECT_NEAR(m.red, a * o.red + (1 - a) * n.red, 1.0);
    EXPECT_NEAR(m.green, a * o.green + (1 - a) * n.green, 1.0);
    EXPECT_NEAR(m.blue, a * o.blue + (1 - a) * n.blue, 1.0);
}

TEST(Flight, EveryPlayableTrackOnceBeforeAnyRepeats) {
    // Five playable tracks of 1 unit at 100 units a second: each frame ends one. Track 2 has no
    // segment and must never be chosen.
    TrackBytes b;
    b.count(6);
    for (int t = 0; t < 6; ++t) {
        if (t == 2) {
            b.track(3).point({-400, 200, 0}).point({-400, 200, 1}).point({-400, 200, 2});
            continue;
        }
        const float z = 100.0f * static_cast<float>(t);
        b.track(straightTrack({{-400, 200, z, 0, 0, 0, 0, 100}, {-400, 200, z + 1, 0, 0, 0, 0, 100}}));
    }
    FlightSaver saver;
    saver.tracks = b.bytes;
    if (!fly(saver, 30, 11, 33, 96)) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";

    std::vector<int> order = {saver.startTrack};
    for (const FrameRecord& f : saver.frames)
        if (f.trackChanged) order.push_back(f.track);
    ASSERT_EQ(order.size(), 31u) << "a change in every frame";
    const std::set<int> playable = {0, 1, 3, 4, 5};
    for (std::size_t cycle = 0; cycle + 5 <= order.size(); cycle += 5) {
        const std::set<int> shown(order.begin() + static_cast<long>(cycle),
                                  order.begin() + static_cast<long>(cycle) + 5);
        EXPECT_EQ(shown, playable) << "cycle from change " << cycle;
    }
}

}  // namespace
}  // namespace vm
